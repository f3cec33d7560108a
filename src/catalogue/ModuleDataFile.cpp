// Reading and writing the catalogue file (the format is described in docs/catalogue-format.md).

#include "catalogue/CatalogueDocument.h"
#include "catalogue/ModuleData.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/JsonFile.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

using Json = nlohmann::ordered_json;

namespace
{
// Copies the stored values onto a template face. The face's dynamic type decides which flags
// apply, so a side face ignores Invariant and Rotation and a vertical one ignores Symmetric and
// Flipped. Excluded neighbours are left to build, which needs every prototype to exist first.
void applyFace(FaceDetails& target, const CatalogueDocument::Face& face)
{
    target.Connector = face.Connector;
    target.Walkable = face.Walkable;
    target.IsOcclusionPortal = face.IsOcclusionPortal;
    target.EnforceWalkableNeighbor = face.EnforceWalkableNeighbor;
    if (auto* side = dynamic_cast<HorizontalFaceDetails*>(&target))
    {
        side->Symmetric = face.Symmetric;
        side->Flipped = face.Flipped;
    }
    else if (auto* vertical = dynamic_cast<VerticalFaceDetails*>(&target))
    {
        vertical->Invariant = face.Invariant;
        vertical->Rotation = face.Rotation;
    }
}

// Builds the template objects and modules of a checked document. Nothing here becomes current.
std::unique_ptr<ModuleData> build(const CatalogueDocument& document)
{
    auto data = std::make_unique<ModuleData>();
    // The modules will hold plain pointers to objects in this tree, so the catalogue keeps it
    // alive alongside them.
    data->Prototypes = SceneObject::Create("Prototypes");
    std::unordered_map<std::string, SceneObject*> templates;
    for (const CatalogueDocument::Prototype& record : document.Prototypes)
    {
        SceneObject* object = data->Prototypes->CreateChild(record.Name);
        auto* prototype = object->AddComponent<ModulePrototype>();
        prototype->Probability = record.Probability;
        prototype->Spawn = record.Spawn;
        prototype->IsInterior = record.IsInterior;
        auto faces = prototype->Faces();
        for (int d = 0; d < 6; d++)
            applyFace(*faces[d], record.Faces[d]);
        // Only the path is stored here; LoadMeshes reads the file later, so a catalogue can load
        // without its meshes.
        if (!record.Mesh.empty())
            object->AddComponent<MeshHolder>()->Source = record.Mesh;
        templates.emplace(record.Name, object);
    }
    // Excluded neighbours may name prototypes that come later, so they are linked once all exist.
    for (const CatalogueDocument::Prototype& record : document.Prototypes)
    {
        // The lookups with at() rely on the document having been checked: an unknown name would
        // come out as std::out_of_range, not as a CatalogueError.
        auto faces = templates.at(record.Name)->GetComponent<ModulePrototype>()->Faces();
        for (int d = 0; d < 6; d++)
            for (const std::string& name : record.Faces[d].ExcludedNeighbours)
                faces[d]->ExcludedNeighbours.push_back(templates.at(name)->GetComponent<ModulePrototype>());
    }

    data->Modules.reserve(document.Modules.size());
    for (const CatalogueDocument::Module& record : document.Modules)
    {
        Module& module =
            data->Modules.emplace_back(templates.at(record.Prototype), record.Rotation, record.Index);
        assert(module.Name == record.Name &&
               "the document's module names were checked against their prototypes");
        // The sets come as raw words and are not bound to the modules yet; AfterLoad binds them
        // and derives the lists once the vector is complete.
        for (int d = 0; d < 6; d++)
            module.PossibleNeighbors[d] = ModuleSet::FromWords(record.PossibleNeighbors[d]);
    }
    return data;
}

// The reverse of applyFace: flags that do not belong to the face's kind keep the record's
// defaults. Excluded neighbours are written as object names, since pointers mean nothing in a
// file; direction serves only to name the field in an error.
CatalogueDocument::Face faceRecord(const FaceDetails& face, const std::string& label,
                                   const std::string& owner, int direction)
{
    CatalogueDocument::Face record;
    record.Connector = face.Connector;
    record.Walkable = face.Walkable;
    record.IsOcclusionPortal = face.IsOcclusionPortal;
    record.EnforceWalkableNeighbor = face.EnforceWalkableNeighbor;
    if (auto* side = dynamic_cast<const HorizontalFaceDetails*>(&face))
    {
        record.Symmetric = side->Symmetric;
        record.Flipped = side->Flipped;
    }
    else if (auto* vertical = dynamic_cast<const VerticalFaceDetails*>(&face))
    {
        record.Invariant = vertical->Invariant;
        record.Rotation = vertical->Rotation;
    }
    for (const ModulePrototype* excluded : face.ExcludedNeighbours)
    {
        if (!excluded || !excluded->Object())
            throw CatalogueError(label + ": prototype \"" + owner + "\": field \"Faces." +
                                 std::string(CatalogueDocument::FACE_NAMES[direction]) +
                                 ".ExcludedNeighbours\": holds a prototype without a scene object");
        record.ExcludedNeighbours.push_back(excluded->Object()->Name);
    }
    return record;
}

// The document of an in-memory catalogue: the prototypes under the collection object in hierarchy
// order, then any prototype a module uses that lives elsewhere.
CatalogueDocument describe(const ModuleData& data, const std::string& label)
{
    std::vector<const ModulePrototype*> prototypes;
    if (data.Prototypes)
        for (const ModulePrototype* prototype :
             data.Prototypes->GetComponentsInChildren<ModulePrototype>(true))
            prototypes.push_back(prototype);
    for (const Module& module : data.Modules)
    {
        // Records refer to prototypes by object name, so one without an object cannot be
        // described. Testing it here lets the later loops dereference both pointers.
        if (!module.Prototype || !module.Prototype->Object())
            throw CatalogueError(label + ": module \"" + module.Name + "\" (index " +
                                 std::to_string(module.Index) + "): has no prototype on a scene object");
        // Several turned modules can share one prototype, which must be listed only once.
        if (std::find(prototypes.begin(), prototypes.end(), module.Prototype) == prototypes.end())
            prototypes.push_back(module.Prototype);
    }

    CatalogueDocument document;
    for (const ModulePrototype* prototype : prototypes)
    {
        CatalogueDocument::Prototype record;
        record.Name = prototype->Object()->Name;
        record.Probability = prototype->Probability;
        record.Spawn = prototype->Spawn;
        record.IsInterior = prototype->IsInterior;
        // Without a holder no path is recorded, and build adds no holder for an empty path, so the
        // absence survives a round trip.
        if (const auto* mesh = prototype->Object()->GetComponent<MeshHolder>())
            record.Mesh = mesh->Source;
        auto faces = prototype->Faces();
        for (int d = 0; d < 6; d++)
            record.Faces[d] = faceRecord(*faces[d], label, record.Name, d);
        document.Prototypes.push_back(std::move(record));
    }

    // Tail bits beyond the last module are never members, so they are cleared rather than stored.
    int moduleCount = static_cast<int>(data.Modules.size());
    int wordCount = CatalogueDocument::WordsFor(moduleCount);
    // With 70 modules, 6 are left for the last word, so the mask is 2^6 - 1 = 63. A multiple of 64
    // fills its last word and needs the full mask; the shift formula would give 0 there and erase
    // 64 members.
    uint64_t lastMask = moduleCount % 64 == 0 ? ~uint64_t{0} : (uint64_t{1} << (moduleCount % 64)) - 1;
    for (const Module& module : data.Modules)
    {
        CatalogueDocument::Module record;
        record.Name = module.Name;
        record.Prototype = module.Prototype->Object()->Name;
        record.Rotation = module.Rotation;
        record.Index = module.Index;
        for (int d = 0; d < 6; d++)
        {
            record.PossibleNeighbors[d] = module.PossibleNeighbors[d].ToWords();
            auto& words = record.PossibleNeighbors[d];
            // Only in a set of the expected length is the last word the one the mask was made for;
            // a set of another length is passed on as it is. The casts to unsigned keep the
            // masking on plain bits although the words are stored signed.
            if (static_cast<int>(words.size()) == wordCount)
                words.back() = static_cast<int64_t>(static_cast<uint64_t>(words.back()) & lastMask);
        }
        document.Modules.push_back(std::move(record));
    }
    return document;
}
} // namespace

// A throw while reading, checking or building destroys the partial result and leaves the current
// catalogue as it was, because only AfterLoad, the last step, changes what is current.
std::unique_ptr<ModuleData> ModuleData::Load(const std::filesystem::path& path)
{
    std::string label = path.string();
    Json json;
    try
    {
        json = ParseJsonText<Json>(ReadTextFile(path, label), label);
    }
    catch (const JsonError& error)
    {
        // Callers are promised a CatalogueError, so the reader's own error type is converted and
        // its message kept.
        throw CatalogueError(error.what());
    }
    CatalogueDocument document = CatalogueDocument::FromJson(json, label);
    std::unique_ptr<ModuleData> data = build(document);
    data->AfterLoad();
    return data;
}

// The whole text is made and checked in memory first, so a catalogue that breaks a rule is refused
// before the file is touched. A CatalogueError from describe passes the first handler unchanged,
// its message already starting with the "not saved" label.
void ModuleData::Save(const std::filesystem::path& path) const
{
    std::string label = path.string();
    std::string notSaved = label + ": not saved";
    std::string text;
    try
    {
        Json json = describe(*this, notSaved).ToJson();
        // Checked with the loader's own rules, so a saved file always loads.
        CatalogueDocument::FromJson(json, notSaved);
        text = CatalogueDocument::ToText(json);
    }
    catch (const Json::exception& error)
    {
        throw CatalogueError(notSaved + ": " + JsonMessage(error));
    }

    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    try
    {
        WriteFileAtomically(path, text);
    }
    catch (const std::runtime_error& error)
    {
        throw CatalogueError(error.what());
    }
}
