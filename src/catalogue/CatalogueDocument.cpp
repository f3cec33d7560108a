/*
 * Converts a catalogue between ordered JSON and plain records, checking on the way in and laying
 * out text on the way out. Reading takes the prototypes first and the modules second, because
 * exclusion lists and modules refer to prototypes by name and are looked up in a map built from
 * the finished prototype list. One reader object carries the file label through the helpers, and
 * the first broken rule ends the read with a CatalogueError, so a caller never sees a partly
 * filled document. Writing does no checking: ToJson fixes the field order and ToText turns that
 * JSON into the file's layout.
 */
#include "catalogue/CatalogueDocument.h"

#include "catalogue/ModuleData.h"
#include "catalogue/Orientations.h"
#include "engine/core/JsonFieldReader.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>

using Json = nlohmann::ordered_json;

namespace
{
// These lists only decide which fields count as unknown; presence is enforced by the Require
// calls. A new field therefore has to be added to its list, to the matching read function and to
// ToJson.
constexpr std::string_view TOP_FIELDS[] = {"FormatVersion", "Prototypes", "Modules"};
constexpr std::string_view PROTOTYPE_FIELDS[] = {"Name",       "Probability", "Spawn",
                                                 "IsInterior", "Mesh",        "Faces"};
// Side faces and vertical faces have separate lists, so a "Rotation" on a side face is noted as
// unknown instead of being read.
constexpr std::string_view SIDE_FACE_FIELDS[] = {
    "Connector",         "Symmetric", "Flipped", "Walkable", "IsOcclusionPortal", "EnforceWalkableNeighbor",
    "ExcludedNeighbours"};
constexpr std::string_view VERTICAL_FACE_FIELDS[] = {
    "Connector",         "Invariant", "Rotation", "Walkable", "IsOcclusionPortal", "EnforceWalkableNeighbor",
    "ExcludedNeighbours"};
constexpr std::string_view MODULE_FIELDS[] = {"Name", "Prototype", "Rotation", "Index", "PossibleNeighbors"};

// The float as the shortest decimal that reads back to it, so that 0.1f is written as 0.1. The
// decimal goes through a double on reading; should that ever round differently, the exact double
// value of the float is written instead.
Json floatJson(float value)
{
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double decimal = 0.0;
    std::from_chars(buffer, end, decimal);
    // Widening the float directly would put 0.10000000149011612 in the file for 0.1f. The cast
    // back to float proves that the short decimal loses nothing.
    return static_cast<float>(decimal) == value ? Json(decimal) : Json(static_cast<double>(value));
}

// Names a module for error messages. The name is null until it has been read, so the earliest
// faults can only be located by position.
std::string modulePlace(int position, const std::string* name)
{
    if (!name)
        return "module at position " + std::to_string(position);
    return "module " + JsonFieldReader::Quote(*name) + " (index " + std::to_string(position) + ")";
}

// Reads one face, with direction deciding which pair of fields is required. The pair that does not
// apply keeps its defaults. Field names in messages carry the whole path, for example
// "Faces.Up.Rotation".
CatalogueDocument::Face readFace(JsonFieldReader& reader, const Json& json, int direction,
                                 const std::string& place)
{
    std::string prefix = "Faces." + std::string(CatalogueDocument::FACE_NAMES[direction]) + ".";
    // The explicit reference return type matters: a plain auto return would deduce Json and copy
    // the element, and a reference kept beyond the statement, such as the exclusion list below,
    // could then outlive that copy.
    auto field = [&](std::string_view key) -> const Json&
    {
        return reader.Require(json, key, place, prefix);
    };
    auto name = [&](std::string_view key)
    {
        return prefix + std::string(key);
    };
    bool side = Orientations::IsHorizontal(direction);
    if (side)
        reader.NoteUnknown(json, SIDE_FACE_FIELDS, "side face", place, prefix);
    else
        reader.NoteUnknown(json, VERTICAL_FACE_FIELDS, "top or bottom face", place, prefix);

    CatalogueDocument::Face face;
    face.Connector = reader.Int(field("Connector"), place, name("Connector"), 0, INT_MAX,
                                "must be a non-negative 32-bit integer");
    if (side)
    {
        face.Symmetric = reader.Bool(field("Symmetric"), place, name("Symmetric"));
        face.Flipped = reader.Bool(field("Flipped"), place, name("Flipped"));
    }
    else
    {
        face.Invariant = reader.Bool(field("Invariant"), place, name("Invariant"));
        face.Rotation = reader.Int(field("Rotation"), place, name("Rotation"), 0, 3, "must be 0, 1, 2 or 3");
    }
    face.Walkable = reader.Bool(field("Walkable"), place, name("Walkable"));
    face.IsOcclusionPortal = reader.Bool(field("IsOcclusionPortal"), place, name("IsOcclusionPortal"));
    face.EnforceWalkableNeighbor =
        reader.Bool(field("EnforceWalkableNeighbor"), place, name("EnforceWalkableNeighbor"));
    const Json& excluded = reader.Array(field("ExcludedNeighbours"), place, name("ExcludedNeighbours"));
    // Only the type of each entry is checked here. Whether the named prototype exists is left to
    // FromJson, since an entry may name a prototype that comes later in the file.
    for (size_t i = 0; i < excluded.size(); i++)
        face.ExcludedNeighbours.push_back(
            reader.String(excluded[i], place, name("ExcludedNeighbours[" + std::to_string(i) + "]")));
    return face;
}

// Reads one prototype and all six of its faces. Faces are fetched by name in direction order, so
// their order in the file has no effect on the index they are stored under.
CatalogueDocument::Prototype readPrototype(JsonFieldReader& reader, const Json& json, int position)
{
    std::string place = "prototype at position " + std::to_string(position);
    reader.Object(json, place, "");
    CatalogueDocument::Prototype prototype;
    prototype.Name = reader.String(reader.Require(json, "Name", place, ""), place, "Name");
    if (prototype.Name.empty())
        reader.Fail(place, "Name", "must not be empty");
    // From here on messages identify the prototype by its name, which is why the name is read and
    // checked for emptiness before anything else.
    place = "prototype " + JsonFieldReader::Quote(prototype.Name);
    reader.NoteUnknown(json, PROTOTYPE_FIELDS, "prototype", place, "");
    auto field = [&](std::string_view key) -> const Json&
    {
        return reader.Require(json, key, place, "");
    };
    prototype.Probability =
        CatalogueDocument::ReadProbability(reader, field("Probability"), place, "Probability");
    prototype.Spawn = reader.Bool(field("Spawn"), place, "Spawn");
    prototype.IsInterior = reader.Bool(field("IsInterior"), place, "IsInterior");
    prototype.Mesh = reader.String(field("Mesh"), place, "Mesh");
    const Json& faces = reader.Object(field("Faces"), place, "Faces");
    reader.NoteUnknown(faces, CatalogueDocument::FACE_NAMES, "faces", place, "Faces.");
    for (int d = 0; d < 6; d++)
    {
        std::string faceName = std::string(CatalogueDocument::FACE_NAMES[d]);
        const Json& face =
            reader.Object(reader.Require(faces, faceName, place, "Faces."), place, "Faces." + faceName);
        prototype.Faces[d] = readFace(reader, face, d, place);
    }
    return prototype;
}
} // namespace

namespace
{
// Reads one module and checks all that can be judged from the module itself and the total count.
// The caller checks that its prototype exists and that no other module has the same name.
// moduleCount must be at least 1, or the neighbour sets would have no last word to inspect.
CatalogueDocument::Module readModule(JsonFieldReader& reader, const Json& json, int position, int moduleCount)
{
    std::string place = modulePlace(position, nullptr);
    reader.Object(json, place, "");
    CatalogueDocument::Module module;
    module.Name = reader.String(reader.Require(json, "Name", place, ""), place, "Name");
    place = modulePlace(position, &module.Name);
    reader.NoteUnknown(json, MODULE_FIELDS, "module", place, "");
    auto field = [&](std::string_view key) -> const Json&
    {
        return reader.Require(json, key, place, "");
    };
    module.Prototype = reader.String(field("Prototype"), place, "Prototype");
    module.Rotation = reader.Int(field("Rotation"), place, "Rotation", 0, 3, "must be 0, 1, 2 or 3");
    // The stored name is redundant and must agree with the other two fields: prototype "Tower"
    // with rotation 1 has to be called "Tower R1".
    std::string expectedName = CatalogueDocument::ModuleName(module.Prototype, module.Rotation);
    if (module.Name != expectedName)
        reader.Fail(place, "Name",
                    "expected " + JsonFieldReader::Quote(expectedName) +
                        " (the prototype's name, \" R\" and the rotation), found " +
                        JsonFieldReader::Quote(module.Name));
    module.Index = reader.Int(field("Index"), place, "Index", INT_MIN, INT_MAX, "expected a 32-bit integer");
    // Neighbour sets refer to modules by bit number, so the stored index must match the position
    // in the list for those bits to mean the same module.
    if (module.Index != position)
        reader.Fail(place, "Index",
                    "expected " + std::to_string(position) +
                        " (the module's position in \"Modules\"), found " + std::to_string(module.Index));

    const Json& sets = reader.Array(field("PossibleNeighbors"), place, "PossibleNeighbors");
    if (sets.size() != 6)
        reader.Fail(place, "PossibleNeighbors",
                    "expected 6 neighbour sets (LEFT, DOWN, BACK, RIGHT, UP, FORWARD), found " +
                        std::to_string(sets.size()));
    // With 130 modules, (130 + 63) / 64 gives 3 words, and 130 % 64 leaves 2 bits in use in the
    // last one.
    int wordCount = CatalogueDocument::WordsFor(moduleCount);
    int tailBits = moduleCount % 64;
    for (int d = 0; d < 6; d++)
    {
        std::string setField = "PossibleNeighbors[" + std::to_string(d) + "]";
        const Json& words = reader.Array(sets[d], place, setField);
        // The length is checked before the words are read, so the loop below stays in bounds and
        // back() has an element to return.
        if (words.size() != static_cast<size_t>(wordCount))
            reader.Fail(place, setField,
                        "expected " + std::to_string(wordCount) + (wordCount == 1 ? " word" : " words") +
                            " for " + std::to_string(moduleCount) + " modules, found " +
                            std::to_string(words.size()));
        auto& stored = module.PossibleNeighbors[d];
        for (int k = 0; k < wordCount; k++)
            stored.push_back(reader.Int64(words[k], place, setField + "[" + std::to_string(k) + "]"));
        // Words are stored signed, so a set bit 63 shows up as a negative number. The conversion
        // to unsigned keeps the bit pattern for the mask test.
        uint64_t last = static_cast<uint64_t>(stored.back());
        // Keeps only the bits that name no module. A remainder of 0 means the last word is fully
        // used, and it needs its own case because the mask would otherwise come out as 0 and flag
        // every bit.
        uint64_t beyond = tailBits == 0 ? 0 : last & ~((uint64_t{1} << tailBits) - 1);
        if (beyond)
        {
            // Turns the lowest stray bit into a module number. With 130 modules, a last word of 4
            // leaves bit 2, giving 2 * 64 + 2 = 130, one past the highest valid index 129.
            int member = (wordCount - 1) * 64 + std::countr_zero(beyond);
            reader.Fail(place, setField,
                        "names module " + std::to_string(member) + ", but the catalogue has only " +
                            std::to_string(moduleCount) + " modules (bits at or beyond " +
                            std::to_string(moduleCount) + " must be clear)");
        }
    }
    return module;
}
} // namespace

CatalogueDocument CatalogueDocument::FromJson(const Json& json, const std::string& label)
{
    JsonFieldReader reader(label, RaiseCatalogueError);
    if (!json.is_object())
        reader.Fail("", "", "expected a JSON object at the top level, " + JsonFieldReader::Found(json));
    reader.NoteUnknown(json, TOP_FIELDS, "top level", "", "");
    // The version is accepted as any 32-bit integer so that an unsupported one gets its own
    // message below. It is compared before the lists are read, because their layout is only known
    // for the supported version.
    int version = reader.Int(reader.Require(json, "FormatVersion", "", ""), "", "FormatVersion", INT_MIN,
                             INT_MAX, "expected a 32-bit integer");
    if (version != FORMAT_VERSION)
        reader.Fail("", "FormatVersion",
                    "unsupported format version " + std::to_string(version) + " (this build reads version " +
                        std::to_string(FORMAT_VERSION) + ")");

    CatalogueDocument document;
    const Json& prototypes = reader.Array(reader.Require(json, "Prototypes", "", ""), "", "Prototypes");
    // Maps each prototype name to its position. It serves the duplicate check here and both
    // reference checks further down.
    std::unordered_map<std::string, int> prototypePositions;
    for (size_t i = 0; i < prototypes.size(); i++)
    {
        Prototype prototype = readPrototype(reader, prototypes[i], static_cast<int>(i));
        // emplace leaves an existing entry untouched, so on a duplicate the iterator gives the
        // position of the first holder of the name. The message locates the second one by
        // position, as the name alone would fit both.
        auto [it, inserted] = prototypePositions.emplace(prototype.Name, static_cast<int>(i));
        if (!inserted)
            reader.Fail("prototype at position " + std::to_string(i), "Name",
                        "duplicate prototype name " + JsonFieldReader::Quote(prototype.Name) +
                            ", first at position " + std::to_string(it->second));
        document.Prototypes.push_back(std::move(prototype));
    }
    // Needs a second pass over the finished list, because a prototype may exclude itself or one
    // that is defined after it.
    for (const Prototype& prototype : document.Prototypes)
        for (int d = 0; d < 6; d++)
        {
            const auto& excluded = prototype.Faces[d].ExcludedNeighbours;
            for (size_t i = 0; i < excluded.size(); i++)
                if (!prototypePositions.contains(excluded[i]))
                    reader.Fail("prototype " + JsonFieldReader::Quote(prototype.Name),
                                "Faces." + std::string(FACE_NAMES[d]) + ".ExcludedNeighbours[" +
                                    std::to_string(i) + "]",
                                "unknown prototype " + JsonFieldReader::Quote(excluded[i]));
        }

    const Json& modules = reader.Array(reader.Require(json, "Modules", "", ""), "", "Modules");
    if (modules.empty())
        reader.Fail("", "Modules", "the module list is empty; a catalogue needs at least one module");
    // Compared as size_t before the count is narrowed to int, so an oversized list cannot slip
    // through as a smaller number.
    if (modules.size() > static_cast<size_t>(ModuleData::MAX_MODULES))
        reader.Fail("", "Modules", ModuleData::TooManyModules(modules.size()));
    int moduleCount = static_cast<int>(modules.size());
    std::unordered_map<std::string, int> modulePositions;
    for (int i = 0; i < moduleCount; i++)
    {
        Module module = readModule(reader, modules[i], i, moduleCount);
        std::string place = modulePlace(i, &module.Name);
        if (!prototypePositions.contains(module.Prototype))
            reader.Fail(place, "Prototype", "unknown prototype " + JsonFieldReader::Quote(module.Prototype));
        // The name can stand for the pair of prototype and rotation because readModule has already
        // tied it to both, and the rotation is a single digit at the end.
        auto [it, inserted] = modulePositions.emplace(module.Name, i);
        if (!inserted)
            reader.Fail(place, "Name",
                        "the same prototype and rotation already form the module at index " +
                            std::to_string(it->second));
        document.Modules.push_back(std::move(module));
    }
    // Reached only when every check has passed, so a rejected file raises its error without a list
    // of unknown-field warnings beside it.
    reader.WarnUnknown();
    return document;
}

// Ordered JSON keeps insertion order, so the order of the assignments below is the order of fields
// in the file, and moving one changes the written bytes. Records are written as they are; reading
// the result back through FromJson is what applies the checks.
Json CatalogueDocument::ToJson() const
{
    Json prototypes = Json::array();
    for (const Prototype& prototype : Prototypes)
    {
        Json faces = Json::object();
        for (int d = 0; d < 6; d++)
        {
            const Face& face = prototype.Faces[d];
            Json entry = Json::object();
            entry["Connector"] = face.Connector;
            // Writes just the pair that readFace requires for this direction. The other pair would
            // come back as unknown fields.
            if (Orientations::IsHorizontal(d))
            {
                entry["Symmetric"] = face.Symmetric;
                entry["Flipped"] = face.Flipped;
            }
            else
            {
                entry["Invariant"] = face.Invariant;
                entry["Rotation"] = face.Rotation;
            }
            entry["Walkable"] = face.Walkable;
            entry["IsOcclusionPortal"] = face.IsOcclusionPortal;
            entry["EnforceWalkableNeighbor"] = face.EnforceWalkableNeighbor;
            entry["ExcludedNeighbours"] = face.ExcludedNeighbours;
            faces[std::string(FACE_NAMES[d])] = std::move(entry);
        }
        Json entry = Json::object();
        entry["Name"] = prototype.Name;
        entry["Probability"] = floatJson(prototype.Probability);
        entry["Spawn"] = prototype.Spawn;
        entry["IsInterior"] = prototype.IsInterior;
        entry["Mesh"] = prototype.Mesh;
        entry["Faces"] = std::move(faces);
        prototypes.push_back(std::move(entry));
    }
    Json modules = Json::array();
    for (const Module& module : Modules)
    {
        Json entry = Json::object();
        entry["Name"] = module.Name;
        entry["Prototype"] = module.Prototype;
        entry["Rotation"] = module.Rotation;
        entry["Index"] = module.Index;
        entry["PossibleNeighbors"] = module.PossibleNeighbors;
        modules.push_back(std::move(entry));
    }
    Json json = Json::object();
    json["FormatVersion"] = FORMAT_VERSION;
    json["Prototypes"] = std::move(prototypes);
    json["Modules"] = std::move(modules);
    return json;
}

namespace
{
// Looks through nested arrays at any depth and stops at the first object found. An empty array
// gives false and is therefore written on one line.
bool holdsObject(const Json& json)
{
    for (const Json& element : json)
        if (element.is_object() || (element.is_array() && holdsObject(element)))
            return true;
    return false;
}

// Appends one value at the current end of the text. The caller has already written the indentation
// or key before it, so indent is used only for the lines that follow and for the closing bracket.
void writeValue(std::string& out, const Json& json, int indent)
{
    // Arrays without objects (names, neighbour words) stay on one line so that a module reads as a
    // few lines; objects always open one line per field.
    const std::string inner(indent + 2, ' ');
    // An empty object skips this branch and is dumped as {} at the end.
    if (json.is_object() && !json.empty())
    {
        out += "{\n";
        size_t i = 0;
        for (auto it = json.begin(); it != json.end(); ++it, ++i)
        {
            // Wrapping the key in a Json value before dumping it adds the quotes and escapes
            // special characters.
            out += inner + Json(it.key()).dump() + ": ";
            writeValue(out, it.value(), indent + 2);
            out += i + 1 < json.size() ? ",\n" : "\n";
        }
        out += std::string(indent, ' ') + "}";
    }
    else if (json.is_array() && holdsObject(json))
    {
        out += "[\n";
        for (size_t i = 0; i < json.size(); i++)
        {
            out += inner;
            writeValue(out, json[i], indent + 2);
            out += i + 1 < json.size() ? ",\n" : "\n";
        }
        out += std::string(indent, ' ') + "]";
    }
    else if (json.is_array())
    {
        out += "[";
        for (size_t i = 0; i < json.size(); i++)
        {
            if (i > 0)
                out += ", ";
            // The indent is passed on unchanged because nothing inside this array can open a new
            // line: holdsObject has ruled out objects at every depth.
            writeValue(out, json[i], indent);
        }
        out += "]";
    }
    else
        out += json.dump();
}
} // namespace

std::string CatalogueDocument::ToText(const Json& json)
{
    std::string text;
    writeValue(text, json, 0);
    return text + "\n";
}

// readModule compares stored names with this result, so a change of format would make it refuse
// files written with the old one.
std::string CatalogueDocument::ModuleName(std::string_view prototype, int rotation)
{
    return std::string(prototype) + " R" + std::to_string(rotation);
}

// Handed to the field reader as its way to report a fault. It must throw and not return, since the
// code after a failed check relies on that check having held.
void RaiseCatalogueError(const std::string& message)
{
    throw CatalogueError(message);
}

float CatalogueDocument::ReadProbability(const JsonFieldReader& reader, const Json& value,
                                         const std::string& place, const std::string& field)
{
    // A zero weight would make the entropy of every set holding the module not a number, and one
    // beyond the float range an infinite p ln p.
    if (!value.is_number())
        reader.Fail(place, field, "expected a number, " + JsonFieldReader::Found(value));
    double v = value.get<double>();
    float p = static_cast<float>(v);
    // Stated as the negation of what must hold, so a NaN, for which comparisons are false, is
    // refused too. The last test catches weights that fit a float while their p ln p does not: for
    // 1e37 the logarithm is about 85, and the product of about 8.5e38 exceeds the float maximum of
    // about 3.4e38.
    if (!(std::isfinite(v) && v > 0.0 && std::isfinite(p) && p > 0.0f && std::isfinite(p * std::log(p))))
        reader.Fail(place, field,
                    "must be a positive finite number (as a 32-bit float), " + JsonFieldReader::Found(value));
    return p;
}
