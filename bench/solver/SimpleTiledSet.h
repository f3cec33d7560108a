#pragma once

#include "catalogue/ModuleData.h"

#include <array>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A file of a simple-tiled sample set (the original WFC repository's tilesets/NAME.xml) that
// cannot be read; the message names the file, the line and what is wrong.
class SimpleTiledSetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A simple-tiled sample set of the original wave-function-collapse repository: its tiles
// expanded into their turned and mirrored variants (as many as each tile's symmetry letter
// allows), each variant's weight, and which variants may stand side by side. Used to compare the
// solver with other solvers on the same rules. Any thread; nothing is shared.
class SimpleTiledSet
{
public:
    // Grid directions of the rules, in the sample format's order: towards -x, +y, +x, -y (y grows
    // downwards in the pictures).
    static constexpr int DIRECTIONS = 4;

    // Reads tilesets/NAME.xml (and, when subset is not empty, keeps only the tiles that subset
    // lists). Throws SimpleTiledSetError naming the file and line for a file that cannot be read,
    // is not well formed, names an unknown tile or subset, or leaves a variant with no neighbour.
    static SimpleTiledSet Load(const std::filesystem::path& file, const std::string& subset = {});

    // The set's name and subset as loaded (for reports).
    std::string Name;
    std::string Subset;
    // Variant names, "tile turn" (e.g. "cliff 2"), and their weights.
    std::vector<std::string> Names;
    std::vector<float> Weights;
    // Allowed[d][t]: the variants that may stand next to variant t in direction d, ascending.
    std::array<std::vector<std::vector<int>>, DIRECTIONS> Allowed;

    // A sample of the original repository's samples.xml: a set (and subset) at the size the
    // repository draws it, repeating at the sides or not.
    struct Sample
    {
        const char* Name;
        const char* Subset;
        int Size;
        bool Periodic;
    };
    // The simple-tiled samples compared: every set of the repository at its first sample's size,
    // and Summer at 128 x 128.
    static std::span<const Sample> Samples();
    // The file of a sample: repository/tilesets/NAME.xml.
    static std::filesystem::path FileOf(const std::filesystem::path& repository, const Sample& sample);
    // A sample's label, e.g. "Circuit/Turnless 34x34 periodic".
    static std::string LabelOf(const Sample& sample);

    // Number of variants.
    int Count() const { return static_cast<int>(Names.size()); }
    // A flat catalogue of the variants, one module each: the sample's x is the map's x and its y
    // the map's z; above and below any module may stand (a map one layer high has nothing there).
    // Made current.
    std::unique_ptr<ModuleData> MakeCatalogue() const;
    // Writes the rules as plain text for another solver's driver: a line "tiles N", then N lines
    // "tile WEIGHT NAME", then for every direction d and variant t a line "allowed d t" followed
    // by the allowed variants.
    void WriteRules(std::ostream& out) const;
};
