#include "solver/Slot.h"

#include "SocketTiles.h"
#include "SolverInvariants.h"
#include "TestCatalogue.h"
#include "TownCatalogue.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/CollapseFailedException.h"
#include "solver/TilingMap.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
using TestCatalogue::Face;
using TestCatalogue::Prototype;

// Three blocks that fit anything, weighted 1, 1 and 2.
std::unique_ptr<ModuleData> weightedCatalogue()
{
    auto block = [](const char* name, float weight)
    {
        Prototype p;
        p.Name = name;
        p.Probability = weight;
        p.Rotations = {0};
        return p;
    };
    return TestCatalogue::Make({block("A", 1), block("B", 1), block("C", 2)});
}

ModuleSet setOf(std::initializer_list<int> indices)
{
    ModuleSet set;
    for (int i : indices)
        set.Add(i);
    return set;
}

// Every support count of every slot, for before/after comparisons.
std::vector<int16_t> allCounts(AbstractMap& map)
{
    std::vector<int16_t> counts;
    for (Slot* slot : map.GetAllSlots())
        for (int d = 0; d < 6; d++)
            for (int k = 0; k < map.ModuleCount(); k++)
                counts.push_back(slot->ModuleHealth(d, k));
    return counts;
}

TEST(Slot, ChooseByWeightWalksRunningTotals)
{
    auto catalogue = weightedCatalogue();
    ModuleSet all(true);
    struct Case
    {
        double r;
        const char* expected;
    };
    const Case cases[] = {{0.5, "B R0"},  {0.0, "A R0"},    {0.2499, "A R0"},
                          {0.25, "A R0"}, {0.2501, "B R0"}, {0.9999999, "C R0"}};
    for (const Case& c : cases)
        EXPECT_EQ(Slot::ChooseByWeight(all, c.r).Name, c.expected) << "r = " << c.r;
    // Without A the draw scales to the remaining weights 1 and 2.
    EXPECT_EQ(Slot::ChooseByWeight(setOf({1, 2}), 0.34).Name, "C R0");
    EXPECT_EQ(Slot::ChooseByWeight(setOf({1, 2}), 0.33).Name, "B R0");
}

TEST(Slot, CollapseWithANonCandidateFailsTheSlot)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({2, 3, 2}, 1);
    Slot* slot = map.GetSlot({0, 2, 0});
    // Only Air and Roof can be below... nothing constrains yet; remove Wall first.
    ModuleSet wall = setOf({WALL});
    slot->RemoveModules(wall);
    EXPECT_THROW(slot->Collapse(catalogue->Modules[WALL]), CollapseFailedException);
    EXPECT_TRUE(slot->Collapsed());
    EXPECT_EQ(map.History().Count(), 1);
    map.Undo(1);
    EXPECT_FALSE(slot->Collapsed());
    EXPECT_EQ(slot->Modules().Count(), 4);
}

TEST(Slot, CollapseRandomRefusesCollapsedSlotsAndCollapseWarns)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({1, 1, 1}, 1);
    Slot* slot = map.GetSlot({0, 0, 0});
    // A 1x1x1 tiling map is its own neighbour in x and z; only Air and Rock can sit on
    // themselves vertically, but there is no vertical neighbour, so all five stay.
    slot->Collapse(catalogue->Modules[AIR]);
    LogCapture log;
    slot->Collapse(catalogue->Modules[ROCK]);
    EXPECT_EQ(log.Messages(LogLevel::Warning),
              std::vector<std::string>{"Trying to collapse already collapsed slot."});
    EXPECT_EQ(slot->Module, &catalogue->Modules[AIR]);
    try
    {
        slot->CollapseRandom();
        FAIL() << "expected an error";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Slot is already collapsed.");
    }
}

// Empties the removal queue and says whether module was queued for position.
bool drainAndFind(AbstractMap& map, Vec3i position, int module)
{
    bool found = false;
    while (map.RemovalQueue().Any())
    {
        auto [queuedAt, removals] = map.RemovalQueue().Dequeue();
        found = found || (queuedAt == position && removals.Contains(module));
    }
    return found;
}

TEST(Slot, RemovalsQueueOnlyWhenTheLastSupporterGoes)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({1, 3, 1}, 1);
    Slot* middle = map.GetSlot({0, 1, 0});
    Slot* top = map.GetSlot({0, 2, 0});
    // The top slot's Roof (bottom 2) is supported from below by Wall and Ground (top 2).
    EXPECT_EQ(top->ModuleHealth(Orientations::DOWN, ROOF), 2);
    ModuleSet wall = setOf({WALL});
    middle->RemoveModules(wall, false); // 2 -> 1: nothing queued
    EXPECT_EQ(top->ModuleHealth(Orientations::DOWN, ROOF), 1);
    EXPECT_FALSE(drainAndFind(map, top->Position, ROOF));

    // Taking Ground (and Wall again, no longer a candidate) removes the last supporter.
    ModuleSet request = setOf({GROUND, WALL});
    middle->RemoveModules(request, false);
    EXPECT_EQ(request.Count(), 1) << "the caller's set is cut down to what was really removed";
    EXPECT_EQ(top->ModuleHealth(Orientations::DOWN, ROOF), 0);
    EXPECT_TRUE(drainAndFind(map, top->Position, ROOF));
    EXPECT_TRUE(top->Modules().Contains(ROOF)) << "non-recursive removal only queues";

    // A count reaching 0 for a module that is no longer a candidate queues nothing.
    ModuleSet rock = setOf({ROCK});
    top->RemoveModules(rock, false);
    map.RemovalQueue().Clear();
    ModuleSet middleRock = setOf({ROCK});
    middle->RemoveModules(middleRock, false); // the top's Rock loses its last supporter
    EXPECT_EQ(top->ModuleHealth(Orientations::DOWN, ROCK), 0);
    EXPECT_FALSE(drainAndFind(map, top->Position, ROCK));
}

TEST(Slot, AddModulesRestoresEveryCountExactlyAndOnlyOnce)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({2, 3, 2}, 1);
    const std::vector<int16_t> before = allCounts(map);
    Slot* slot = map.GetSlot({1, 1, 0});
    ModuleSet removed = setOf({AIR, WALL, ROCK});
    slot->RemoveModules(removed, false);
    map.RemovalQueue().Clear();
    EXPECT_NE(allCounts(map), before);
    slot->AddModules(removed);
    slot->AddModules(removed); // already present: skipped, nothing doubles
    EXPECT_EQ(allCounts(map), before);
    EXPECT_EQ(slot->Modules().Count(), 5);
}

// A catalogue file may list any neighbour sets: n blocks whose lists are drawn at random (each
// pair allowed side by side with probability 1/2, the same pair read from both sides), so nearly
// every list is its own and long.
std::unique_ptr<ModuleData> randomLists(int n, uint64_t seed)
{
    std::vector<Prototype> blocks(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
    {
        blocks[static_cast<size_t>(i)].Name = "Block" + std::to_string(i);
        blocks[static_cast<size_t>(i)].Rotations = {0};
    }
    auto catalogue = TestCatalogue::Make(blocks);
    std::mt19937_64 random(seed);
    for (int d = 0; d < 3; d++)
    {
        const int o = Orientations::Opposite(d);
        for (Module& m : catalogue->Modules)
        {
            m.PossibleNeighbors[d].Clear();
            m.PossibleNeighbors[o].Clear();
        }
        for (Module& m : catalogue->Modules)
            for (Module& k : catalogue->Modules)
                if (random() % 2 == 0)
                {
                    m.PossibleNeighbors[d].Add(k);
                    k.PossibleNeighbors[o].Add(m);
                }
    }
    catalogue->AfterLoad();
    return catalogue;
}

// Random removals and undos on a small repeating map, each checked against counts taken one by
// one: a removal must queue, for each neighbour, exactly its candidates whose count of supporting
// candidates here fell from above 0 to 0. Many blocks share a neighbour list in the socket sets and
// the random catalogues, none with random lists, where collapse-sized removals count the
// neighbour's row again instead of walking every removed list.
TEST(Slot, RemovalsQueueWhatACountByCountReferenceQueues)
{
    enum Kind
    {
        SOCKETS,
        RANDOM,
        RANDOM_LISTS,
    };
    struct Case
    {
        const char* name;
        Kind kind;
        int modules, kinds;
        uint64_t seed;
    };
    const Case cases[] = {
        {"200 tiles of 8 sockets", SOCKETS, 200, 8, 3},
        {"70 tiles of 2 sockets", SOCKETS, 70, 2, 4},
        {"random 65", RANDOM, 65, 3, 9},
        {"random 40", RANDOM, 40, 5, 5},
        {"random lists of 90", RANDOM_LISTS, 90, 0, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto catalogue = c.kind == SOCKETS  ? SocketTiles::Make(c.modules, c.kinds, c.seed)
                         : c.kind == RANDOM ? TestCatalogue::Random(c.modules, c.seed, c.kinds)
                                            : randomLists(c.modules, c.seed);
        const int n = static_cast<int>(catalogue->Modules.size());
        TilingMap map({3, 3, 3}, 1);
        std::mt19937 random(17);
        std::vector<std::pair<Slot*, ModuleSet>> undoable;
        for (int step = 0; step < 120; step++)
        {
            if (!undoable.empty() && random() % 4 == 0)
            {
                auto [slot, removed] = undoable.back();
                undoable.pop_back();
                slot->AddModules(removed);
                ASSERT_EQ(SolverInvariants::CheckSupportCounts(map), "") << "after undo at step " << step;
                continue;
            }
            Slot* slot = map.GetSlot({static_cast<int>(random() % 3), static_cast<int>(random() % 3),
                                      static_cast<int>(random() % 3)});
            const std::vector<const Module*> candidates = slot->Modules().ToVector();
            if (candidates.size() < 2)
                continue;
            // Leave one candidate (a collapse) or take a handful.
            ModuleSet removed = ModuleSet::Of(catalogue->Modules);
            const bool collapse = random() % 3 == 0;
            const size_t take =
                collapse ? candidates.size() - 1 : 1 + random() % std::min<size_t>(5, candidates.size() - 1);
            std::vector<const Module*> shuffled = candidates;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            for (size_t i = 0; i < take; i++)
                removed.Add(*shuffled[i]);

            std::map<Slot*, std::vector<int16_t>> before;
            for (int d = 0; d < 6; d++)
            {
                Slot* neighbour = slot->GetNeighbor(d);
                if (!neighbour)
                    continue; // above the top layer or below the bottom one
                for (int k = 0; k < n; k++)
                    before[neighbour].push_back(neighbour->ModuleHealth(Orientations::Opposite(d), k));
            }
            slot->RemoveModules(removed, false);
            undoable.emplace_back(slot, removed);

            std::unordered_map<Vec3i, ModuleSet> expected;
            for (int d = 0; d < 6; d++)
            {
                Slot* neighbour = slot->GetNeighbor(d);
                if (!neighbour)
                    continue;
                for (const Module& k : neighbour->Modules())
                    if (before[neighbour][k.Index] > 0 &&
                        neighbour->ModuleHealth(Orientations::Opposite(d), k.Index) == 0)
                        expected.try_emplace(neighbour->Position, ModuleSet::Of(catalogue->Modules))
                            .first->second.Add(k);
            }
            std::unordered_map<Vec3i, ModuleSet> queued;
            while (map.RemovalQueue().Any())
            {
                auto [position, modules] = map.RemovalQueue().Dequeue();
                ASSERT_FALSE(modules.Empty()) << "a slot is queued only with something to remove";
                queued.emplace(position, std::move(modules));
            }
            ASSERT_EQ(queued.size(), expected.size()) << "step " << step;
            for (const auto& [position, modules] : expected)
            {
                ASSERT_TRUE(queued.contains(position)) << "step " << step << " " << position.ToString();
                EXPECT_EQ(queued.at(position).ToVector(), modules.ToVector())
                    << "step " << step << " " << position.ToString();
            }
            ASSERT_EQ(SolverInvariants::CheckSupportCounts(map), "") << "after removal at step " << step;
        }
    }
}

TEST(Slot, RemovalsBeforeTheFirstCollapseAreRecordedNowhere)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({1, 2, 1}, 1);
    ModuleSet air = setOf({AIR});
    map.GetSlot({0, 0, 0})->RemoveModules(air);
    EXPECT_FALSE(map.History().Any());
    map.GetSlot({0, 1, 0})->Collapse(catalogue->Modules[ROOF]);
    ASSERT_EQ(map.History().Count(), 1);
    for (const auto& [position, modules] : map.History().Peek().RemovedModules())
        EXPECT_FALSE(position->Position == Vec3i(0, 0, 0) && modules.Contains(AIR));
    map.Undo(1);
    EXPECT_FALSE(map.GetSlot({0, 0, 0})->Modules().Contains(AIR));
}

TEST(Slot, AddModulesWithNothingUncollapses)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({1, 1, 1}, 1);
    Slot* slot = map.GetSlot({0, 0, 0});
    ModuleSet none;
    slot->AddModules(none);
    EXPECT_EQ(slot->Modules().Count(), 5);
    slot->Collapse(catalogue->Modules[AIR]);
    EXPECT_TRUE(slot->Collapsed());
    slot->AddModules(none);
    EXPECT_FALSE(slot->Collapsed());
    EXPECT_EQ(slot->Modules().Count(), 1);
}

TEST(Slot, ForgottenNeighboursAreSkipped)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({1, 2, 1}, 1);
    Slot* lower = map.GetSlot({0, 0, 0});
    Slot* upper = map.GetSlot({0, 1, 0});
    lower->Collapse(catalogue->Modules[ROCK]);
    lower->Forget();
    EXPECT_TRUE(lower->Forgotten());
    EXPECT_TRUE(lower->Collapsed());
    ModuleSet some = setOf({AIR, ROOF});
    upper->RemoveModules(some);
    upper->AddModules(some);
    EXPECT_TRUE(lower->Forgotten());
    EXPECT_EQ(lower->Module, &catalogue->Modules[ROCK]);
}

TEST(Slot, ConnectorFiltersKeepOrDropMatchingFaces)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({1, 1, 1}, 1);
    Slot* slot = map.GetSlot({0, 0, 0});
    slot->ExcludeConnector(Orientations::UP, 0); // drops Air and Roof
    EXPECT_EQ(slot->Modules().ToVector().size(), 3u);
    EXPECT_FALSE(slot->Modules().Contains(AIR));
    slot->EnforceConnector(Orientations::DOWN, 3); // keeps Ground and Rock
    EXPECT_EQ(slot->Modules().Count(), 2);
    EXPECT_TRUE(slot->Modules().Contains(GROUND));
    EXPECT_TRUE(slot->Modules().Contains(ROCK));
}
} // namespace
