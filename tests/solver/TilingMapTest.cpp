/*
 * Checks the finite solver map that wraps sideways: lookups and neighbours, slot order, boundary
 * constraints and complete collapses. Each test makes a small catalogue, then a map, and compares
 * slots, their remaining modules or the thrown error with values worked out by hand. The map is
 * not passed the catalogue, so the catalogue has to be made first; being declared first, it also
 * outlives the map.
 */
#include "solver/TilingMap.h"

#include "SolverInvariants.h"
#include "TownCatalogue.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/CollapseFailedException.h"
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
    // Sideways coordinates wrap to a non-negative result: z = -4 in a depth of 3 gives 2, not the
    // -1 of the C++ % operator, and x = -9 in a width of 4 gives 3. Height does not wrap, so y =
    // -1 and y = 2 find nothing.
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
    // A slot's own position has to lead back to the very same object, hence the comparison of
    // pointers.
    for (Slot* slot : map.GetAllSlots())
        EXPECT_EQ(map.GetSlot(slot->Position), slot);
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
        {.RelativeY = 0, .Direction = Direction::Up, .Mode = Mode::ExcludeConnector, .Connector = 0}};
    map.ApplyBoundaryConstraints(constraints);
    // An empty queue shows that the knock-on removals were carried out inside the call; the checks
    // on the layer below depend on that.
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
    // No town block has a top face 7, so the first constraint empties the first top slot it
    // reaches. The second would leave only Ground and Rock, whose bottom is 3, at y = 0, so
    // finding Air there shows it was not applied.
    const Constraint constraints[] = {
        {.Direction = Direction::Up, .Mode = Mode::EnforceConnector, .Connector = 7},
        {.Direction = Direction::Down, .Mode = Mode::EnforceConnector, .Connector = 3},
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
    struct Case
    {
        Vec3i size;
        bool solvable;
    };
    // Plain and Flipped have to alternate around every sideways ring, so a map is solvable only if
    // its x and z sizes are both even. A width of 3 fails because Plain, Flipped, Plain brings two
    // Plain blocks together where the ring closes.
    const Case cases[] = {{{1, 1, 1}, false}, {{1, 2, 4}, false}, {{4, 1, 1}, false},
                          {{3, 1, 2}, false}, {{2, 1, 2}, true},  {{4, 2, 6}, true}};
    LogCapture quiet;
    for (const Case& c : cases)
    {
        TilingMap map(c.size, 1);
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
