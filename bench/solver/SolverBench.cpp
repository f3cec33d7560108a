// Solver benchmarks: whole bounded maps and the cost per slot as they grow, endless-map chunks in
// a spiral (with memory per chunk), synthetic flat socket tile sets, and the cost of one
// support-count update in the removal loop, the fixed cost of a collapse, and the simple-tiled
// sample sets of the original WFC repository. Allocations are counted by the replaced global
// operator new of this program (AllocationCounter).

#include "AllocationCounter.h"
#include "CatalogueFixtures.h"
#include "SimpleTiledSet.h"
#include "SocketTiles.h"
#include "TestCatalogue.h"
#include "catalogue/CityConstraints.h"
#include "catalogue/Module.h"
#include "catalogue/ModuleData.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "solver/SolverError.h"
#include "solver/TilingMap.h"
#include "world/ChunkSpiral.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace
{
enum CatalogueKind
{
    RANDOM_256 = 0,
    SHIPPED = 1,
};

// The shipped catalogue's city rules (docs/block-kit.md): open sky (0) on top, the ground slab's
// underside (5) at the bottom.
std::vector<BoundaryConstraint> constraintsFor(CatalogueKind kind)
{
    if (kind == RANDOM_256)
        return {};
    return CityConstraints::Shipped();
}

std::unique_ptr<ModuleData> loadCatalogue(CatalogueKind kind)
{
    if (kind == RANDOM_256)
        return TestCatalogue::Random(256, 2024, 6);
    return ModuleData::Load(std::filesystem::path(EC_SOURCE_DIR) / "assets/catalogue.json");
}

const char* nameOf(CatalogueKind kind)
{
    return kind == RANDOM_256 ? "random256" : "shipped";
}

// Page faults of this process so far that the kernel served without reading a file.
int64_t minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Collapses, allocations and time of the code between two points of a benchmark loop.
struct Tally
{
    int64_t collapses = 0;
    int64_t allocations = 0;
    int64_t backtracks = 0;

    void Report(benchmark::State& state) const
    {
        state.counters["collapses/s"] =
            benchmark::Counter(static_cast<double>(collapses), benchmark::Counter::kIsRate);
        state.counters["allocs/collapse"] =
            collapses ? static_cast<double>(allocations) / static_cast<double>(collapses) : 0.0;
        state.counters["backtracks"] =
            benchmark::Counter(static_cast<double>(backtracks) / static_cast<double>(state.iterations()));
    }
};

// A whole bounded map of the given size, made and constrained outside the timing; the
// allocations counted are those of the collapse run only.
void collapseBoundedMap(benchmark::State& state, Vec3i size,
                        const std::vector<BoundaryConstraint>& constraints, Tally& tally, uint64_t& seed,
                        TilingMap::Edges edges = TilingMap::Edges::Repeat, bool byPlace = false)
{
    state.PauseTiming();
    TilingMap map(size, seed++, ModuleData::Current(), edges);
    map.BacktrackByPlace = byPlace;
    map.ApplyBoundaryConstraints(constraints);
    const int64_t collapsesBefore = map.Stats().Collapses;
    state.ResumeTiming();
    const int64_t allocationsBefore = AllocationCounter::Allocations();
    map.Collapse({0, 0, 0}, map.Size);
    tally.allocations += AllocationCounter::Allocations() - allocationsBefore;
    tally.collapses += map.Stats().Collapses - collapsesBefore;
    tally.backtracks += map.BacktrackCount();
    state.PauseTiming(); // the map's destruction is not the solver's work
}

void BM_TilingMapWhole(benchmark::State& state)
{
    const auto kind = static_cast<CatalogueKind>(state.range(0));
    state.SetLabel(nameOf(kind));
    Log::SetPrintLevel(LogLevel::Warning);
    auto catalogue = loadCatalogue(kind);
    const auto constraints = constraintsFor(kind);
    Tally tally;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        collapseBoundedMap(state, {16, 6, 16}, constraints, tally, seed);
        state.ResumeTiming();
    }
    tally.Report(state);
}

// The cost per slot as a bounded map grows from 8 x 6 x 8 to 64 x 6 x 64: flat when choosing the
// next slot does not grow with the map.
void BM_CostPerSlot(benchmark::State& state)
{
    const auto kind = static_cast<CatalogueKind>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    state.SetLabel(nameOf(kind));
    Log::SetPrintLevel(LogLevel::Warning);
    auto catalogue = loadCatalogue(kind);
    const auto constraints = constraintsFor(kind);
    Tally tally;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        collapseBoundedMap(state, {side, 6, side}, constraints, tally, seed);
        state.ResumeTiming();
    }
    tally.Report(state);
    state.counters["time/slot"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * side * 6 * side,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Chunks of 4 x 6 x 4 in the streaming generator's spiral, the build queue emptied after each as
// the main thread would. The allocations and the bytes the program holds more are counted over
// the second half of the chunks (the history is full by then); what still allocates there is new
// ground (slot blocks, solver states 64 at a time) and the log line of each backtrack.
// bytes/chunk_all counts from before the map was made, its fixed costs included.
void BM_InfiniteMapChunks(benchmark::State& state)
{
    const auto kind = static_cast<CatalogueKind>(state.range(0));
    state.SetLabel(nameOf(kind));
    Log::SetPrintLevel(LogLevel::Warning);
    auto catalogue = loadCatalogue(kind);
    const auto constraints = constraintsFor(kind);
    constexpr int CHUNKS = 1000, SIZE = 4, HEIGHT = 6;
    std::vector<double> chunkMs;
    Tally tally;
    double bytesPerChunk = 0.0, bytesPerChunkAll = 0.0, slotsPerChunk = 0.0;
    double compactedPerChunk = 0.0, rebuiltPerChunk = 0.0;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        const int64_t bytesBefore = AllocationCounter::LiveBytes();
        InfiniteMap map(HEIGHT, seed++);
        map.ApplyBoundaryConstraints(constraints);
        ChunkSpiral spiral;
        int64_t allocationsBefore = 0, collapsesBefore = 0, bytesHalfway = 0;
        for (int i = 0; i < CHUNKS; i++, spiral.Next())
        {
            if (i == CHUNKS / 2)
            {
                allocationsBefore = AllocationCounter::Allocations();
                collapsesBefore = map.Stats().Collapses;
                bytesHalfway = AllocationCounter::LiveBytes();
            }
            const auto started = std::chrono::steady_clock::now();
            map.CollapseChunk(spiral.Current(), SIZE);
            chunkMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                    .count());
            // The main thread takes the chunk's slots off the build queue before the next one.
            map.BuildQueue().clear();
        }
        tally.allocations += AllocationCounter::Allocations() - allocationsBefore;
        tally.collapses += map.Stats().Collapses - collapsesBefore;
        tally.backtracks += map.BacktrackCount();
        bytesPerChunk =
            static_cast<double>(AllocationCounter::LiveBytes() - bytesHalfway) / (CHUNKS - CHUNKS / 2);
        bytesPerChunkAll = static_cast<double>(AllocationCounter::LiveBytes() - bytesBefore) / CHUNKS;
        slotsPerChunk = static_cast<double>(map.SlotCount()) / CHUNKS;
        compactedPerChunk = static_cast<double>(map.Stats().CompactedSlots) / CHUNKS;
        rebuiltPerChunk = static_cast<double>(map.Stats().RebuiltSlots) / CHUNKS;
    }
    std::sort(chunkMs.begin(), chunkMs.end());
    state.counters["chunk_ms_median"] = chunkMs[chunkMs.size() / 2];
    state.counters["chunk_ms_p99"] = chunkMs[chunkMs.size() * 99 / 100];
    state.counters["chunk_ms_worst"] = chunkMs.back();
    state.counters["bytes/chunk"] = bytesPerChunk;
    state.counters["bytes/chunk_all"] = bytesPerChunkAll;
    state.counters["slots/chunk"] = slotsPerChunk;
    state.counters["compacted/chunk"] = compactedPerChunk;
    state.counters["rebuilt/chunk"] = rebuiltPerChunk;
    tally.Report(state);
}

// Flat maps of synthetic socket tile sets, closed at the sides: args are modules, socket kinds
// and the map's side.
void BM_SocketTiles(benchmark::State& state)
{
    const int modules = static_cast<int>(state.range(0));
    const int kinds = static_cast<int>(state.range(1));
    const int side = static_cast<int>(state.range(2));
    Log::SetPrintLevel(LogLevel::Warning);
    auto catalogue = SocketTiles::Make(modules, kinds, 7);
    Tally tally;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        collapseBoundedMap(state, {side, 1, side}, {}, tally, seed, TilingMap::Edges::Closed);
        state.ResumeTiming();
    }
    tally.Report(state);
}

// The original WFC repository's simple-tiled samples at their sizes, read from the checkout that
// EC_WFC_REPOSITORY names (skipped without one): the time of a solved map, a fresh map's
// construction included and its destruction left out, as another solver's driver would time it.
// startup_us is the construction alone (slots, counts, history), ns/collapse the run's time per
// collapse (failed ones and those redone after backtracking included); startup_allocs and
// startup_bytes what the construction allocates and holds, solved_bytes what the solved map holds,
// startup_faults and faults/map the page faults of the construction and of the whole solve.
// The sample set that a benchmark's first argument names, loaded and made the current catalogue,
// with the map it is solved on; none (and the benchmark skipped) without EC_WFC_REPOSITORY. The
// set's own tables stay alive while the maps are made, as they did when each bench loaded its
// set itself: what lies on the heap above a map decides whether its pages go back to the system.
struct LoadedSample
{
    SimpleTiledSet Set;
    std::unique_ptr<ModuleData> Catalogue;
    Vec3i Size;
    TilingMap::Edges Edges;
};

std::optional<LoadedSample> loadSample(benchmark::State& state)
{
    const SimpleTiledSet::Sample& sample = SimpleTiledSet::Samples()[static_cast<size_t>(state.range(0))];
    const char* repository = std::getenv("EC_WFC_REPOSITORY");
    if (!repository)
    {
        state.SkipWithError("EC_WFC_REPOSITORY names no checkout of the original WFC repository");
        return std::nullopt;
    }
    Log::SetPrintLevel(LogLevel::Warning);
    std::optional<LoadedSample> loaded;
    loaded.emplace(
        LoadedSample{SimpleTiledSet::Load(SimpleTiledSet::FileOf(repository, sample), sample.Subset),
                     nullptr,
                     {sample.Size, 1, sample.Size},
                     sample.Periodic ? TilingMap::Edges::Repeat : TilingMap::Edges::Closed});
    loaded->Catalogue = loaded->Set.MakeCatalogue();
    state.SetLabel(fmt::format("{}, {} variants", SimpleTiledSet::LabelOf(sample), loaded->Set.Count()));
    return loaded;
}

void BM_SampleSet(benchmark::State& state)
{
    const std::optional<LoadedSample> loaded = loadSample(state);
    if (!loaded)
        return;
    const auto& catalogue = loaded->Catalogue;
    const Vec3i size = loaded->Size;
    const TilingMap::Edges edges = loaded->Edges;
    using Clock = std::chrono::steady_clock;
    double startupSeconds = 0.0, runSeconds = 0.0;
    int64_t collapses = 0, backtracks = 0, startupAllocations = 0, startupBytes = 0, solvedBytes = 0,
            startupFaults = 0, runFaults = 0;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        const int64_t allocationsBefore = AllocationCounter::Allocations();
        const int64_t bytesBefore = AllocationCounter::LiveBytes();
        const int64_t faultsBefore = minorFaults();
        const auto started = Clock::now();
        auto map = std::make_unique<TilingMap>(size, seed++, catalogue->Modules, edges);
        map->BacktrackByPlace = state.range(1) != 0;
        const auto made = Clock::now();
        startupFaults += minorFaults() - faultsBefore;
        startupAllocations += AllocationCounter::Allocations() - allocationsBefore;
        startupBytes += AllocationCounter::LiveBytes() - bytesBefore;
        map->Collapse({0, 0, 0}, size);
        const auto solved = Clock::now();
        solvedBytes += AllocationCounter::LiveBytes() - bytesBefore;
        runFaults += minorFaults() - faultsBefore;
        const double startup = std::chrono::duration<double>(made - started).count();
        const double run = std::chrono::duration<double>(solved - made).count();
        state.SetIterationTime(startup + run);
        startupSeconds += startup;
        runSeconds += run;
        collapses += map->Stats().Collapses;
        backtracks += map->BacktrackCount();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["startup_us"] = startupSeconds * 1e6 / iterations;
    state.counters["ns/collapse"] = runSeconds * 1e9 / static_cast<double>(std::max<int64_t>(1, collapses));
    state.counters["backtracks/map"] = static_cast<double>(backtracks) / iterations;
    state.counters["startup_allocs"] = static_cast<double>(startupAllocations) / iterations;
    state.counters["startup_bytes"] = static_cast<double>(startupBytes) / iterations;
    state.counters["solved_bytes"] = static_cast<double>(solvedBytes) / iterations;
    state.counters["startup_faults"] = static_cast<double>(startupFaults) / iterations;
    state.counters["faults/map"] = static_cast<double>(runFaults) / iterations;
}

// A fresh map of a sample set at its size, made and destroyed again without solving: the
// construction's own work. glibc gives the pages of a freed map back to the system once more
// than its trim threshold (128 KiB) lies free at the top of the heap, and the next map faults
// them in again (BM_SampleSet's startup_faults); GLIBC_TUNABLES=glibc.malloc.trim_threshold=
// 1000000000 leaves that out, for this program and for another solver's driver alike.
void BM_FreshMap(benchmark::State& state)
{
    const std::optional<LoadedSample> loaded = loadSample(state);
    if (!loaded)
        return;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        auto map =
            std::make_unique<TilingMap>(loaded->Size, seed++, loaded->Catalogue->Modules, loaded->Edges);
        benchmark::DoNotOptimize(map.get());
        state.PauseTiming();
        map.reset();
        state.ResumeTiming();
    }
}

// The cost a collapse carries whatever the rules: two tiles that fit beside anything, so a
// collapse removes one candidate, withdraws one class from each side and propagates nothing. The
// time per collapse of a 64 x 64 map, its construction left out.
void BM_FixedCostPerCollapse(benchmark::State& state)
{
    Log::SetPrintLevel(LogLevel::Warning);
    TestCatalogue::Prototype tile;
    tile.Rotations = {0};
    tile.Name = "A";
    TestCatalogue::Prototype other = tile;
    other.Name = "B";
    auto catalogue = TestCatalogue::Make({tile, other});
    Tally tally;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        collapseBoundedMap(state, {64, 1, 64}, {}, tally, seed, TilingMap::Edges::Closed);
        state.ResumeTiming();
    }
    tally.Report(state);
    state.counters["time/collapse"] = benchmark::Counter(
        static_cast<double>(tally.collapses), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The wrapping 64 x 64 map of the 200-tile set of 8 socket kinds, one solve per seed (the arg):
// its time, collapses (those redone after backtracking included) and backtracks.
void BM_WrappingSocketTiles(benchmark::State& state)
{
    Log::SetPrintLevel(LogLevel::Warning);
    auto catalogue = SocketTiles::Make(200, 8, 7);
    Tally tally;
    uint64_t seed = static_cast<uint64_t>(state.range(0));
    for (auto _ : state)
    {
        collapseBoundedMap(state, {64, 1, 64}, {}, tally, seed, TilingMap::Edges::Repeat,
                           state.range(1) != 0);
        state.ResumeTiming();
    }
    tally.Report(state);
    state.counters["collapses"] = static_cast<double>(tally.collapses);
}

// An endless map of a contradiction-prone random catalogue (40 modules, 5 side connectors; the
// first arg is its seed and the map's, the second 0 backtracks in one series, 1 by place): how
// often the run backtracks, how much each backtrack takes back (collapses undone, removal entries
// restored), what one backtrack costs with the collapses that make its work again, and whether
// the 16 chunks were made (solved 1) or the run gave up (0).
void BM_Backtracking(benchmark::State& state)
{
    const auto seed = static_cast<uint64_t>(state.range(0));
    Log::SetPrintLevel(LogLevel::Warning);
    auto catalogue = TestCatalogue::Random(40, seed, 5);
    AbstractMap::Statistics total;
    int64_t solved = 0;
    for (auto _ : state)
    {
        InfiniteMap map(3, seed);
        map.BacktrackByPlace = state.range(1) != 0;
        ChunkSpiral spiral;
        try
        {
            for (int i = 0; i < 16; i++, spiral.Next())
                map.CollapseChunk(spiral.Current(), 4);
            solved++;
        }
        catch (const SolverError&)
        {
        }
        total.Restarts += map.Stats().Restarts;
        total.Backtracks += map.Stats().Backtracks;
        total.UndoneCollapses += map.Stats().UndoneCollapses;
        total.RestoredRemovals += map.Stats().RestoredRemovals;
        total.Collapses += map.Stats().Collapses;
    }
    const double backtracks = static_cast<double>(std::max<int64_t>(1, total.Backtracks));
    state.counters["backtracks"] =
        static_cast<double>(total.Backtracks) / static_cast<double>(state.iterations());
    state.counters["undone/backtrack"] = static_cast<double>(total.UndoneCollapses) / backtracks;
    state.counters["restored/backtrack"] = static_cast<double>(total.RestoredRemovals) / backtracks;
    state.counters["collapses/backtrack"] = static_cast<double>(total.Collapses) / backtracks;
    state.counters["time/backtrack"] =
        benchmark::Counter(backtracks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["restarts"] =
        static_cast<double>(total.Restarts) / static_cast<double>(state.iterations());
    state.counters["solved"] = static_cast<double>(solved) / static_cast<double>(state.iterations());
}

// Removing half the candidates of a slot and putting them back: every neighbour-array entry of a
// removed module is one count decrement and later one increment. The updates are counted here
// from the catalogue, so the shipped loop carries no counter.
void BM_SupportCountUpdate(benchmark::State& state)
{
    const auto kind = static_cast<CatalogueKind>(state.range(0));
    state.SetLabel(nameOf(kind));
    auto catalogue = loadCatalogue(kind);
    TilingMap map({3, 3, 3}, 1);
    Slot* slot = map.GetSlot({1, 1, 1});
    ModuleSet half = ModuleSet::Of(catalogue->Modules);
    int64_t updatesPerRound = 0;
    for (const Module& module : catalogue->Modules)
        if (module.Index % 2 == 0)
        {
            half.Add(module);
            for (int d = 0; d < 6; d++)
                updatesPerRound += 2 * static_cast<int64_t>(module.PossibleNeighborsArray[d].size());
        }
    ModuleSet removed = half;
    const int64_t allocationsBefore = AllocationCounter::Allocations();
    for (auto _ : state)
    {
        removed.Assign(half);
        slot->RemoveModules(removed, false);
        map.RemovalQueue().Clear();
        slot->AddModules(removed);
        benchmark::DoNotOptimize(slot);
    }
    state.counters["ns_per_count_update"] =
        benchmark::Counter(static_cast<double>(updatesPerRound) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["updates_per_round"] = static_cast<double>(updatesPerRound);
    state.counters["allocs/round"] =
        static_cast<double>(AllocationCounter::Allocations() - allocationsBefore) /
        static_cast<double>(state.iterations());
}

// A bare decrement loop over the same layout (neighbour index lists of half the modules, six
// count rows), the floor for the update above.
void BM_BareDecrementLoop(benchmark::State& state)
{
    const auto kind = static_cast<CatalogueKind>(state.range(0));
    state.SetLabel(nameOf(kind));
    auto catalogue = loadCatalogue(kind);
    const size_t n = catalogue->Modules.size();
    std::vector<int16_t> rows(6 * n, 1000);
    int64_t updatesPerRound = 0;
    for (auto _ : state)
    {
        updatesPerRound = 0;
        for (int d = 0; d < 6; d++)
        {
            int16_t* row = rows.data() + d * n;
            for (const Module& module : catalogue->Modules)
                if (module.Index % 2 == 0)
                {
                    for (uint16_t k : module.PossibleNeighborIndices[d])
                        row[k]--;
                    updatesPerRound += static_cast<int64_t>(module.PossibleNeighborIndices[d].size());
                }
            for (const Module& module : catalogue->Modules)
                if (module.Index % 2 == 0)
                    for (uint16_t k : module.PossibleNeighborIndices[d])
                        row[k]++;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["ns_per_count_update"] = benchmark::Counter(
        2.0 * static_cast<double>(updatesPerRound) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_TilingMapWhole)->Arg(RANDOM_256)->Arg(SHIPPED)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CostPerSlot)
    ->ArgsProduct({{RANDOM_256, SHIPPED}, {8, 16, 32, 48, 64}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_InfiniteMapChunks)->Arg(RANDOM_256)->Arg(SHIPPED)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SocketTiles)
    ->Args({256, 4, 64})
    ->Args({400, 6, 64})
    ->Args({200, 8, 64})
    ->Args({256, 4, 128})
    ->Args({256, 4, 256})
    ->Args({200, 8, 256})
    ->Args({30, 3, 64})
    ->Args({12, 2, 64})
    ->Unit(benchmark::kMillisecond);
// The second argument: 0 backtracks in one series per run (the game's), 1 by place of failure.
BENCHMARK(BM_SampleSet)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(SimpleTiledSet::Samples().size()) - 1, 1),
                   {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
BENCHMARK(BM_FreshMap)
    ->DenseRange(0, static_cast<int>(SimpleTiledSet::Samples().size()) - 1, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixedCostPerCollapse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrappingSocketTiles)
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_Backtracking)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 12, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SupportCountUpdate)->Arg(RANDOM_256)->Arg(SHIPPED)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDecrementLoop)->Arg(RANDOM_256)->Arg(SHIPPED)->Unit(benchmark::kMicrosecond);
