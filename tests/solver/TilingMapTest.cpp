#include "solver/TilingMap.h"

#include "SolverInvariants.h"
#include "TownCatalogue.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/CollapseFailedException.h"
#include "solver/InfiniteMap.h"
#include "solver/SolverError.h"

#include <gtest/gtest.h>

namespace
{
using Constraint = BoundaryConstraint;
using Direction = BoundaryConstraint::ConstraintDirection;
using Mode = BoundaryConstraint::ConstraintMode;

TEST(TilingMap, LookupsWrapSidewaysAndStopAtTopAndBottom)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({4, 2, 3}, 1);
    struct Case
    {
        Vec3i asked;
        bool exists;
        Vec3i found;
    };
    const Case cases[] = {
        {{-1, 0, 0}, true, {3, 0, 0}}, {{4, 1, -4}, true, {0, 1, 2}}, {{0, -1, 0}, false, {}},
        {{0, 2, 0}, false, {}},        {{-9, 1, 7}, true, {3, 1, 1}},
    };
    for (const Case& c : cases)
    {
        Slot* slot = map.GetSlot(c.asked);
        ASSERT_EQ(slot != nullptr, c.exists) << c.asked.ToString();
        if (slot)
        {
            EXPECT_EQ(slot->Position, c.found) << c.asked.ToString();
        }
    }
    for (Slot* slot : map.GetAllSlots())
        EXPECT_EQ(map.GetSlot(slot->Position), slot);

    // A closed box has nothing beyond its sides; a corner slot has three neighbours in a 4 x 2 x 3 box.
    TilingMap closed({4, 2, 3}, 1, catalogue->Modules, TilingMap::Edges::Closed);
    EXPECT_EQ(closed.GetSlot({-1, 0, 0}), nullptr);
    EXPECT_EQ(closed.GetSlot({0, 1, 3}), nullptr);
    EXPECT_EQ(closed.GetSlot({3, 1, 2})->Position, Vec3i(3, 1, 2));
    int neighbours = 0;
    for (int d = 0; d < 6; d++)
        neighbours += closed.GetSlot({0, 0, 0})->GetNeighbor(d) != nullptr;
    EXPECT_EQ(neighbours, 3);
}

// A fresh map hands out no count tables: every slot reads the initial counts until a neighbour
// loses a candidate, and then only the slots beside it take their own copy. Wrapping and closed
// boxes alike, with every slot agreeing with a recount after each step.
TEST(TilingMap, FreshSlotsReadTheInitialCountsUntilANeighbourChanges)
{
    auto catalogue = MakeTownCatalogue();
    struct Case
    {
        TilingMap::Edges edges;
        Vec3i removedAt;
        size_t tablesAfter;
    };
    const Case cases[] = {
        {TilingMap::Edges::Repeat, {0, 0, 0}, 5},
        {TilingMap::Edges::Closed, {0, 0, 0}, 3},
        {TilingMap::Edges::Closed, {1, 1, 1}, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.removedAt.ToString());
        TilingMap map({3, 2, 3}, 1, catalogue->Modules, c.edges);
        const std::span<const int16_t> initial = map.InitialModuleHealth();
        const int n = map.ModuleCount();
        EXPECT_EQ(map.LiveCountTables(), 0u);
        for (Slot* slot : map.GetAllSlots())
            for (int d = 0; d < 6; d++)
                for (int k = 0; k < n; k++)
                    ASSERT_EQ(slot->ModuleHealth(d, k), initial[static_cast<size_t>(d * n + k)])
                        << slot->Position.ToString() << " side " << d << " module " << k;
        // Reading the counts gives a fresh slot its own table.
        EXPECT_EQ(map.LiveCountTables(), map.LiveStates());

        TilingMap changed({3, 2, 3}, 1, catalogue->Modules, c.edges);
        Slot* slot = changed.GetSlot(c.removedAt);
        ModuleSet removed = ModuleSet::Of(catalogue->Modules);
        removed.Add(*slot->Modules().begin());
        slot->RemoveModules(removed, false);
        changed.RemovalQueue().Clear();
        EXPECT_EQ(changed.LiveCountTables(), c.tablesAfter);
        EXPECT_EQ(SolverInvariants::CheckSupportCounts(changed), "");
        for (Slot* other : changed.GetAllSlots())
            EXPECT_EQ(changed.CheckSupportCounts(*other), "") << other->Position.ToString();
    }
}

TEST(TilingMap, OneSlotWideColumnIsItsOwnSideNeighbour)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({1, 6, 1}, 1);
    for (int y = 0; y < 6; y++)
    {
        Slot* slot = map.GetSlot({17, y, -3});
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->Position, Vec3i(0, y, 0));
        // With width and depth 1, a step in any horizontal direction wraps back to where it began.
        for (int d : Orientations::HorizontalDirections)
            EXPECT_EQ(slot->GetNeighbor(d), slot);
    }
    EXPECT_EQ(map.GetSlot({0, 0, 0})->GetNeighbor(Orientations::DOWN), nullptr);
    EXPECT_EQ(map.GetSlot({0, 5, 0})->GetNeighbor(Orientations::UP), nullptr);
    EXPECT_EQ(map.GetSlot({0, 2, 0})->GetNeighbor(Orientations::UP), map.GetSlot({0, 3, 0}));
}

TEST(TilingMap, AllSlotsComeXOuterZInner)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({2, 1, 2}, 1);
    std::vector<Vec3i> positions;
    for (Slot* slot : map.GetAllSlots())
        positions.push_back(slot->Position);
    // Comparing whole vectors also catches a missing or repeated slot, not just a wrong order.
    EXPECT_EQ(positions, (std::vector<Vec3i>{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}}));
}

TEST(TilingMap, TopConstraintPropagatesBeforeReturning)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({2, 3, 2}, 1);
    const Constraint constraints[] = {
        {.RelativeY = -1, .Direction = Direction::Up, .Mode = Mode::ExcludeConnector, .Connector = 0}};
    map.ApplyBoundaryConstraints(constraints);
    EXPECT_FALSE(map.RemovalQueue().Any());
    for (int x = 0; x < 2; x++)
        for (int z = 0; z < 2; z++)
        {
            for (const Module& m : map.GetSlot({x, 2, z})->Modules())
                EXPECT_FALSE(m.Fits(Orientations::UP, 0)) << m.Name;
            // Nothing on top has a bottom face 0, so Air and Roof cannot sit below.
            const ModuleSet& below = map.GetSlot({x, 1, z})->Modules();
            EXPECT_FALSE(below.Contains(AIR));
            EXPECT_FALSE(below.Contains(ROOF));
            EXPECT_TRUE(below.Contains(WALL));
        }
    EXPECT_FALSE(map.History().Any()) << "constraints are permanent";
}

TEST(TilingMap, AConstraintThatEmptiesASlotStopsTheRest)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({2, 2, 1}, 1);
    const Constraint constraints[] = {
        {.RelativeY = -1, .Direction = Direction::Up, .Mode = Mode::EnforceConnector, .Connector = 7},
        {.RelativeY = 0, .Direction = Direction::Down, .Mode = Mode::EnforceConnector, .Connector = 3},
    };
    try
    {
        map.ApplyBoundaryConstraints(constraints);
        FAIL();
    }
    catch (const CollapseFailedException& failure)
    {
        EXPECT_EQ(failure.Slot->Position, Vec3i(0, 1, 0));
    }
    EXPECT_TRUE(map.GetSlot({0, 0, 0})->Modules().Contains(AIR)) << "the bottom constraint never ran";
}

// A box applies each constraint on the layer it names and the faces its direction names, or refuses
// it, exactly as the endless map does: a box one slot wide must end with the same candidates per
// layer as the endless map's default column.
TEST(TilingMap, AppliesOrRefusesEveryConstraintAsTheEndlessMapDoes)
{
    auto catalogue = MakeTownCatalogue();
    struct Case
    {
        const char* What;
        Constraint Applied;
        const char* Refusal; // the start of the refusal, or null when it applies
    };
    const Case cases[] = {
        {"top of the top layer", {.RelativeY = -1, .Direction = Direction::Up, .Connector = 0}, nullptr},
        {"top of the bottom layer", {.RelativeY = 0, .Direction = Direction::Up, .Connector = 2}, nullptr},
        {"bottom of the middle layer",
         {.RelativeY = 1, .Direction = Direction::Down, .Mode = Mode::ExcludeConnector, .Connector = 2},
         nullptr},
        {"sides of a layer", {.RelativeY = -2, .Direction = Direction::Horizontal, .Connector = 0}, nullptr},
        {"sides no block shows",
         {.RelativeY = 1, .Direction = Direction::Horizontal, .Mode = Mode::ExcludeConnector, .Connector = 0},
         "failed"},
        {"a layer above the map",
         {.RelativeY = 99, .Direction = Direction::Up, .Connector = 1},
         "Boundary constraint 0 addresses layer 99 (RelativeY 99), but the map has layers 0 to 2."},
        {"a layer below the map",
         {.RelativeY = -4, .Direction = Direction::Down, .Connector = 1},
         "Boundary constraint 0 addresses layer -1 (RelativeY -4)"},
    };
    auto outcome = [](AbstractMap& map, const Constraint& constraint)
    {
        try
        {
            map.ApplyBoundaryConstraints(std::span<const Constraint>(&constraint, 1));
            return std::string();
        }
        catch (const CollapseFailedException&)
        {
            return std::string("failed");
        }
        catch (const std::out_of_range& error)
        {
            return std::string(error.what());
        }
    };
    for (const Case& c : cases)
    {
        TilingMap box({1, 3, 1}, 1);
        InfiniteMap endless(3, 1);
        const std::string boxOutcome = outcome(box, c.Applied);
        EXPECT_EQ(boxOutcome, outcome(endless, c.Applied)) << c.What;
        if (c.Refusal)
        {
            EXPECT_EQ(boxOutcome.rfind(c.Refusal, 0), 0u) << c.What << ": " << boxOutcome;
            continue;
        }
        EXPECT_EQ(boxOutcome, "") << c.What;
        for (int y = 0; y < 3; y++)
            EXPECT_EQ(box.GetSlot({0, y, 0})->Modules().Count(), endless.GetDefaultSlot(y)->Modules().Count())
                << c.What << ", layer " << y;
    }
    // A wider box constrains every slot of the layer.
    TilingMap wide({3, 3, 2}, 1);
    const Constraint middle[] = {{.RelativeY = 1, .Direction = Direction::Up, .Connector = 2}};
    wide.ApplyBoundaryConstraints(middle);
    for (Slot* slot : wide.GetAllSlots())
        if (slot->Position.y == 1)
        {
            EXPECT_EQ(slot->Modules().Count(), 2) << slot->Position.ToString() << " keeps Wall and Ground";
            EXPECT_FALSE(slot->Modules().Contains(ROOF)) << slot->Position.ToString();
        }
}

// A map one cell wide wraps each slot onto itself. With blocks that never fit themselves sideways
// (plain faces fit only flipped ones), such a map has no legal layout and the run must say so
// rather than report a slot beside itself that the neighbour sets forbid.
TEST(TilingMap, ASlotBesideItselfMustFitItself)
{
    auto side = [](bool flipped)
    {
        TestCatalogue::Prototype p;
        p.Name = flipped ? "Flipped" : "Plain";
        p.Rotations = {0};
        for (int d : Orientations::HorizontalDirections)
            p.Faces[d] = TestCatalogue::Face{.Connector = 1, .Symmetric = false, .Flipped = flipped};
        return p;
    };
    auto catalogue = TestCatalogue::Make({side(false), side(true)});
    using Edges = TilingMap::Edges;
    struct Case
    {
        Vec3i size;
        Edges edges;
        bool solvable;
    };
    // A closed box has no slot beside itself, so the same sizes have layouts there.
    const Case cases[] = {{{1, 1, 1}, Edges::Repeat, false}, {{1, 2, 4}, Edges::Repeat, false},
                          {{4, 1, 1}, Edges::Repeat, false}, {{3, 1, 2}, Edges::Repeat, false},
                          {{2, 1, 2}, Edges::Repeat, true},  {{4, 2, 6}, Edges::Repeat, true},
                          {{1, 1, 1}, Edges::Closed, true},  {{3, 1, 2}, Edges::Closed, true}};
    LogCapture quiet;
    for (const Case& c : cases)
    {
        TilingMap map(c.size, 1, catalogue->Modules, c.edges);
        if (!c.solvable)
        {
            EXPECT_THROW(map.Collapse({0, 0, 0}, map.Size), SolverError) << c.size.ToString();
            continue;
        }
        map.Collapse({0, 0, 0}, map.Size);
        EXPECT_EQ(SolverInvariants::CheckAll(map), "") << c.size.ToString();
    }
}
} // namespace
