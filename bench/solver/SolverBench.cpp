// Solver benchmarks: whole bounded maps, endless-map chunks in a spiral, and the cost of one
// support-count update in the removal loop.

#include "CatalogueFixtures.h"
#include "TestCatalogue.h"
#include "catalogue/Module.h"
#include "catalogue/ModuleData.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "solver/TilingMap.h"
#include "world/ChunkSpiral.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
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
    return TestCatalogue::CityConstraints();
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

void BM_TilingMapWhole(benchmark::State& state)
{
    const auto kind = static_cast<CatalogueKind>(state.range(0));
    state.SetLabel(nameOf(kind));
    Log::SetPrintLevel(LogLevel::Warning);
    auto catalogue = loadCatalogue(kind);
    const auto constraints = constraintsFor(kind);
    int64_t slots = 0, backtracks = 0;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        TilingMap map({16, 6, 16}, seed++);
        map.ApplyBoundaryConstraints(constraints);
        map.Collapse({0, 0, 0}, map.Size);
        slots += 16 * 6 * 16;
        backtracks += map.BacktrackCount();
    }
    state.counters["slots/s"] = benchmark::Counter(static_cast<double>(slots), benchmark::Counter::kIsRate);
    state.counters["backtracks"] = benchmark::Counter(static_cast<double>(backtracks) / state.iterations());
}

void BM_InfiniteMapChunks(benchmark::State& state)
{
    const auto kind = static_cast<CatalogueKind>(state.range(0));
    state.SetLabel(nameOf(kind));
    Log::SetPrintLevel(LogLevel::Warning);
    auto catalogue = loadCatalogue(kind);
    const auto constraints = constraintsFor(kind);
    constexpr int CHUNKS = 100, SIZE = 4, HEIGHT = 6;
    std::vector<double> chunkMs;
    int64_t backtracks = 0, slots = 0;
    uint64_t seed = 1;
    for (auto _ : state)
    {
        InfiniteMap map(HEIGHT, seed++);
        map.ApplyBoundaryConstraints(constraints);
        ChunkSpiral spiral;
        for (int i = 0; i < CHUNKS; i++, spiral.Next())
        {
            const auto started = std::chrono::steady_clock::now();
            map.CollapseChunk(spiral.Current(), SIZE);
            chunkMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                    .count());
        }
        backtracks += map.BacktrackCount();
        slots += CHUNKS * SIZE * HEIGHT * SIZE;
    }
    std::sort(chunkMs.begin(), chunkMs.end());
    state.counters["chunk_ms_median"] = chunkMs[chunkMs.size() / 2];
    state.counters["chunk_ms_worst"] = chunkMs.back();
    state.counters["slots/s"] = benchmark::Counter(static_cast<double>(slots), benchmark::Counter::kIsRate);
    state.counters["backtracks"] = benchmark::Counter(static_cast<double>(backtracks) / state.iterations());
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
    ModuleSet half;
    int64_t updatesPerRound = 0;
    for (const Module& module : catalogue->Modules)
        if (module.Index % 2 == 0)
        {
            half.Add(module);
            for (int d = 0; d < 6; d++)
                updatesPerRound += 2 * static_cast<int64_t>(module.PossibleNeighborsArray[d].size());
        }
    for (auto _ : state)
    {
        ModuleSet removed = half;
        slot->RemoveModules(removed, false);
        map.RemovalQueue().Clear();
        slot->AddModules(removed);
        benchmark::DoNotOptimize(slot);
    }
    state.counters["ns_per_count_update"] =
        benchmark::Counter(static_cast<double>(updatesPerRound) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["updates_per_round"] = static_cast<double>(updatesPerRound);
}
} // namespace

BENCHMARK(BM_TilingMapWhole)->Arg(RANDOM_256)->Arg(SHIPPED)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfiniteMapChunks)->Arg(RANDOM_256)->Arg(SHIPPED)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SupportCountUpdate)->Arg(RANDOM_256)->Arg(SHIPPED)->Unit(benchmark::kMicrosecond);
