// wfc-solve: loads a module catalogue, generates a box or a number of chunks of the endless map
// and prints statistics and a text picture of every layer.

#include "CityPictures.h"
#include "WalkwaySpans.h"
#include "catalogue/BlockKit.h"
#include "catalogue/ModuleData.h"
#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessMemory.h"
#include "engine/core/SeedValidator.h"
#include "engine/core/StandardOutput.h"
#include "engine/scene/SceneObject.h"
#include "export/GltfExport.h"
#include "solver/BoundaryConstraintError.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "solver/SolverError.h"
#include "solver/TilingMap.h"
#include "world/ChunkSpiral.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// A box's sides and slot count are bounded so that sizes, centres and range limits stay far from
// the int range; the memory the slots need is checked against the machine's once the catalogue is
// read.
constexpr int MAX_BOX_SIDE = 65536;
// About 16.8 million slots, such as a box of 256 x 256 x 256. The limit on the sides alone would
// let through far more.
constexpr int64_t MAX_BOX_SLOTS = 1 << 24;
// Bytes a generated slot holds, measured as the growth of the resident memory between boxes of
// 6 144 and 55 296 slots (2.48 KB a slot with the shipped catalogue's 157 modules, 2.50 KB a
// created slot of the endless map): a neighbour count per module and direction, and the rest.
constexpr double SLOT_BYTES = 600.0;
// Six directions of two bytes each make 12 bytes a module: 157 modules add 1884 to the 600 above,
// 2484 bytes a slot in all.
constexpr double SLOT_BYTES_PER_MODULE = 6 * sizeof(int16_t);
// The share of the available memory a box may take.
constexpr double MEMORY_SHARE = 0.8;

// The slots a --box run creates: a tiling map holds the box; the endless map creates every slot
// within its range limit (a cylinder of radius max(X, Z) + 20 around the box's centre), measured to
// within 1 % of the count it prints.
double slotsCreated(const std::vector<int>& box, bool tiling)
{
    // The first factor is a double, so the whole product is computed in floating point and cannot
    // overflow an int.
    if (tiling)
        return static_cast<double>(box[0]) * box[1] * box[2];
    // The margin of 20 must match the RangeLimit that run sets, or the estimate drifts from what
    // is created. A box of 20 x 6 x 20 has a radius of 40 and about 30 159 slots, against 2400 in
    // the box itself.
    const double radius = std::max(box[0], box[2]) + 20.0;
    return 3.14159265358979 * radius * radius * box[1];
}

// An empty text when the box fits in memory, else why not.
std::string boxMemoryFault(const std::vector<int>& box, bool tiling, size_t modules)
{
    const double slots = slotsCreated(box, tiling);
    // The cost of a slot grows with the catalogue, which is why this check can run only after
    // loading. The 30 159 slots above, at 2484 bytes, come to about 71 MB.
    const double perSlot = SLOT_BYTES + SLOT_BYTES_PER_MODULE * static_cast<double>(modules);
    const double megabytes = slots * perSlot / (1024.0 * 1024.0);
    const std::optional<double> available = ProcessMemory::AvailableMegabytes();
    // When the available memory cannot be determined, the box is let through instead of refused.
    if (!available || megabytes <= *available * MEMORY_SHARE)
        return {};
    return fmt::format("--box {} {} {} needs about {:.1f} GB of memory ({:.0f} slots of about {:.0f} bytes "
                       "with {} modules), more than this machine can spare ({:.1f} GB available)",
                       box[0], box[1], box[2], megabytes / 1024.0, slots, perSlot, modules,
                       *available / 1024.0);
}

// The faces a constraint speaks of, for the check that some block shows its connector there.
bool someFaceHas(const ModuleData& catalogue, const BoundaryConstraint& constraint)
{
    using Direction = BoundaryConstraint::ConstraintDirection;
    for (const Module& module : catalogue.Modules)
        for (int d = 0; d < 6; d++)
        {
            // Up and down each look at one face, a side constraint at every horizontal one.
            // Whether the constraint enforces or excludes plays no part here: in both cases the
            // connector has to occur somewhere.
            bool constrained = constraint.Direction == Direction::Up     ? d == Orientations::UP
                               : constraint.Direction == Direction::Down ? d == Orientations::DOWN
                                                                         : Orientations::IsHorizontal(d);
            if (constrained && module.GetFace(d).Connector == constraint.Connector)
                return true;
        }
    return false;
}

// Two-character codes per prototype, in catalogue order: A..Z, a..z, then digits after a letter.
std::map<const ModulePrototype*, std::string> prototypeCodes(const ModuleData& catalogue)
{
    static const std::string LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Sorted by pointer, so a loop over the map need not follow the order in which the codes were
    // given.
    std::map<const ModulePrototype*, std::string> codes;
    for (const Module& module : catalogue.Modules)
        if (!codes.contains(module.Prototype))
        {
            // The number of codes so far is the new prototype's index. Index 51 gets "z", 52 gets
            // "A1" and 104 gets "A2"; up to 520 prototypes the codes stay within two characters.
            size_t i = codes.size();
            codes[module.Prototype] =
                i < LETTERS.size() ? std::string(1, LETTERS[i])
                                   : fmt::format("{}{}", LETTERS[i % LETTERS.size()], i / LETTERS.size());
        }
    return codes;
}

void printLayers(AbstractMap& map, Vec3i lo, Vec3i hi,
                 const std::map<const ModulePrototype*, std::string>& codes, bool rotations)
{
    // All cells are padded to the longest code, so that the columns line up across rows and
    // layers.
    size_t width = 1;
    for (const auto& [prototype, code] : codes)
        width = std::max(width, code.size());
    // Prints from the top layer down, so the ground comes last.
    for (int y = hi.y; y >= lo.y; y--)
    {
        fmt::print("\nLayer {} (x {}..{} left to right, z {}..{} top to bottom)\n", y, lo.x, hi.x, lo.z,
                   hi.z);
        for (int z = lo.z; z <= hi.z; z++)
        {
            std::string row;
            for (int x = lo.x; x <= hi.x; x++)
            {
                Slot* slot = map.GetSlot({x, y, z});
                std::string cell;
                // "?" covers both a slot that does not exist and one that is still undecided. It
                // must be tested first, because the branches below read the slot's module.
                if (!slot || !slot->Collapsed())
                    cell = "?";
                else if (!slot->Module->Prototype->Spawn)
                    cell = ".";
                else
                    cell = codes.at(slot->Module->Prototype) +
                           (rotations ? std::to_string(slot->Module->Rotation) : std::string());
                // The extra column holds the rotation's single digit. With two-character codes and
                // rotations shown, "A3" is padded to three characters, and the space added next
                // separates it from its neighbour.
                cell.resize(width + (rotations ? 1 : 0), ' ');
                row += cell + ' ';
            }
            fmt::print("{}\n", row);
        }
    }
}
// Returns 0 on success, 2 for arguments it refuses itself and 1 when loading, generating or
// writing fails. Checks that need only the arguments come first, then those that need the
// catalogue, then the generation and finally the reports and files, so a mistyped option costs no
// solving time.
int run(int argc, char** argv)
{
    CLI::App app{"Loads a module catalogue and generates a region of the city with the constraint solver, "
                 "then prints statistics and a text picture of every layer."};
    std::string cataloguePath;
    std::vector<int> box;
    int chunks = 0;
    int chunkSize = 4;
    int height = 6;
    std::optional<uint64_t> seed;
    std::vector<std::string> constraintTexts;
    bool tiling = false;
    bool byPlace = false;
    bool quiet = false;
    bool rotations = false;
    std::string picturePath;
    std::string logLevel = "warning";
    std::string glb;
    app.add_option("catalogue", cataloguePath, "Catalogue file (JSON)")->required()->check(CLI::ExistingFile);
    // Without the option the vector stays empty; with it there are exactly three values. Later
    // code therefore tests only for emptiness before it reads all three.
    app.add_option("--box", box, "Collapse a box of X Y Z slots from the origin")
        ->expected(3)
        ->check(CLI::Range(1, MAX_BOX_SIDE));
    // The range starts at 1, so a value of 0 can only mean that the option was not given.
    app.add_option("--chunks", chunks,
                   "Generate this many chunks of the endless map in a spiral from the origin")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--chunk-size", chunkSize, "Chunk edge in slots (default 4)")->check(CLI::Range(1, 256));
    app.add_option("--height", height, "Layers of the endless map (default 6)")->check(CLI::Range(1, 256));
    app.add_option("--seed", seed, "Seed of the solver's random source (default: a fresh one)")
        ->check(SeedValidator());
    app.add_option("--constraint", constraintTexts,
                   "Boundary constraint RELY:up|down|side:enforce|exclude:CONNECTOR, e.g. -1:up:enforce:0 "
                   "(repeatable)");
    app.add_flag("--tiling", tiling,
                 "With --box: a box that repeats sideways instead of a piece of the endless map");
    app.add_flag("--backtrack-by-place", byPlace,
                 "Answer each failure where it happened, each place with its own series of undos, instead of "
                 "one series for the whole run (for tile sets whose contradictions lie far apart)");
    app.add_flag("--rotations", rotations, "Show each block's rotation after its code");
    app.add_option("--png", picturePath,
                   "Write an aerial, a roof and a street-level picture of the region (PNG)");
    std::string layoutPath;
    app.add_option(
        "--layout", layoutPath,
        "Write the region's blocks as lines of [x, y, z, \"module\"] (JSON lines), for reference pictures");
    bool spans = false;
    app.add_flag("--spans", spans, "Count the walkway spans that hang without a support below, by length");
    app.add_option("--glb", glb,
                   "Write the generated region as binary glTF (meshes read relative to the "
                   "catalogue's folder)");
    app.add_flag("--quiet", quiet, "Statistics only, no layer pictures");
    app.add_option("--log-level", logLevel, "info, warning, error or off (default warning)");
    // This macro returns from run by itself, both for a parse error and after printing the help,
    // with CLI11's own exit code.
    CLI11_PARSE(app, argc, argv);

    LogLevel level;
    if (!Log::ParseLevel(logLevel, level))
    {
        fmt::print(stderr, "wfc-solve: --log-level must be info, warning, error or off, not \"{}\"\n",
                   logLevel);
        return 2;
    }
    Log::SetPrintLevel(level);
    // The two sides are equal when neither option was given (both true) and when both were (both
    // false), so one comparison refuses both cases.
    if (box.empty() == (chunks == 0))
    {
        fmt::print(stderr, "wfc-solve: give either --box X Y Z or --chunks N\n");
        return 2;
    }
    // Widening the first factor makes the whole product 64 bits wide. Three sides of 65536 give 2
    // to the power of 48, which would not fit in an int.
    if (!box.empty() && int64_t{box[0]} * box[1] * box[2] > MAX_BOX_SLOTS)
    {
        fmt::print(stderr, "wfc-solve: --box {} {} {} holds {} slots; at most {} are allowed\n", box[0],
                   box[1], box[2], int64_t{box[0]} * box[1] * box[2], MAX_BOX_SLOTS);
        return 2;
    }
    std::vector<BoundaryConstraint> constraints;
    for (const std::string& text : constraintTexts)
    {
        std::string error;
        auto constraint = BlockKit::ParseConstraint(text, error);
        if (!constraint)
        {
            fmt::print(stderr, "wfc-solve: --constraint \"{}\": {}\n", text, error);
            return 2;
        }
        // One constraint is added per text and in the same order, since a text that fails to parse
        // ends the run. The check against the catalogue relies on this to quote the text of
        // constraint i.
        constraints.push_back(*constraint);
    }

    std::unique_ptr<ModuleData> catalogue;
    try
    {
        catalogue = ModuleData::Load(cataloguePath);
        // The picture and the export both draw the blocks: read their meshes once, up front.
        if (!picturePath.empty() || !glb.empty())
            catalogue->LoadMeshes(std::filesystem::path(cataloguePath).parent_path());
    }
    catch (const std::runtime_error& error)
    {
        fmt::print(stderr, "wfc-solve: {}\n", error.what());
        return 1;
    }
    // Only a box is estimated, since its number of slots follows from its sides before anything is
    // generated.
    if (!box.empty())
        if (std::string fault = boxMemoryFault(box, tiling, catalogue->Modules.size()); !fault.empty())
        {
            fmt::print(stderr, "wfc-solve: {}\n", fault);
            return 2;
        }
    // A connector that no block shows on the faces in question is reported here, by the option's
    // own text, before any solving starts.
    for (size_t i = 0; i < constraints.size(); i++)
        if (!someFaceHas(*catalogue, constraints[i]))
        {
            fmt::print(stderr, "wfc-solve: --constraint \"{}\": no block of {} shows connector {} on {}\n",
                       constraintTexts[i], cataloguePath, constraints[i].Connector,
                       constraints[i].Direction == BoundaryConstraint::ConstraintDirection::Up
                           ? "its top face"
                       : constraints[i].Direction == BoundaryConstraint::ConstraintDirection::Down
                           ? "its bottom face"
                           : "a side face");
            return 2;
        }
    const auto codes = prototypeCodes(*catalogue);
    fmt::print("Catalogue {}: {} prototypes, {} modules\n", cataloguePath, codes.size(),
               catalogue->Modules.size());
    // The seed is fixed here and printed with the statistics, so a run that began with a fresh
    // seed can be repeated with --seed. It also chooses the picture's colour schemes.
    const uint64_t usedSeed = seed ? *seed : RandomSource::FreshSeed();

    try
    {
        // The clock starts after the catalogue is loaded, so the time covers building the map,
        // applying the constraints and collapsing.
        const auto started = Clock::now();
        std::unique_ptr<AbstractMap> map;
        Vec3i lo, hi;
        std::vector<double> chunkMilliseconds;
        if (!box.empty())
        {
            Vec3i size{box[0], box[1], box[2]};
            if (tiling)
                map = std::make_unique<TilingMap>(size, usedSeed);
            else
            {
                // Held by its own type until the range is set, then handed over to the general
                // pointer that both kinds of box share from there on.
                auto endless = std::make_unique<InfiniteMap>(size.y, usedSeed);
                // Centres the range on the box, so the margin reaches past its sides all round. A
                // box 20 slots wide has its centre at 10 and a limit of 40.
                endless->rangeLimitCenter = {size.x / 2, 0, size.z / 2};
                endless->RangeLimit = std::max(size.x, size.z) + 20;
                map = std::move(endless);
            }
            // The undo mode and the boundary constraints have to be in place before the collapse,
            // which is what they govern.
            map->BacktrackByPlace = byPlace;
            BoundaryConstraintError::Apply(*map, constraints);
            map->Collapse({0, 0, 0}, size);
            lo = {0, 0, 0};
            // Collapse takes a size, whereas lo and hi are inclusive for every reader below: a
            // size of 20 ends at slot 19.
            hi = size - Vec3i(1, 1, 1);
        }
        else
        {
            auto endless = std::make_unique<InfiniteMap>(height, usedSeed);
            endless->BacktrackByPlace = byPlace;
            BoundaryConstraintError::Apply(*endless, constraints);
            // The progress line rewrites itself with a carriage return, which suits a terminal
            // only, so nothing of it is written when the error stream goes to a file or a pipe.
            const bool showProgress = isatty(STDERR_FILENO);
            std::vector<Vec3i> addresses;
            // Lists the chunks before any is generated, so the time taken per chunk holds no
            // spiral steps.
            for (ChunkSpiral spiral; static_cast<int>(addresses.size()) < chunks; spiral.Next())
                addresses.push_back(spiral.Current());
            // Reversed extremes, so that the first chunk replaces them in x and z. At least one
            // chunk is certain here, because the option's range starts at 1.
            lo = {INT32_MAX, 0, INT32_MAX};
            hi = {INT32_MIN, height - 1, INT32_MIN};
            for (size_t i = 0; i < addresses.size(); i++)
            {
                const Vec3i a = addresses[i];
                const auto chunkStarted = Clock::now();
                endless->CollapseChunk(a, chunkSize);
                chunkMilliseconds.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - chunkStarted).count());
                // Grows the region to the rectangle around all chunks so far. With chunks of 4
                // slots, address -1 covers slots -4 to -1 and address 2 covers 8 to 11. A spiral
                // that stops partway round can leave slots in the rectangle that no chunk
                // collapsed; the layers show those as "?" and the block list omits them.
                lo = {std::min(lo.x, a.x * chunkSize), 0, std::min(lo.z, a.z * chunkSize)};
                hi = {std::max(hi.x, a.x * chunkSize + chunkSize - 1), height - 1,
                      std::max(hi.z, a.z * chunkSize + chunkSize - 1)};
                if (showProgress)
                    fmt::print(stderr, "\rchunk {}/{} {}", i + 1, addresses.size(), a.ToString());
            }
            if (showProgress)
                fmt::print(stderr, "\n");
            // From here both kinds of run are reported through the same pointer, with lo and hi as
            // the region.
            map = std::move(endless);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

        size_t collapsed = 0, created = 0;
        // Goes over every slot the map holds, including those it created outside the region, so
        // the first number can be far larger than the second.
        for (Slot* slot : map->GetAllSlots())
        {
            created++;
            collapsed += slot->Collapsed();
        }
        fmt::print("Seed {}\n", usedSeed);
        fmt::print("Slots: {} created, {} collapsed; backtracks: {}\n", created, collapsed,
                   map->BacktrackCount());
        // The rate counts as 0 when no measurable time has passed, which avoids a division by
        // zero.
        fmt::print("Time: {:.1f} ms, {:.0f} collapsed slots per second\n", seconds * 1000.0,
                   seconds > 0 ? collapsed / seconds : 0.0);
        // Only a chunk run fills this list, so a box prints no line here and the last element
        // below always exists.
        if (!chunkMilliseconds.empty())
        {
            std::vector<double> sorted = chunkMilliseconds;
            std::sort(sorted.begin(), sorted.end());
            // For an even number of chunks this takes the upper of the two middle values: with
            // four chunks, the third smallest.
            fmt::print("Per chunk: median {:.2f} ms, worst {:.2f} ms over {} chunks\n",
                       sorted[sorted.size() / 2], sorted.back(), sorted.size());
        }
        if (spans)
        {
            const auto counted = WalkwaySpans::Count(*map, lo, hi);
            int total = 0;
            // The map goes from length to number of spans, so the total adds up the values: four
            // spans of length 1 and two of length 3 make 6, with 3 as the longest.
            for (const auto& [length, count] : counted)
                total += count;
            fmt::print("Unsupported spans: {}, longest {} slots\n", total, WalkwaySpans::Longest(counted));
            for (const auto& [length, count] : counted)
                fmt::print("  length {}: {}\n", length, count);
        }
        // The files are written after the statistics, so a file that cannot be written ends the
        // run with 1 but leaves the numbers already printed.
        if (!layoutPath.empty())
        {
            CityPictures::WriteLayout(CityPictures::Collect(*map, lo, hi), layoutPath);
            fmt::print("Layout: {}\n", layoutPath);
        }
        if (!picturePath.empty())
        {
            // Passing the solver's seed for the palette ties the colours to the run, so no second
            // seed has to be noted down.
            CityPictures::Write(*map, lo, hi, picturePath, usedSeed);
            fmt::print("Picture: {}\n", picturePath);
        }
        if (!glb.empty())
        {
            // Takes the same folder as the mesh loading above, so both resolve mesh paths against
            // the catalogue's place and not against the current directory.
            const auto stats = GltfExport::WriteRegion(glb, *map, lo, hi,
                                                       std::filesystem::path(cataloguePath).parent_path());
            fmt::print("Wrote {}: {} meshes, {} blocks, {} triangles\n", glb, stats.Meshes, stats.Instances,
                       stats.Triangles);
        }
        if (!quiet)
        {
            fmt::print("\nLegend ('.' is a block that builds nothing):\n");
            // Lists every prototype of the catalogue, including those the region does not use.
            for (const auto& [prototype, code] : codes)
                fmt::print("  {:3} {}{}\n", code, prototype->Object()->Name, prototype->Spawn ? "" : " (.)");
            printLayers(*map, lo, hi, codes, rotations);
        }
    }
    catch (const SolverError& error)
    {
        // Listed ahead of the general handler so that a failed generation gets its own wording;
        // handlers are tried from top to bottom.
        fmt::print(stderr, "wfc-solve: generation failed: {}\n", error.what());
        return 1;
    }
    catch (const std::exception& error)
    {
        fmt::print(stderr, "wfc-solve: {}\n", error.what());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // The argument is evaluated first, so run has returned and its map and catalogue are destroyed
    // before Finish begins; what Finish returns becomes the exit code.
    return StandardOutput::Finish("wfc-solve", run(argc, argv));
}
