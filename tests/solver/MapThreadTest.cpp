/*
 * Checks that the solver's map gives the same city on another thread, shares its data through one
 * lock, and can be stopped and resumed. The helpers reduce a map to slot positions and modules, so
 * that two cities, or one map before and after a stop, can be compared. A stop request stays set
 * until it is cleared; a run that meets it throws CollapseStoppedException after taking back its
 * work. The stop tests therefore take a snapshot, catch the exception, compare, clear the request
 * and run the chunk again.
 */
#include "SolverInvariants.h"
#include "TestCatalogue.h"
#include "TownCatalogue.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/CollapseStoppedException.h"
#include "solver/InfiniteMap.h"
#include "solver/SolverError.h"
#include "world/ChunkSpiral.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// The modules of every slot the map has made so far (null for an open slot).
std::map<std::tuple<int, int, int>, const Module*> snapshot(InfiniteMap& map)
{
    std::map<std::tuple<int, int, int>, const Module*> slots;
    for (Slot* slot : map.GetAllSlots())
        slots[{slot->Position.x, slot->Position.y, slot->Position.z}] = slot->Module;
    return slots;
}

// The first slot whose state differs from `before`; slots made since must be open.
std::string differences(const std::map<std::tuple<int, int, int>, const Module*>& before, InfiniteMap& map)
{
    for (Slot* slot : map.GetAllSlots())
    {
        // A slot missing from `before` was made after the snapshot. Its expected module is null,
        // so it passes only while it is open.
        auto found = before.find({slot->Position.x, slot->Position.y, slot->Position.z});
        const Module* expected = found == before.end() ? nullptr : found->second;
        if (slot->Module != expected)
            return slot->Position.ToString() + " holds " + (slot->Module ? slot->Module->Name : "nothing") +
                   " instead of " + (expected ? expected->Name : "nothing");
    }
    return {};
}

std::string cityText(InfiniteMap& map, int height)
{
    // Positions are not written; the fixed loop order gives each entry its place, so two texts
    // compare slot by slot. With height 5 that is 20 * 5 * 20 = 2000 entries. An open slot and a
    // null one both read as "-;".
    std::string text;
    for (int x = -8; x < 12; x++)
        for (int y = 0; y < height; y++)
            for (int z = -8; z < 12; z++)
                if (Slot* slot = map.GetSlot({x, y, z}); slot && slot->Module)
                    text += slot->Module->Name + ";";
                else
                    text += "-;";
    return text;
}

TEST(MapThreads, SameSeedSameCityOnEitherThread)
{
    LogCapture quiet;
    auto catalogue = TestCatalogue::Random(48, 42, 4);
    auto layout = [&](uint64_t seed)
    {
        // The map, the spiral and the random seed belong to one call, so the two threads share
        // only the catalogue.
        InfiniteMap map(5, seed, catalogue->Modules);
        ChunkSpiral spiral;
        for (int i = 0; i < 16; i++, spiral.Next())
            map.CollapseChunk(spiral.Current(), 4);
        return cityText(map, 5);
    };
    const std::string here = layout(1234);
    std::string there;
    std::thread generator([&] { there = layout(1234); });
    // The join must come before `there` is read: it ends the other thread's writing and makes the
    // text visible here.
    generator.join();
    EXPECT_EQ(there, here);
    // A different seed must give another city, otherwise the equality above would also hold for a
    // map that ignores its seed.
    EXPECT_NE(layout(4321), here);
}

TEST(MapThreads, AMapKeepsTheCatalogueItWasBuiltWith)
{
    auto town = MakeTownCatalogue();
    InfiniteMap map(5, 1, town->Modules);
    const BoundaryConstraint ground{.RelativeY = 0,
                                    .Direction = BoundaryConstraint::ConstraintDirection::Down,
                                    .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
                                    .Connector = 3};
    map.ApplyBoundaryConstraints({&ground, 1});
    // Another catalogue becomes current while the map runs, then goes away altogether.
    auto other = TestCatalogue::Random(20, 5, 3);
    // One chunk runs while the other catalogue is current and one after it is destroyed, so a
    // lookup through the current catalogue would show up in either the modules or the candidates.
    map.CollapseChunk({0, 0, 0}, 4);
    other.reset();
    map.CollapseChunk({1, 0, 0}, 4);
    for (Slot* slot : map.GetAllSlots())
    {
        if (slot->Module)
        {
            // Compares addresses, not names or indices: the module must be one of the five
            // elements of the town's own array.
            ASSERT_TRUE(slot->Module >= town->Modules.data() && slot->Module < town->Modules.data() + 5);
        }
        // Forgotten slots are checked by their module alone; their candidates are not looked at.
        if (!slot->Forgotten())
        {
            for (const Module& candidate : slot->Modules())
                ASSERT_EQ(&candidate, &town->Modules[candidate.Index]);
        }
    }
    EXPECT_EQ(SolverInvariants::CheckAll(map, &map), "");
}

// The generator's loop and the main thread's building step, as the world runs them: the
// generator holds the map lock for one chunk at a time; the builder takes it every few
// milliseconds, empties the build queue and reads the slots and their neighbours; at the end the
// builder asks the generator to stop without taking the lock.
TEST(MapThreads, GeneratorAndBuilderMeetOnlyAtTheMapLock)
{
    LogCapture quiet;
    auto catalogue = TestCatalogue::Random(48, 42, 4);
    InfiniteMap map(5, 3, catalogue->Modules);
    // Guards the map, its slots and the build queue. The two atomics stand outside it because the
    // main thread polls `generated` without the lock.
    std::mutex mapLock;
    std::atomic<int> generated{0};
    std::atomic<bool> stopped{false};
    std::thread generator(
        [&]
        {
            ChunkSpiral spiral;
            try
            {
                // The flag is read here without the lock. A stop that falls between two chunks
                // ends the loop quietly and leaves `stopped` false.
                for (int i = 0; i < 400 && !map.StopRequested(); i++, spiral.Next())
                {
                    {
                        // The inner block releases the lock before the sleep, which gives the
                        // builder its turn between chunks.
                        std::lock_guard guard(mapLock);
                        map.CollapseChunk(spiral.Current(), 4);
                    }
                    generated++;
                    std::this_thread::sleep_for(1ms);
                }
            }
            catch (const CollapseStoppedException& stop)
            {
                // Reached when the stop arrives during a chunk; the lock guard has already been
                // released by the unwinding.
                stopped = stop.Undone;
            }
        });
    int built = 0, openNeighbours = 0;
    while (generated < 20)
    {
        {
            std::lock_guard guard(mapLock);
            auto& queue = map.BuildQueue();
            while (!queue.empty())
            {
                Slot* slot = queue.front();
                queue.pop_front();
                // Being queued does not prove that a slot is still collapsed, and Module is read
                // just below, so open slots are passed over.
                if (!slot->Collapsed())
                    continue;
                built += !slot->Module->Name.empty();
                for (int d = 0; d < 6; d++)
                    if (Slot* neighbour = slot->GetNeighbor(d); neighbour && !neighbour->Collapsed())
                        openNeighbours++;
            }
        }
        std::this_thread::sleep_for(3ms);
    }
    // Asked without the lock, so a long chunk can be interrupted instead of waited for. After the
    // join no other thread uses the map, and the checks below need no lock.
    map.RequestStop();
    generator.join();
    EXPECT_GT(built, 0);
    EXPECT_GT(openNeighbours, 0) << "the builder saw the edge of the generated city";
    EXPECT_LT(generated.load(), 400) << "the stop request was not honoured";
    if (stopped)
    {
        EXPECT_EQ(SolverInvariants::CheckAll(map, &map), "");
    }
}

TEST(CollapseStop, AStopBeforeTheRunChangesNothingAndClearingItLetsRunsGoOn)
{
    auto catalogue = MakeTownCatalogue();
    InfiniteMap map(4, 1);
    map.CollapseChunk({0, 0, 0}, 4);
    const auto before = snapshot(map);
    const int depth = map.History().TotalCount();
    map.RequestStop();
    try
    {
        map.CollapseChunk({1, 0, 0}, 4);
        FAIL() << "the run went on";
    }
    catch (const CollapseStoppedException& stop)
    {
        EXPECT_TRUE(stop.Undone);
        // The run stopped before its first step, so no earlier collapse was taken back and had to
        // be made again.
        EXPECT_EQ(stop.Redone, 0);
    }
    EXPECT_EQ(differences(before, map), "");
    EXPECT_EQ(map.History().TotalCount(), depth);
    EXPECT_EQ(map.WorkAreaSize(), 0u);
    // Without this the next run would stop at once, as the request outlives the exception.
    map.ClearStopRequest();
    map.CollapseChunk({1, 0, 0}, 4);
    // Chunk 1 covers x from 4 to 7 and z from 0 to 3, so this is its far top corner.
    EXPECT_TRUE(map.GetSlot({7, 3, 3})->Collapsed());
    EXPECT_EQ(SolverInvariants::CheckAll(map, &map), "");
}

// Stops requested in the middle of runs that backtrack, some after backtracking has reached back
// into chunks generated before: every stop leaves the map exactly as before its run.
class CollapseStopRules : public testing::TestWithParam<bool>
{
};

TEST_P(CollapseStopRules, AStopInTheMiddleLeavesTheMapAsBeforeTheRun)
{
    const bool byPlace = GetParam();
    LogCapture quiet;
    int stops = 0, redone = 0;
    for (uint64_t seed : {1, 2, 4, 5})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto catalogue = TestCatalogue::Random(40, seed, 5);
        InfiniteMap map(3, seed);
        map.BacktrackByPlace = byPlace;
        int backtracks = 0, stopAt = 0;
        map.OnBacktrack = [&](int, int, Vec3i)
        {
            // Equality makes the request once in a run. The count is raised before the comparison,
            // so a stopAt of 0 never matches.
            if (++backtracks == stopAt)
                map.RequestStop();
        };
        ChunkSpiral spiral;
        try
        {
            for (int i = 0; i < 16; i++, spiral.Next())
            {
                const auto before = snapshot(map);
                const int depth = map.History().TotalCount();
                // Backtracks are counted afresh for each chunk. stopAt cycles through 1, 2, 3, 4
                // in one series, and through 1, 5, 9, 13 by place.
                backtracks = 0;
                // By place a series starts with single steps: stop further into it, where it
                // reaches back into earlier chunks.
                stopAt = 1 + i % 4 * (byPlace ? 4 : 1);
                try
                {
                    map.CollapseChunk(spiral.Current(), 4);
                }
                catch (const CollapseStoppedException& stop)
                {
                    stops++;
                    redone += stop.Redone;
                    ASSERT_TRUE(stop.Undone);
                    ASSERT_EQ(differences(before, map), "");
                    ASSERT_EQ(map.History().TotalCount(), depth);
                    ASSERT_EQ(SolverInvariants::CheckAll(map, &map), "");
                    map.ClearStopRequest();
                    // The repeated run must be free to backtrack as often as it needs, so the
                    // trigger is switched off before it.
                    stopAt = 0;
                    map.CollapseChunk(spiral.Current(), 4);
                }
                // A run may finish without noticing a request made at its last backtrack; left
                // standing, it would stop the next chunk.
                map.ClearStopRequest();
            }
        }
        catch (const SolverError&)
        {
            continue; // a catalogue this hard may have no city; the stops before still count
        }
        EXPECT_EQ(SolverInvariants::CheckAll(map, &map), "");
    }
    // Without enough stops the assertions in the catch block would hardly run and the test would
    // pass while proving little.
    EXPECT_GE(stops, 10) << "the fixtures no longer backtrack";
    EXPECT_GT(redone, 0) << "no stop came after backtracking reached into an earlier chunk";
}

INSTANTIATE_TEST_SUITE_P(Rules, CollapseStopRules, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByPlace" : "InOneSeries"; });
} // namespace
