#include "SolverInvariants.h"
#include "TestCatalogue.h"
#include "TownCatalogue.h"
#include "engine/core/Log.h"
#include "solver/BacktrackPlaces.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "solver/SolverError.h"
#include "solver/TilingMap.h"
#include "world/ChunkSpiral.h"

#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The chunk walk of the streaming generator: chunks of 4 x height x 4 in a square spiral from
// the origin, the range limit moved to each chunk before it is collapsed.
void generateSpiral(InfiniteMap& map, int chunks)
{
    ChunkSpiral spiral;
    for (int i = 0; i < chunks; i++, spiral.Next())
        map.CollapseChunk(spiral.Current(), 4);
}

// The backtracking steps a map reports through its hooks: depth, amount and failed position, and
// whether the step restarted the neighbourhood instead (its amount then 0).
struct BacktrackRecord
{
    struct Step
    {
        int depth;
        int amount;
        Vec3i position;
        bool restart = false;
    };
    std::vector<Step> steps;
    size_t Backtracks() const
    {
        return static_cast<size_t>(
            std::count_if(steps.begin(), steps.end(), [](const Step& s) { return !s.restart; }));
    }
    void Attach(AbstractMap& map)
    {
        map.OnBacktrack = [this](int depth, int amount, Vec3i position)
        {
            steps.push_back({depth, amount, position});
        };
        map.OnRestart = [this](int depth, Vec3i position, int, int)
        {
            steps.push_back({depth, 0, position, true});
        };
    }
};

// Checks the reported backtracking steps against the run's rule. In one series (the default):
// the first failure at a new depth undoes 2, each further failure before the generation gets
// deeper undoes 4 more, and an emptied history resets the barrier. By place: a failure belongs to
// the first place whose first failure lies within BacktrackPlaces::REACH along every axis (a new
// place otherwise); the first failure of a place, one deeper than its barrier, or one at the
// barrier right after a single step takes back 1 (2 where no collapse lies below); every further
// one 4 more than before (6, 10, ...); a step that would take back more than
// AbstractMap::RESTART_AMOUNT, or (beyond a single one) all the history holds, restarts the
// neighbourhood instead, which ends every place's series; an emptied history forgets every place.
void expectSeriesRule(const BacktrackRecord& record, int& checked)
{
    int barrier = 0, amount = 0;
    for (const BacktrackRecord::Step& step : record.steps)
    {
        int expected = step.depth > barrier ? 2 : amount + 4;
        if (step.depth > barrier)
            barrier = step.depth;
        ASSERT_EQ(step.amount, expected) << "at depth " << step.depth;
        amount = expected;
        if (step.depth - amount <= 0)
            barrier = 0;
        checked++;
    }
}

void expectBacktrackingRule(const BacktrackRecord& record, int& checked, bool byPlace)
{
    if (!byPlace)
        return expectSeriesRule(record, checked);
    struct Place
    {
        Vec3i origin;
        int barrier;
        int amount;
    };
    std::vector<Place> places;
    for (const BacktrackRecord::Step& step : record.steps)
    {
        Place* place = nullptr;
        for (Place& p : places)
        {
            const Vec3i d = step.position - p.origin;
            if (std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)}) <= BacktrackPlaces::REACH)
            {
                place = &p;
                break;
            }
        }
        ASSERT_TRUE(place || places.size() < BacktrackPlaces::CAPACITY)
            << "a fixture too large for this check";
        if (!place)
            place = &places.emplace_back(Place{step.position, 0, 0});
        const bool fresh = place->amount == 0 || step.depth > place->barrier ||
                           (step.depth == place->barrier && place->amount == 1);
        // One run from an empty history: below depth 2 there is no collapse to rule a module out
        // in, and the first step takes back 2.
        const int expected = fresh ? (step.depth >= 2 ? 1 : 2) : std::max(place->amount, 2) + 4;
        const bool restart =
            expected > AbstractMap::RESTART_AMOUNT || (expected > 1 && expected >= step.depth);
        ASSERT_EQ(step.restart, restart) << "at depth " << step.depth << ", " << step.position.ToString();
        checked++;
        if (restart)
        {
            for (Place& p : places)
                p.barrier = p.amount = 0;
            continue;
        }
        ASSERT_EQ(step.amount, expected) << "at depth " << step.depth << ", " << step.position.ToString();
        if (fresh)
            place->barrier = step.depth;
        place->amount = expected;
        if (step.depth - step.amount <= 0)
            places.clear();
    }
}

struct RandomCase
{
    int modules;
    int kinds;
};

class RandomCatalogueRuns : public testing::TestWithParam<RandomCase>
{
};

TEST_P(RandomCatalogueRuns, BoundedAndEndlessMapsStaySound)
{
    const RandomCase c = GetParam();
    int backtrackMessages = 0;
    for (uint64_t seed = 1; seed <= 6; seed++)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto catalogue = TestCatalogue::Random(c.modules, seed * 7919 + c.modules, c.kinds);
        ASSERT_EQ(catalogue->Modules.size(), static_cast<size_t>(c.modules));
        {
            LogCapture quiet;
            TilingMap map({6, 3, 5}, seed);
            BacktrackRecord record;
            record.Attach(map);
            map.Collapse({0, 0, 0}, map.Size);
            for (Slot* slot : map.GetAllSlots())
                ASSERT_TRUE(slot->Collapsed());
            EXPECT_EQ(SolverInvariants::CheckAll(map), "");
            expectBacktrackingRule(record, backtrackMessages, false);
        }
        {
            LogCapture log;
            InfiniteMap map(4, seed);
            const BoundaryConstraint top{.RelativeY = -1,
                                         .Direction = BoundaryConstraint::ConstraintDirection::Up,
                                         .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
                                         .Connector = 0};
            map.ApplyBoundaryConstraints({&top, 1});
            generateSpiral(map, 9);
            EXPECT_EQ(SolverInvariants::CheckAll(map, &map), "");
            // Propagation opens slots around the chunks; the ones generated are all collapsed.
            for (int x = -4; x < 8; x++)
                for (int z = -4; z < 8; z++)
                    for (int y = 0; y < 4; y++)
                        ASSERT_TRUE(map.GetSlot({x, y, z})->Collapsed()) << Vec3i(x, y, z).ToString();
        }
    }
    RecordProperty("backtracks", backtrackMessages);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RandomCatalogueRuns,
                         testing::Values(RandomCase{1, 2}, RandomCase{2, 2}, RandomCase{7, 3},
                                         RandomCase{63, 4}, RandomCase{64, 4}, RandomCase{65, 4},
                                         RandomCase{128, 6}, RandomCase{129, 5}, RandomCase{400, 8}),
                         [](const auto& info) { return "N" + std::to_string(info.param.modules); });

class BacktrackingRules : public testing::TestWithParam<bool>
{
};

TEST_P(BacktrackingRules, FollowTheirRuleOnHardCatalogues)
{
    // Many connector kinds on few faces: failures are common, so the rule is really exercised.
    const bool byPlace = GetParam();
    int checked = 0;
    for (uint64_t seed = 1; seed <= 12 && checked < 50; seed++)
    {
        auto catalogue = TestCatalogue::Random(40, seed, 10);
        LogCapture log;
        TilingMap map({7, 4, 7}, seed);
        map.BacktrackByPlace = byPlace;
        BacktrackRecord record;
        record.Attach(map);
        try
        {
            map.Collapse({0, 0, 0}, map.Size);
            EXPECT_EQ(SolverInvariants::CheckAll(map), "");
        }
        catch (const SolverError&)
        {
            // A repeating map may have no solution for such a catalogue; the steps still count.
        }
        expectBacktrackingRule(record, checked, byPlace);
        EXPECT_EQ(map.BacktrackCount(), static_cast<int64_t>(record.Backtracks()));
        EXPECT_EQ(map.Stats().Restarts, static_cast<int64_t>(record.steps.size() - record.Backtracks()));
        // The log still tells a reader what happened, one line per failure.
        ASSERT_EQ(log.Messages(LogLevel::Debug).size(), record.steps.size());
        if (!record.steps.empty() && !record.steps[0].restart)
        {
            EXPECT_EQ(
                log.Messages(LogLevel::Debug).front(),
                fmt::format("{} Backtracking {} steps...", record.steps[0].depth, record.steps[0].amount));
        }
    }
    EXPECT_GE(checked, 50) << "the fixtures no longer make the solver backtrack";
}

INSTANTIATE_TEST_SUITE_P(Rules, BacktrackingRules, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByPlace" : "InOneSeries"; });

// By place, after a failure the slot that ran out of candidates is collapsed before any other, and a
// module ruled out of a slot is ruled out only while the collapse below stands: taking the whole
// history back leaves every slot as it was made, or as the last restart of a neighbourhood left it
// (what the history held then was kept for good).
TEST(CollapseRun, AfterAFailureTheFailedSlotGoesFirstAndRuledOutModulesComeBackWithTheCollapseBelow)
{
    int followed = 0;
    int64_t ruledOut = 0;
    for (uint64_t seed = 1; seed <= 8; seed++)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto catalogue = TestCatalogue::Random(40, seed, 10);
        LogCapture quiet;
        TilingMap map({7, 4, 7}, seed);
        map.BacktrackByPlace = true;
        // Where each failure was, and how many collapses had reached the build queue by then.
        std::vector<std::pair<Vec3i, size_t>> failures;
        map.OnBacktrack = [&](int, int, Vec3i position)
        {
            failures.emplace_back(position, map.BuildQueue().size());
        };
        // Each slot's module, or its candidates while open, right after the last restart.
        std::vector<std::pair<const Module*, std::vector<int>>> restarted;
        map.OnRestart = [&](int, Vec3i position, int, int)
        {
            failures.emplace_back(position, map.BuildQueue().size());
            restarted.clear();
            for (Slot* slot : map.GetAllSlots())
            {
                std::vector<int> candidates;
                if (!slot->Collapsed())
                    for (const Module& m : slot->Modules())
                        candidates.push_back(m.Index);
                restarted.emplace_back(slot->Module, std::move(candidates));
            }
        };
        try
        {
            map.Collapse({0, 0, 0}, map.Size);
        }
        catch (const SolverError&)
        {
            continue; // no solution reached; the next seed has one
        }
        std::vector<Vec3i> collapsed;
        for (; !map.BuildQueue().empty(); map.BuildQueue().pop_front())
            collapsed.push_back(map.BuildQueue().front()->Position);
        for (size_t i = 0; i < failures.size(); i++)
        {
            const size_t next = failures[i].second;
            // A failure of the ruling out itself, or one before anything collapsed again, has
            // no collapse of its own to look at.
            if (i + 1 < failures.size() && failures[i + 1].second == next)
                continue;
            ASSERT_LT(next, collapsed.size());
            EXPECT_EQ(collapsed[next], failures[i].first) << "failure " << i;
            followed++;
        }
        ruledOut += map.Stats().RuledOut;
        map.Undo(map.History().Count());
        size_t i = 0;
        for (Slot* slot : map.GetAllSlots())
        {
            if (restarted.empty())
            {
                ASSERT_FALSE(slot->Collapsed());
                ASSERT_EQ(slot->Modules().Count(), static_cast<int>(catalogue->Modules.size()))
                    << slot->Position.ToString();
                continue;
            }
            const auto& [module, candidates] = restarted[i++];
            ASSERT_EQ(slot->Module, module) << slot->Position.ToString();
            if (module)
                continue;
            std::vector<int> now;
            for (const Module& m : slot->Modules())
                now.push_back(m.Index);
            ASSERT_EQ(now, candidates) << slot->Position.ToString();
        }
        EXPECT_EQ(SolverInvariants::CheckAll(map), "");
    }
    EXPECT_GE(followed, 20) << "the fixtures no longer make the solver backtrack";
    EXPECT_GT(ruledOut, 0) << "no module was ruled out";
}

// By place, a place that keeps failing restarts its neighbourhood: right after, the history is
// empty, every slot within the reach of the failure is open again (whenever it was collapsed), the
// map's counts are sound, and the run still ends with a sound map or a clear error. Closed sides,
// so that reach is plain distance.
TEST(CollapseRun, ARestartByPlaceOpensEverySlotWithinItsReach)
{
    int restarts = 0, solved = 0;
    for (uint64_t seed = 1; seed <= 6; seed++)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto catalogue = TestCatalogue::Random(40, seed, 10);
        LogCapture quiet;
        TilingMap map({9, 3, 9}, seed, catalogue->Modules, TilingMap::Edges::Closed);
        map.BacktrackByPlace = true;
        int64_t reopenedSeen = 0;
        map.OnRestart = [&](int depth, Vec3i position, int reach, int reopened)
        {
            restarts++;
            reopenedSeen += reopened;
            EXPECT_GT(depth, 0);
            EXPECT_EQ(map.History().Count(), 0);
            for (Slot* slot : map.GetAllSlots())
            {
                const Vec3i d = slot->Position - position;
                if (std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)}) <= reach)
                {
                    ASSERT_FALSE(slot->Collapsed()) << slot->Position.ToString() << " within " << reach;
                }
            }
            ASSERT_EQ(SolverInvariants::CheckSupportCounts(map), "");
        };
        try
        {
            map.Collapse({0, 0, 0}, map.Size);
            solved++;
            EXPECT_EQ(SolverInvariants::CheckAll(map), "");
        }
        catch (const SolverError& error)
        {
            EXPECT_NE(std::string(error.what()).find("found no solution"), std::string::npos) << error.what();
        }
        EXPECT_EQ(map.Stats().ReopenedSlots, reopenedSeen);
    }
    EXPECT_GT(restarts, 0) << "the fixtures no longer restart";
    EXPECT_GT(solved, 0);
}

// A map larger than the history: the causes of late contradictions were collapsed so long ago that
// the history has forgotten them and no undo reaches them; by place the run restarts their
// neighbourhood, forgotten slots included, and finishes with a sound map.
TEST(CollapseRun, ByPlaceAMapLargerThanTheHistorySolves)
{
    int restarted = 0;
    for (uint64_t seed = 1; seed <= 3; seed++)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto catalogue = TestCatalogue::Random(40, seed, 6);
        LogCapture quiet;
        TilingMap map({64, 1, 64}, seed, catalogue->Modules, TilingMap::Edges::Closed);
        map.BacktrackByPlace = true;
        ASSERT_NO_THROW(map.Collapse({0, 0, 0}, map.Size));
        EXPECT_EQ(SolverInvariants::CheckAll(map), "");
        EXPECT_GT(map.Stats().Collapses, AbstractMap::HISTORY_SIZE);
        restarted += map.Stats().Restarts > 0;
    }
    EXPECT_GT(restarted, 0) << "the fixtures no longer restart";
}

TEST(CollapseRun, SameSeedSameCity)
{
    LogCapture quiet;
    auto layout = [](uint64_t seed)
    {
        auto catalogue = TestCatalogue::Random(48, 42, 4);
        InfiniteMap map(5, seed);
        generateSpiral(map, 9);
        std::string text;
        for (int x = -4; x < 8; x++)
            for (int y = 0; y < 5; y++)
                for (int z = -4; z < 8; z++)
                    text += map.GetSlot({x, y, z})->Module->Name + ";";
        return text;
    };
    const std::string first = layout(1234);
    EXPECT_EQ(layout(1234), first);
    EXPECT_NE(layout(4321), first);
}

TEST(CollapseRun, LongEndlessRunsForgetOldSlotsAndStaySound)
{
    LogCapture quiet;
    auto catalogue = TestCatalogue::Random(120, 77, 6);
    InfiniteMap map(6, 5);
    generateSpiral(map, 49); // 49 x 96 collapses: well past the history size
    EXPECT_EQ(map.History().Count(), AbstractMap::HISTORY_SIZE);
    int forgotten = 0;
    for (Slot* slot : map.GetAllSlots())
        forgotten += slot->Forgotten();
    EXPECT_GT(forgotten, 0);
    EXPECT_EQ(SolverInvariants::CheckAll(map, &map), "");
}

TEST(CollapseRun, TownStacksInOrder)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({4, 5, 4}, 11);
    const BoundaryConstraint constraints[] = {
        {.RelativeY = -1,
         .Direction = BoundaryConstraint::ConstraintDirection::Up,
         .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
         .Connector = 0},
        {.Direction = BoundaryConstraint::ConstraintDirection::Down,
         .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
         .Connector = 3},
    };
    map.ApplyBoundaryConstraints(constraints);
    map.Collapse({0, 0, 0}, map.Size);
    EXPECT_EQ(SolverInvariants::CheckAll(map), "");
    for (int x = 0; x < 4; x++)
        for (int z = 0; z < 4; z++)
        {
            EXPECT_TRUE(map.GetSlot({x, 0, z})->Module->Index == GROUND ||
                        map.GetSlot({x, 0, z})->Module->Index == ROCK);
            int top = map.GetSlot({x, 4, z})->Module->Index;
            EXPECT_TRUE(top == AIR || top == ROOF);
        }
}
} // namespace
