// Prints, for each tile set and seed, how often the solve backtracked, a hash of the solved map
// (every slot's module, in slot order) and the time it took, so that two builds of the solver can
// be compared: solves that never backtrack must give the same maps.

#include "SimpleTiledSet.h"
#include "SocketTiles.h"
#include "SolverInvariants.h"
#include "TestCatalogue.h"
#include "catalogue/CityConstraints.h"
#include "catalogue/Module.h"
#include "catalogue/ModuleData.h"
#include "engine/core/Log.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "solver/SolverError.h"
#include "solver/TilingMap.h"
#include "world/ChunkSpiral.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <iostream>
#include <memory>

namespace
{
// FNV-1a over the module index of each slot (or -1 where a slot stayed open).
struct Hash
{
    uint64_t value = 1469598103934665603ull;
    // Feeds the number in as eight bytes, lowest first, taken by shifting, so the result does not
    // depend on the machine's byte order. 258 goes in as 2, 1 and six zeros; -1 goes in as eight
    // bytes of 0xff, because the right shift keeps the sign.
    void Add(int64_t number)
    {
        for (int i = 0; i < 8; i++)
        {
            value ^= static_cast<uint64_t>(number >> (8 * i)) & 0xff;
            // Unsigned arithmetic wraps modulo 2^64. Multiplying after every byte makes the order
            // count, so two slots that swap modules change the hash.
            value *= 1099511628211ull;
        }
    }
};

// A null slot and a slot without a module both give -1, so callers need not check what a lookup
// returned.
int moduleOf(const Slot* slot)
{
    return slot && slot->Module ? slot->Module->Index : -1;
}

// One line per seed: the set's name, the seed, the backtracks and the hash (or the error).
std::string only;
// How the runs backtrack: in one series (the game's) or by place.
bool byPlace = false;
// Whether every backtrack of a bounded solve is printed (where, how deep, how much it undoes).
bool trace = false;

// Runs one solve and prints its line. The count and the hash are passed by reference so that what
// solve stored before throwing can still be printed. A std::exception ends here, so one failed
// seed does not stop the seeds after it.
void report(const std::string& name, uint64_t seed, const std::function<void(int64_t&, Hash&)>& solve)
{
    // Without --only the text is empty and find returns 0, so no set is left out. A name that does
    // not match returns before anything is solved or printed.
    if (name.find(only) == std::string::npos)
        return;
    int64_t backtracks = 0;
    Hash hash;
    const auto started = std::chrono::steady_clock::now();
    // Read only while a result line is formatted, so the time covers all that solve does: building
    // the map, hashing it and, for bounded maps, the rule check.
    auto seconds = [&]
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    try
    {
        solve(backtracks, hash);
        std::cout << fmt::format("{} {} {} {:016x} {:.3f}s", name, seed, backtracks, hash.value, seconds())
                  << std::endl;
    }
    catch (const std::exception& error)
    {
        // The hash is left out because it may cover only part of a map or none. The count is
        // whatever solve had stored when it threw, or 0 if it had stored nothing.
        std::cout << fmt::format("{} {} {} failed {:.3f}s: {}", name, seed, backtracks, seconds(),
                                 error.what())
                  << std::endl;
    }
}

// Solves one bounded map per seed, each on a new map, so no state passes from one seed to the
// next. The modules and constraints are only viewed through spans, so the caller must keep them
// alive until this returns.
void solveBounded(const std::string& name, Vec3i size, TilingMap::Edges edges,
                  std::span<const Module> modules, std::span<const BoundaryConstraint> constraints,
                  uint64_t seeds)
{
    for (uint64_t seed = 1; seed <= seeds; seed++)
        report(name, seed,
               [&](int64_t& backtracks, Hash& hash)
               {
                   TilingMap map(size, seed, modules, edges);
                   map.BacktrackByPlace = byPlace;
                   // Both handlers hold the map by reference, which works because they are members
                   // of that same map. Their indented lines come out during the solve, ahead of
                   // the result line they belong to.
                   if (trace)
                       map.OnBacktrack = [&map](int depth, int amount, Vec3i position)
                       {
                           std::cout << fmt::format("  backtrack at {} held {} total {} undoes {}\n",
                                                    position.ToString(), depth, map.History().TotalCount(),
                                                    amount);
                       };
                   if (trace)
                       map.OnRestart = [&map](int, Vec3i position, int reach, int reopened)
                       {
                           std::cout << fmt::format("  restart at {} within {} reopens {} total {}\n",
                                                    position.ToString(), reach, reopened,
                                                    map.History().TotalCount());
                       };
                   // Must come before Collapse, so that the search starts from slots already
                   // narrowed by the boundary rules.
                   map.ApplyBoundaryConstraints(constraints);
                   try
                   {
                       map.Collapse({0, 0, 0}, size);
                   }
                   catch (...)
                   {
                       // The map is destroyed as the exception leaves this lambda, so its count
                       // has to be copied out first. The bare throw passes on the same exception,
                       // which keeps its message for the failed line.
                       backtracks = map.BacktrackCount();
                       throw;
                   }
                   backtracks = map.BacktrackCount();
                   for (Slot* slot : map.GetAllSlots())
                       hash.Add(moduleOf(slot));
                   // A solve that breaks a rule is no solve, however fast.
                   if (const std::string broken = SolverInvariants::CheckAll(map); !broken.empty())
                       throw std::runtime_error("the solved map is not sound: " + broken);
               });
}
} // namespace

// Returns 0 even when some solves failed, since report turns those into output lines. A script
// that compares builds has to read the lines, not the exit code.
int main(int argc, char** argv)
{
    CLI::App app(
        "Solves each tile set for seeds 1 to N and prints one line per solve: set, seed, backtracks, "
        "a hash of the solved map (or why it failed) and the time. Two builds whose lines agree wherever "
        "nothing backtracked solve alike.");
    std::string repository;
    uint64_t seeds = 50;
    bool hard = false;
    app.add_option("--wfc-repository", repository,
                   "Checkout of the original WFC repository (holds tilesets/); its sample sets are skipped "
                   "without one");
    app.add_option("--seeds", seeds, "Seeds per set")->check(CLI::PositiveNumber);
    app.add_option("--only", only, "Only the sets whose names contain this text");
    app.add_flag("--hard", hard,
                 "Also the sets that take seconds per solve (Summer at 128, the wrapping socket set)");
    app.add_flag("--by-place", byPlace, "Backtrack by place of failure instead of in one series per run");
    app.add_flag("--trace", trace,
                 "Print every backtrack of the bounded maps: where the slot failed, the history held and its "
                 "total depth, and how many collapses the step undoes, and every restart of a neighbourhood");
    // On --help or a bad argument this macro returns from main with the parser's exit code, so
    // nothing below runs.
    CLI11_PARSE(app, argc, argv);
    Log::SetPrintLevel(LogLevel::Warning);
    try
    {
        {
            auto catalogue = ModuleData::Load(std::filesystem::path(EC_SOURCE_DIR) / "assets/catalogue.json");
            const auto constraints = CityConstraints::Shipped();
            solveBounded("shipped-16x6x16", {16, 6, 16}, TilingMap::Edges::Repeat, catalogue->Modules,
                         constraints, seeds);
            for (uint64_t seed = 1; seed <= seeds; seed++)
                report("shipped-endless-64-chunks", seed,
                       [&](int64_t& backtracks, Hash& hash)
                       {
                           InfiniteMap map(6, seed);
                           map.BacktrackByPlace = byPlace;
                           map.ApplyBoundaryConstraints(constraints);
                           ChunkSpiral spiral;
                           // 64 chunks of 4 by 4 columns make 1024 columns, as many as the 32 by
                           // 32 hashed below.
                           for (int i = 0; i < 64; i++, spiral.Next())
                               map.CollapseChunk(spiral.Current(), 4);
                           backtracks = map.BacktrackCount();
                           // The nesting x, z, y fixes the order of the hash; changing it would
                           // change the hashes and break comparison with earlier output.
                           for (int x = -16; x < 16; x++)
                               for (int z = -16; z < 16; z++)
                                   for (int y = 0; y < 6; y++)
                                       hash.Add(moduleOf(map.GetSlot({x, y, z})));
                       });
        }
        {
            auto catalogue = TestCatalogue::Random(40, 3, 5);
            solveBounded("random40-12x3x12", {12, 3, 12}, TilingMap::Edges::Repeat, catalogue->Modules, {},
                         seeds);
        }
        {
            auto catalogue = SocketTiles::Make(200, 8, 7);
            solveBounded("sockets200x8-16", {16, 1, 16}, TilingMap::Edges::Repeat, catalogue->Modules, {},
                         seeds);
            // 64 by 64 is 4096 slots against 256 in the set above, sixteen times as many.
            if (hard)
                solveBounded("sockets200x8-64", {64, 1, 64}, TilingMap::Edges::Repeat, catalogue->Modules, {},
                             seeds);
        }
        if (!repository.empty())
            for (const SimpleTiledSet::Sample& sample : SimpleTiledSet::Samples())
            {
                // A sample of exactly 64 still runs without --hard.
                if (sample.Size > 64 && !hard)
                    continue;
                const SimpleTiledSet set =
                    SimpleTiledSet::Load(SimpleTiledSet::FileOf(repository, sample), sample.Subset);
                auto catalogue = set.MakeCatalogue();
                std::string label = SimpleTiledSet::LabelOf(sample);
                // Spaces separate the fields of a result line, so a label containing one would
                // shift the columns. --only is matched against the hyphenated form.
                std::replace(label.begin(), label.end(), ' ', '-');
                solveBounded(label, {sample.Size, 1, sample.Size},
                             sample.Periodic ? TilingMap::Edges::Repeat : TilingMap::Edges::Closed,
                             catalogue->Modules, {}, seeds);
            }
    }
    catch (const std::exception& error)
    {
        // Reached by errors outside a solve, such as a catalogue that fails to load; these end the
        // whole run.
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
