#include "solver/Slot.h"

#include "TownCatalogue.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/CollapseFailedException.h"
#include "solver/TilingMap.h"

#include <gtest/gtest.h>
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
