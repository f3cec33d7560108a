#include "solver/InfiniteMap.h"

#include "SolverInvariants.h"
#include "TestCatalogue.h"
#include "TownCatalogue.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

namespace
{
using Constraint = BoundaryConstraint;
using Direction = BoundaryConstraint::ConstraintDirection;
using Mode = BoundaryConstraint::ConstraintMode;

TEST(InfiniteMap, SlotsAreCreatedOnceInsideTheHeightAndRange)
{
    auto catalogue = MakeTownCatalogue();
    InfiniteMap map(6, 1);
    struct Case
    {
        Vec3i position;
        bool created;
    };
    // Height 6 allows y from 0 to 5. The default limit is a radius of 80, edge included: (48, 0,
    // 64) is exactly 80 away and gets a slot, while (57, 0, 57) has a squared distance of 6498
    // against 6400 and gets none.
    const Case cases[] = {
        {{0, 6, 0}, false},  {{0, -1, 0}, false},  {{80, 0, 0}, true}, {{48, 0, 64}, true},
        {{81, 0, 0}, false}, {{57, 0, 57}, false}, {{0, 5, 0}, true},  {{-80, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(map.GetSlot(c.position) != nullptr, c.created) << c.position.ToString();
        EXPECT_EQ(map.IsSlotInitialized(c.position), c.created) << c.position.ToString();
    }
    Slot* first = map.GetSlot({3, 2, 1});
    EXPECT_EQ(map.GetSlot({3, 2, 1}), first);
    // Moving the centre away does not hide slots that exist.
    map.rangeLimitCenter = {500, 0, 500};
    EXPECT_EQ(map.GetSlot({3, 2, 1}), first);
    // This one was never made, and it now lies some 700 away from the moved centre, so it is
    // refused.
    EXPECT_EQ(map.GetSlot({3, 2, 2}), nullptr);
}

TEST(InfiniteMap, ConstraintsShapeTheDefaultColumnAndEveryNewSlot)
{
    auto catalogue = MakeTownCatalogue();
    InfiniteMap map(6, 1);
    // In a map of height 6, RelativeY -1 is layer 5 and 0 is the bottom layer.
    const Constraint constraints[] = {
        {.RelativeY = -1, .Direction = Direction::Up, .Mode = Mode::ExcludeConnector, .Connector = 2},
        {.RelativeY = 0, .Direction = Direction::Down, .Mode = Mode::EnforceConnector, .Connector = 3},
    };
    map.ApplyBoundaryConstraints(constraints);
    Slot* top = map.GetSlot({10, 5, -7});
    for (const Module& m : top->Modules())
        EXPECT_FALSE(m.Fits(Orientations::UP, 2)) << m.Name;
    // Only the height decides a new slot's candidates: x = 10 and z = -7 play no part, so it must
    // match layer 5 of the default column.
    EXPECT_EQ(top->Modules().Count(), map.GetDefaultSlot(5)->Modules().Count());
    EXPECT_EQ(top->Modules().Entropy(), map.GetDefaultSlot(5)->Modules().Entropy());
    EXPECT_FALSE(top->Modules().EntropyOutdated());
    // The bottom layer holds Ground or Rock only; Rock needs Ground or Rock above it.
    const ModuleSet& bottom = map.GetSlot({4, 0, 4})->Modules();
    EXPECT_EQ(bottom.Count(), 2);
    EXPECT_TRUE(bottom.Contains(GROUND));
    EXPECT_EQ(map.GetDefaultSlot(6), nullptr);
    EXPECT_EQ(map.GetDefaultSlot(0)->Position, Vec3i(0, 0, 0));
}

TEST(InfiniteMap, RelativeLayersCountFromBothEnds)
{
    auto catalogue = MakeTownCatalogue();
    struct Case
    {
        int relativeY;
        int layer; // -1: refused
    };
    // Negative values count down from the height of 4: -1 gives 4 - 1 = 3 and -4 gives 0. Both 4
    // and -5 fall just outside.
    const Case cases[] = {{0, 0}, {-4, 0}, {-1, 3}, {3, 3}, {4, -1}, {-5, -1}};
    for (const Case& c : cases)
    {
        InfiniteMap map(4, 1);
        const Constraint constraint{.RelativeY = c.relativeY,
                                    .Direction = Direction::Horizontal,
                                    .Mode = Mode::ExcludeConnector,
                                    .Connector = 9};
        if (c.layer < 0)
        {
            EXPECT_THROW(map.ApplyBoundaryConstraints({&constraint, 1}), std::out_of_range) << c.relativeY;
            continue;
        }
        // Connector 9 is on no face, so excluding it removes nothing anywhere.
        map.ApplyBoundaryConstraints({&constraint, 1});
        EXPECT_TRUE(map.GetDefaultSlot(c.layer)->Modules().Full()) << c.relativeY;
    }
}

TEST(InfiniteMap, RangeLimitWarningIsLoggedOnceForAValidHeight)
{
    auto catalogue = MakeTownCatalogue();
    InfiniteMap map(6, 1);
    ModuleSet removed;
    removed.Add(ROOF);
    removed.Add(WALL);
    LogCapture log;
    // Layer -1 is below the map, not beyond its range, so nothing may be logged.
    map.OnHitRangeLimit({12, -1, -4}, removed);
    EXPECT_TRUE(log.Entries().empty());
    map.OnHitRangeLimit({12, 3, -4}, removed);
    map.OnHitRangeLimit({12, 3, -4}, removed);
    EXPECT_EQ(
        log.Messages(LogLevel::Warning),
        std::vector<std::string>{"Hit range limit at (12, 3, -4). Module(s) to be removed:\nRoof\nWall\n"});
}
// A slot made where the range limit once stopped propagation recounts its support from the
// neighbours, but keeps the candidates they no longer support; the weighted choice must pass
// over those. Air weighs 1000 here: a choice among all candidates would nearly always take it.
TEST(InfiniteMap, ASlotMadeBesideAChangedNeighbourChoosesOnlySupportedBlocks)
{
    auto catalogue = MakeTownCatalogue(1000.0f);
    for (uint64_t seed = 1; seed <= 20; seed++)
    {
        InfiniteMap map(2, seed);
        // With a limit of 0 the slot above, one step away, is out of reach, so the collapse cannot
        // make it or remove its unsupported candidates.
        map.RangeLimit = 0;
        map.GetSlot({0, 0, 0})->Collapse(catalogue->Modules[ROCK]);
        ASSERT_FALSE(map.IsSlotInitialized({0, 1, 0})) << "the slot above heard of the collapse";
        map.RangeLimit = 5;
        Slot* above = map.GetSlot({0, 1, 0});
        ASSERT_TRUE(above->Modules().Contains(AIR));
        // Rock below gives Air no support, yet Air is still listed as a candidate: the state in
        // which weight alone would choose wrongly.
        ASSERT_EQ(above->ModuleHealth(Orientations::DOWN, AIR), 0);
        above->CollapseRandom();
        EXPECT_TRUE(above->Module->Index == GROUND || above->Module->Index == ROCK) << above->Module->Name;
        EXPECT_EQ(SolverInvariants::CheckLegalNeighbours(map), "");
    }
}

TEST(InfiniteMap, RangeLimitDistancesDoNotOverflowFarFromTheOrigin)
{
    auto catalogue = MakeTownCatalogue();
    InfiniteMap map(2, 1);
    // 60,000 slots across: the squared distance is far beyond 32 bits.
    map.rangeLimitCenter = {-30000, 0, 0};
    EXPECT_TRUE(map.IsOutsideOfRangeLimit({30000, 0, 0}));
    EXPECT_EQ(map.GetSlot({30000, 0, 0}), nullptr);
    map.rangeLimitCenter = {30000, 0, 29990};
    EXPECT_FALSE(map.IsOutsideOfRangeLimit({30000, 1, 30000}));
    EXPECT_NE(map.GetSlot({30000, 1, 30000}), nullptr);
}
// Slots far from the generation drop their support counts; when generation comes back beside
// them, the counts are made again from the neighbours and the city goes on legally.
TEST(InfiniteMap, FarSlotsDropTheirCountsAndGetThemBackWhenNeeded)
{
    LogCapture quiet;
    auto catalogue = TestCatalogue::Random(48, 42, 4);
    InfiniteMap map(4, 9);
    for (int x = 0; x < 3; x++)
        map.CollapseChunk({x, 0, 0}, 4);
    map.CollapseChunk({40, 0, 0}, 4);
    const int64_t compacted = map.Stats().CompactedSlots;
    EXPECT_GT(compacted, 0);
    EXPECT_LT(map.LiveCountTables(), map.LiveStates());
    // Back beside the first chunks: their edge slots take part in the solver again.
    for (int x = 0; x < 3; x++)
        map.CollapseChunk({x, 0, 1}, 4);
    EXPECT_GT(map.Stats().RebuiltSlots, 0);
    EXPECT_EQ(SolverInvariants::CheckAll(map, &map), "");
}

// Generates a strip of chunks out and back in two maps of the catalogue, one of them putting
// far blocks into compact form, and compares them slot for slot.
void compactBlocksComeBackAsTheyWere(int moduleCount)
{
    LogCapture quiet;
    auto catalogue = TestCatalogue::Random(moduleCount, 42, 4);
    InfiniteMap compacting(4, 9), whole(4, 9);
    // Out along x (far enough for the first collapses to leave the history), and back beside
    // the first chunks.
    std::vector<Vec3i> chunks;
    for (int x = 0; x < 150; x++)
        chunks.push_back({x, 0, 0});
    for (int x = 0; x < 12; x++)
        chunks.push_back({x, 0, 1});
    size_t compacted = 0;
    for (Vec3i chunk : chunks)
    {
        for (InfiniteMap* map : {&compacting, &whole})
        {
            map->CollapseChunk(chunk, 4);
            // Nothing is built here, so nothing refers to the queued slots.
            map->BuildQueue().clear();
        }
        compacted += compacting.CompactFarBlocks(chunk * 4, 24, 1000);
    }
    EXPECT_GT(compacted, 3u);
    EXPECT_EQ(compacting.Stats().Collapses, whole.Stats().Collapses);
    EXPECT_EQ(compacting.Stats().Backtracks, whole.Stats().Backtracks);
    // Asked of the compact blocks as they are: which positions hold a slot, also where none was
    // ever made (beyond the range limit, around the generated strip).
    size_t askedCompact = 0;
    for (int x = -30; x < 150 * 4 + 30; x++)
        for (int z = -30; z < 40; z++)
            for (int y = 0; y < 4; y++)
            {
                const Vec3i p{x, y, z};
                askedCompact += compacting.IsBlockCompact(p) ? 1 : 0;
                ASSERT_EQ(compacting.IsSlotInitialized(p), whole.IsSlotInitialized(p)) << p.ToString();
            }
    EXPECT_GT(askedCompact, 0u);
    size_t compared = 0;
    for (Slot* slot : whole.GetAllSlots())
    {
        ASSERT_TRUE(compacting.IsSlotInitialized(slot->Position)) << slot->Position.ToString();
        Slot* again = compacting.GetSlot(slot->Position);
        ASSERT_EQ(again->Module, slot->Module) << slot->Position.ToString();
        if (!slot->Forgotten() && !slot->Collapsed())
        {
            EXPECT_EQ(again->Modules().ToWords(), slot->Modules().ToWords()) << slot->Position.ToString();
            EXPECT_EQ(again->Modules().Entropy(), slot->Modules().Entropy()) << slot->Position.ToString();
        }
        compared++;
    }
    EXPECT_EQ(compared, compacting.SlotCount());
    EXPECT_EQ(compacting.CompactBlocks(), 0u) << "looking at every slot made every block whole";
    EXPECT_EQ(SolverInvariants::CheckAll(compacting, &compacting), "");
}

// Far blocks put into compact form come back slot for slot when generation returns, and the
// generation goes on exactly as in a map that kept every block whole: same seed, same city. With
// a catalogue of a few modules (a byte a code) and one of more than 254 (two bytes a code).
TEST(InfiniteMap, CompactBlocksComeBackAsTheyWereAndTheCityIsTheSame)
{
    for (int modules : {48, 300})
    {
        SCOPED_TRACE(std::to_string(modules) + " modules");
        compactBlocksComeBackAsTheyWere(modules);
    }
}

// A block stays whole while any of its slots is in use: one with a scene object, or collapsed
// and still in the history (it may be taken back).
TEST(InfiniteMap, BlocksInUseAreNotCompacted)
{
    LogCapture quiet;
    auto catalogue = TestCatalogue::Random(48, 42, 4);
    Scene scene("Compact");
    struct Case
    {
        const char* What;
        bool Instance;
        int ChunksAfter;
        bool Compacted;
    };
    for (Case c : {Case{"forgotten and without an object", false, 60, true},
                   Case{"a slot with a scene object", true, 60, false},
                   Case{"collapsed slots still in the history", false, 0, false}})
    {
        InfiniteMap map(4, 3);
        map.CollapseChunk({0, 0, 0}, 4);
        // Enough chunks far away push the first chunk's collapses out of the history.
        for (int x = 0; x < c.ChunksAfter; x++)
            map.CollapseChunk({30 + x, 0, 0}, 4);
        map.BuildQueue().clear();
        if (c.Instance)
            map.GetSlot({1, 0, 1})->Instance = ObjectHandle(scene.CreateObject("Block"));
        map.CompactFarBlocks({200, 0, 0}, 100, 1000);
        EXPECT_EQ(map.IsBlockCompact({1, 0, 1}), c.Compacted) << c.What;
        EXPECT_TRUE(map.IsSlotInitialized({1, 0, 1})) << c.What;
        EXPECT_TRUE(map.GetSlot({1, 0, 1})->Collapsed()) << c.What;
    }
}
} // namespace
