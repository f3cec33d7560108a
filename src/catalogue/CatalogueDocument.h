#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

class JsonFieldReader;

// The catalogue file's content as plain records, between the JSON text and the scene objects and
// modules it describes. FromJson checks everything a catalogue file must satisfy, so both loading
// and saving pass through the same checks. Any thread; no shared state.
class CatalogueDocument
{
public:
    // The only format version this build reads and writes.
    static constexpr int FORMAT_VERSION = 1;
    // Field names of the six faces, in direction order.
    static constexpr std::array<std::string_view, 6> FACE_NAMES = {"Left",  "Down", "Back",
                                                                   "Right", "Up",   "Forward"};

    // One face; the Symmetric/Flipped pair belongs to side faces, Invariant/Rotation to top and
    // bottom faces.
    struct Face
    {
        int Connector = 0;
        bool Symmetric = false;
        bool Flipped = false;
        bool Invariant = false;
        int Rotation = 0;
        bool Walkable = false;
        bool IsOcclusionPortal = false;
        bool EnforceWalkableNeighbor = false;
        std::vector<std::string> ExcludedNeighbours;
    };

    // One block type.
    struct Prototype
    {
        std::string Name;
        float Probability = 1.0f;
        bool Spawn = true;
        bool IsInterior = false;
        std::string Mesh;
        std::array<Face, 6> Faces;
    };

    // One rotated variant with its six neighbour sets as stored words.
    struct Module
    {
        std::string Name;
        std::string Prototype;
        int Rotation = 0;
        int Index = 0;
        std::array<std::vector<int64_t>, 6> PossibleNeighbors;
    };

    std::vector<Prototype> Prototypes;
    std::vector<Module> Modules;

    // Reads and checks a parsed catalogue file. Throws CatalogueError with a message starting with
    // label (the file name), then the place (prototype or module and field) and the fault. Unknown
    // fields are ignored with one log warning per field name.
    static CatalogueDocument FromJson(const nlohmann::ordered_json& json, const std::string& label);
    // The JSON form, fields in a fixed order.
    nlohmann::ordered_json ToJson() const;
    // The file text: two-space indentation, arrays without objects on one line, a final newline.
    // The same document always gives the same bytes.
    static std::string ToText(const nlohmann::ordered_json& json);
    // The name a module of prototype `prototype` turned `rotation` quarter turns carries.
    static std::string ModuleName(std::string_view prototype, int rotation);
    // A selection weight: positive and finite as a 32-bit float, with a finite p ln p. Throws
    // through the reader.
    static float ReadProbability(const JsonFieldReader& reader, const nlohmann::ordered_json& value,
                                 const std::string& place, const std::string& field);
    // Number of 64-bit words of a neighbour set in a catalogue of moduleCount modules.
    static int WordsFor(int moduleCount) { return (moduleCount + 63) / 64; }
};
