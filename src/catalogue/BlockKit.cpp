/*
 * Turns a JSON catalogue into a tree of scene objects, one child with a ModulePrototype for each
 * entry. Load first creates the prototypes, then links their excluded neighbours by name, and last
 * reads the closed wall and the boundary constraints, which name prototypes too. Connectors do not
 * come from the file: GuessConnectors works them out afterwards, and only then can
 * ResolveConstraints replace each named face by its connector number. ToText and ParseConstraint
 * turn one resolved constraint into a short text and back.
 */
#include "catalogue/BlockKit.h"

#include "catalogue/CatalogueDocument.h"
#include "catalogue/ModulePrototype.h"
#include "engine/core/JsonFieldReader.h"
#include "engine/core/JsonFile.h"
#include "engine/mesh/MeshFile.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

using Json = nlohmann::ordered_json;

namespace
{
// The position is the direction number used throughout, and it must match the order of
// ModulePrototype::Faces(). Opposite faces lie three apart: Left 0 and Right 3, Down 1 and Up 4,
// Back 2 and Forward 5.
const char* FACE_NAMES[6] = {"Left", "Down", "Back", "Right", "Up", "Forward"};

// Compares exactly, including upper and lower case. An unknown name gives -1, which Load reports
// as a fault of the field.
int faceIndex(const std::string& name)
{
    for (int d = 0; d < 6; d++)
        if (name == FACE_NAMES[d])
            return d;
    return -1;
}

// Reads typed fields of one record and names the place of any fault.
class Reader
{
public:
    Reader(const std::string& label, std::string place)
        : fields(label, RaiseCatalogueError), place(std::move(place))
    {
    }

    // Never returns, so the code after a failed check may rely on what was checked, such as a
    // pointer not being null.
    [[noreturn]] void Fail(const std::string& field, const std::string& fault) const
    {
        fields.Fail(place, field, fault);
    }

    // The typed readers below fetch their value through this, so a record that is not an object is
    // reported with its place before any type is checked.
    const Json& Get(const Json& object, const std::string& field) const
    {
        if (!object.is_object())
            fields.Fail(place, "", "expected an object, " + JsonFieldReader::Found(object));
        return fields.Require(object, field, place, "");
    }

    bool Bool(const Json& object, const std::string& field) const
    {
        return fields.Bool(Get(object, field), place, field);
    }

    std::string String(const Json& object, const std::string& field) const
    {
        return fields.String(Get(object, field), place, field);
    }

    int Int(const Json& object, const std::string& field) const
    {
        return fields.Int(Get(object, field), place, field, INT32_MIN, INT32_MAX,
                          "expected a 32-bit integer");
    }

    float Probability(const Json& object, const std::string& field) const
    {
        return CatalogueDocument::ReadProbability(fields, Get(object, field), place, field);
    }

private:
    JsonFieldReader fields;
    std::string place;
};
} // namespace

// The direction is not checked; it must be 0 to 5.
const char* BlockKit::FaceName(int direction)
{
    return FACE_NAMES[direction];
}

// Meshes are looked up relative to the catalogue's own folder; assetsRoot only shortens the source
// path kept with each mesh. A fault leaves by exception, so no half-read kit is returned.
BlockKit BlockKit::Load(const std::filesystem::path& path, const std::filesystem::path& assetsRoot)
{
    BlockKit kit;
    kit.label = path.string();
    const std::string& label = kit.label;
    Json document;
    try
    {
        document = ParseJsonText<Json>(ReadTextFile(path, label), label);
    }
    catch (const JsonError& error)
    {
        // Rethrown as CatalogueError, so a caller handles unreadable text and wrong fields alike.
        throw CatalogueError(error.what());
    }
    Reader top(label, "");
    // Tested before the other fields, so a file of another format is reported by its version and
    // not by some field it lacks.
    if (top.Int(document, "FormatVersion") != 1)
        top.Fail("FormatVersion", "unsupported version " +
                                      std::to_string(top.Int(document, "FormatVersion")) +
                                      " (this build reads 1)");
    const Json& prototypes = top.Get(document, "Prototypes");
    if (!prototypes.is_array() || prototypes.empty())
        top.Fail("Prototypes", "expected a non-empty array of prototypes");

    kit.Collection = SceneObject::Create("Prototypes");
    std::set<std::string> names;
    // Points into document, which must stay alive and unchanged until the second pass is done.
    std::vector<std::pair<ModulePrototype*, const Json*>> created;
    for (size_t i = 0; i < prototypes.size(); i++)
    {
        const Json& entry = prototypes[i];
        // Names the entry by its position until its name is known to be usable; the reader r then
        // names it by that name.
        Reader at(label, "prototype at position " + std::to_string(i));
        const std::string name = at.String(entry, "Name");
        // insert runs only for a name that is not empty, and its second is false for a repeat.
        // Names must be unique because Find returns the first match.
        if (name.empty() || !names.insert(name).second)
            at.Fail("Name", name.empty() ? "must not be empty" : "duplicate prototype name \"" + name + "\"");
        Reader r(label, "prototype \"" + name + "\"");
        SceneObject* object = kit.Collection->CreateChild(name);
        auto* prototype = object->AddComponent<ModulePrototype>();
        prototype->Probability = r.Probability(entry, "Probability");
        prototype->Spawn = r.Bool(entry, "Spawn");
        prototype->IsInterior = r.Bool(entry, "IsInterior");
        const std::string mesh = r.String(entry, "Mesh");
        // An empty path means a prototype without a mesh; it gets no MeshHolder.
        if (!mesh.empty())
        {
            const std::filesystem::path meshPath = path.parent_path() / mesh;
            auto* holder = object->AddComponent<MeshHolder>();
            try
            {
                holder->Mesh = std::make_shared<TriangleMesh>(MeshFile::Load(meshPath.string()));
            }
            catch (const std::exception& error)
            {
                r.Fail("Mesh", error.what());
            }
            // Stored with forward slashes on every platform: with the root "assets", the mesh
            // "assets/city/wall.obj" becomes "city/wall.obj".
            holder->Source = std::filesystem::relative(meshPath, assetsRoot).generic_string();
        }
        const Json& faces = r.Get(entry, "Faces");
        // Holds pointers, so writing through them changes the prototype's own faces.
        auto details = prototype->Faces();
        for (int d = 0; d < 6; d++)
        {
            const Json& face = Reader(label, "prototype \"" + name + "\"").Get(faces, FACE_NAMES[d]);
            Reader f(label, "prototype \"" + name + "\", face " + FACE_NAMES[d]);
            if (face.contains("Connector"))
                f.Fail("Connector", "connectors are guessed from the meshes, never written by hand");
            details[d]->Walkable = f.Bool(face, "Walkable");
            details[d]->IsOcclusionPortal = f.Bool(face, "IsOcclusionPortal");
            details[d]->EnforceWalkableNeighbor = f.Bool(face, "EnforceWalkableNeighbor");
            // Only the type of the list is checked here; its names have to wait until all
            // prototypes exist.
            if (!f.Get(face, "ExcludedNeighbours").is_array())
                f.Fail("ExcludedNeighbours", "expected an array of prototype names");
        }
        created.emplace_back(prototype, &entry);
    }
    // Excluded neighbours may name prototypes later in the file, so they are linked afterwards.
    for (auto [prototype, entry] : created)
    {
        auto details = prototype->Faces();
        for (int d = 0; d < 6; d++)
        {
            // Plain indexing is enough, since the first pass has already established that these
            // keys exist and that the list is an array.
            const Json& list = (*entry)["Faces"][FACE_NAMES[d]]["ExcludedNeighbours"];
            Reader f(label, "prototype \"" + prototype->Object()->Name + "\", face " + FACE_NAMES[d]);
            for (size_t k = 0; k < list.size(); k++)
            {
                const std::string field = "ExcludedNeighbours[" + std::to_string(k) + "]";
                if (!list[k].is_string())
                    f.Fail(field, "expected a prototype name, " + JsonFieldReader::Found(list[k]));
                ModulePrototype* other = kit.Find(list[k].get<std::string>());
                if (!other)
                    f.Fail(field, "unknown prototype \"" + list[k].get<std::string>() + "\"");
                // The link goes one way: the other prototype's faces are not touched. A name
                // listed twice is added twice.
                details[d]->ExcludedNeighbours.push_back(other);
            }
        }
    }

    const Json& closed = top.Get(document, "ClosedWall");
    Reader c(label, "ClosedWall");
    kit.ClosedWallPrototype = c.String(closed, "Prototype");
    // Checked here because GuessConnectors uses the result of the same lookup without a null test.
    if (!kit.Find(kit.ClosedWallPrototype))
        c.Fail("Prototype", "unknown prototype \"" + kit.ClosedWallPrototype + "\"");
    kit.ClosedWallFace = faceIndex(c.String(closed, "Face"));
    // -1 is an unknown name; 1 and 4 are Down and Up.
    if (kit.ClosedWallFace < 0 || kit.ClosedWallFace == 1 || kit.ClosedWallFace == 4)
        c.Fail("Face", "must be a side face: Left, Back, Right or Forward");

    const Json& constraints = top.Get(document, "BoundaryConstraints");
    if (!constraints.is_array())
        top.Fail("BoundaryConstraints", "expected an array");
    for (size_t i = 0; i < constraints.size(); i++)
    {
        Reader r(label, "boundary constraint " + std::to_string(i));
        FaceConstraint entry;
        entry.Constraint.RelativeY = r.Int(constraints[i], "RelativeY");
        const std::string direction = r.String(constraints[i], "Direction");
        using Direction = BoundaryConstraint::ConstraintDirection;
        if (direction == "Up")
            entry.Constraint.Direction = Direction::Up;
        else if (direction == "Down")
            entry.Constraint.Direction = Direction::Down;
        else if (direction == "Horizontal")
            entry.Constraint.Direction = Direction::Horizontal;
        else
            r.Fail("Direction", "must be Up, Down or Horizontal, found \"" + direction + "\"");
        const std::string mode = r.String(constraints[i], "Mode");
        if (mode != "Enforce" && mode != "Exclude")
            r.Fail("Mode", "must be Enforce or Exclude, found \"" + mode + "\"");
        // The test above leaves only two words, so whatever is not Enforce is Exclude.
        entry.Constraint.Mode = mode == "Enforce" ? BoundaryConstraint::ConstraintMode::EnforceConnector
                                                  : BoundaryConstraint::ConstraintMode::ExcludeConnector;
        const std::string face = r.String(constraints[i], "Face");
        // Splits at the last dot, so a prototype's name may contain dots: "Wall.Low.Left" gives
        // the prototype "Wall.Low" and face 0. Without a dot the name is empty and the face -1,
        // which the check below refuses.
        const size_t dot = face.rfind('.');
        entry.Prototype = dot == std::string::npos ? "" : face.substr(0, dot);
        entry.Face = dot == std::string::npos ? -1 : faceIndex(face.substr(dot + 1));
        if (!kit.Find(entry.Prototype) || entry.Face < 0)
            r.Fail("Face", "expected PROTOTYPE.FACE naming a prototype of the file, found \"" + face + "\"");
        // Kept by name and face for now; the connector is filled in by ResolveConstraints.
        kit.Constraints.push_back(entry);
    }
    return kit;
}

// Collected from the scene tree on each call, not cached, so it follows changes to the tree.
std::vector<ModulePrototype*> BlockKit::Prototypes() const
{
    return Collection->GetComponentsInChildren<ModulePrototype>(true);
}

// Searches all prototypes in turn and returns null when none matches. The closed wall and the
// constraints are looked up again by name after loading, so renaming a prototype's object would
// break them.
ModulePrototype* BlockKit::Find(const std::string& name) const
{
    for (ModulePrototype* prototype : Prototypes())
        if (prototype->Object()->Name == name)
            return prototype;
    return nullptr;
}

// Resets all faces before the first guess, then lets the prototypes guess in collection order.
// That order decides the connector numbers, so moving prototypes within the file can make the
// final check fail. Needs a kit filled by Load, which made sure that the closed wall exists.
void BlockKit::GuessConnectors()
{
    // A fresh start: earlier guesses would otherwise take part in the tables.
    for (ModulePrototype* prototype : Prototypes())
        for (FaceDetails* face : prototype->Faces())
            face->ResetConnector();
    for (ModulePrototype* prototype : Prototypes())
        prototype->GuessConnectors();
    const ModulePrototype* closed = Find(ClosedWallPrototype);
    const FaceDetails* face = closed->Faces()[ClosedWallFace];
    if (face->Connector != 1)
        throw CatalogueError(
            label + ": the closed wall face " + ClosedWallPrototype + "." + FACE_NAMES[ClosedWallFace] +
            " received connector " + face->ToString() +
            ", but the closed wall must be connector 1 (culling treats connector 1 as touching "
            "nothing); reorder the collection so that the closed wall's shape is the second new "
            "shape the first prototype shows");
}

// Call it after GuessConnectors; before that the faces hold no guessed connector. It fills in
// copies and leaves Constraints as it is, so a call after a new round of guessing gives the new
// numbers.
std::vector<BoundaryConstraint> BlockKit::ResolveConstraints() const
{
    std::vector<BoundaryConstraint> constraints;
    for (const FaceConstraint& entry : Constraints)
    {
        BoundaryConstraint constraint = entry.Constraint;
        constraint.Connector = Find(entry.Prototype)->Faces()[entry.Face]->Connector;
        constraints.push_back(constraint);
    }
    return constraints;
}

// Writes layer, faces, mode and connector in the form ParseConstraint reads: layer -1, Down,
// exclude and connector 3 give "-1:down:exclude:3". The horizontal direction is "side" here but
// "Horizontal" in the catalogue file.
std::string BlockKit::ToText(const BoundaryConstraint& constraint)
{
    using Direction = BoundaryConstraint::ConstraintDirection;
    const char* direction = constraint.Direction == Direction::Up     ? "up"
                            : constraint.Direction == Direction::Down ? "down"
                                                                      : "side";
    const char* mode =
        constraint.Mode == BoundaryConstraint::ConstraintMode::EnforceConnector ? "enforce" : "exclude";
    return std::to_string(constraint.RelativeY) + ":" + direction + ":" + mode + ":" +
           std::to_string(constraint.Connector);
}

// On bad input returns nothing and puts the reason in error; on success error is left untouched.
std::optional<BoundaryConstraint> BlockKit::ParseConstraint(const std::string& text, std::string& error)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Each turn takes the text before one colon, and the remainder is added after the loop:
    // "0:up:enforce:3" gives three parts here and "3" there. Empty parts are kept, so a doubled
    // colon changes the count.
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    if (parts.size() != 4)
    {
        error = "expected RELY:up|down|side:enforce|exclude:CONNECTOR";
        return std::nullopt;
    }
    BoundaryConstraint constraint;
    try
    {
        size_t used = 0;
        // std::stoi stops quietly at the first character that is no digit, so the count of used
        // characters is compared: "2x" uses 1 of 2 and is refused. Empty or too large numbers make
        // stoi throw by itself, and the one handler below covers both cases.
        constraint.RelativeY = std::stoi(parts[0], &used);
        if (used != parts[0].size())
            throw std::invalid_argument(parts[0]);
        constraint.Connector = std::stoi(parts[3], &used);
        // The layer may be negative, the connector may not.
        if (used != parts[3].size() || constraint.Connector < 0)
            throw std::invalid_argument(parts[3]);
    }
    catch (const std::exception&)
    {
        error = "the layer and the connector must be integers (the connector not negative)";
        return std::nullopt;
    }
    using Direction = BoundaryConstraint::ConstraintDirection;
    using Mode = BoundaryConstraint::ConstraintMode;
    if (parts[1] == "up")
        constraint.Direction = Direction::Up;
    else if (parts[1] == "down")
        constraint.Direction = Direction::Down;
    else if (parts[1] == "side")
        constraint.Direction = Direction::Horizontal;
    else
    {
        error = "the faces must be up, down or side, not \"" + parts[1] + "\"";
        return std::nullopt;
    }
    if (parts[2] == "enforce")
        constraint.Mode = Mode::EnforceConnector;
    else if (parts[2] == "exclude")
        constraint.Mode = Mode::ExcludeConnector;
    else
    {
        error = "the mode must be enforce or exclude, not \"" + parts[2] + "\"";
        return std::nullopt;
    }
    return constraint;
}
