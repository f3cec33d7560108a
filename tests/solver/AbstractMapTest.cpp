/*
 * Checks the rules the endless and the repeating map share, using catalogues small enough to work
 * out the result by hand. A test first builds a catalogue, which becomes the current one that map
 * constructors read, then drives a map through collapses, undos or a walkway and looks at its
 * slots, history, build queue or log. The catalogue is held in a local declared before the map, so
 * it is destroyed after it; once it is gone, no map can be built.
 */
#include "TownCatalogue.h"
#include "engine/core/Log.h"
#include "solver/CollapseFailedException.h"
#include "solver/InfiniteMap.h"
#include "solver/SolverError.h"
#include "solver/TilingMap.h"

#include <gtest/gtest.h>
#include <regex>

namespace
{
using TestCatalogue::Face;
using TestCatalogue::Prototype;

std::unique_ptr<ModuleData> singleBlockCatalogue()
{
    Prototype p;
    p.Name = "Block";
    p.Rotations = {0};
    return TestCatalogue::Make({p});
}

// X and Y must alternate along x, so a repeating map of odd width has no solution.
std::unique_ptr<ModuleData> alternatingCatalogue()
{
    // Face 3 of one cell meets face 0 of the next along x, and the connector must match with
    // exactly one side flipped. X's face 3 (2) fits Y's face 0 (2, flipped) and Y's face 3 (1,
    // flipped) fits X's face 0 (1), while X beside X would put 2 against 1.
    Prototype x{.Name = "X", .Rotations = {0}};
    x.Faces[0] = Face{.Connector = 1, .Symmetric = false};
    x.Faces[3] = Face{.Connector = 2, .Symmetric = false};
    Prototype y{.Name = "Y", .Rotations = {0}};
    y.Faces[0] = Face{.Connector = 2, .Symmetric = false, .Flipped = true};
    y.Faces[3] = Face{.Connector = 1, .Symmetric = false, .Flipped = true};
    return TestCatalogue::Make({x, y});
}

TEST(AbstractMap, RefusesToBuildWithoutACatalogue)
{
    {
        auto catalogue = singleBlockCatalogue();
    } // destroyed, so no catalogue is current
    ASSERT_TRUE(ModuleData::Current().empty());
    try
    {
        InfiniteMap map(4);
        FAIL();
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Module data was not available, please create module data first.");
    }
    EXPECT_THROW(TilingMap({1, 1, 1}), std::logic_error);
}

TEST(AbstractMap, UnreachableModuleIsLoggedWithItsFaceAndRefused)
{
    Prototype air{.Name = "Air", .Rotations = {0}};
    // Turning the module leaves its top face on top, so both rotations are unreachable. That gives
    // a second candidate for the log, and the single entry expected below shows that the check
    // stops at the first.
    Prototype lonely{.Name = "Lonely", .Rotations = {0, 1}};
    lonely.Faces[4] = Face{.Connector = 5}; // nothing has a bottom face with connector 5
    auto catalogue = TestCatalogue::Make({air, lonely});
    // Must exist before the map, because the error is logged inside the constructor, ahead of the
    // exception.
    LogCapture log;
    try
    {
        TilingMap map({1, 1, 1});
        FAIL();
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Unreachable module.");
    }
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u) << "only the first unreachable pair is reported";
    EXPECT_EQ(entries[0].Level, LogLevel::Error);
    EXPECT_EQ(entries[0].Message, "Module Lonely R0 cannot be reached from direction 4 (5i)!");
    EXPECT_EQ(entries[0].ContextName, "Prototypes/Lonely");
}

TEST(AbstractMap, TargetsOutsideOrCollapsedEndTheRunAtOnce)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({2, 2, 2}, 3);
    map.GetSlot({0, 0, 0})->Collapse(catalogue->Modules[ROCK]);
    const int depth = map.History().Count();
    // In a map 2 high, y = -1 and y = 2 lie outside. The map repeats sideways, so {2, 0, 2} wraps
    // to {0, 0, 0}, which is already collapsed.
    const Vec3i targets[] = {{0, -1, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 2}};
    map.Collapse(targets);
    EXPECT_EQ(map.History().Count(), depth);
    EXPECT_FALSE(map.RemovalQueue().Any());
    EXPECT_EQ(map.WorkAreaSize(), 0u);
}

TEST(AbstractMap, DuplicateTargetsCollapseOnceAndCertainSlotsGoFirst)
{
    auto catalogue = MakeTownCatalogue();
    TilingMap map({3, 1, 1}, 5);
    // The middle slot has a single candidate left (entropy 0); the others have several.
    ModuleSet notRock(true);
    // The set starts full, so taking ROCK out and removing the rest from the slot leaves ROCK as
    // its only candidate.
    notRock.Remove(ROCK);
    map.GetSlot({1, 0, 0})->RemoveModules(notRock);
    // Five targets name three slots. The middle one is listed second, so its place at the front of
    // the build queue comes from its entropy and not from the list order.
    const Vec3i targets[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, {1, 0, 0}};
    map.Collapse(targets);
    EXPECT_EQ(map.History().Count(), 3);
    ASSERT_EQ(map.BuildQueue().size(), 3u);
    EXPECT_EQ(map.BuildQueue().front()->Position, Vec3i(1, 0, 0));
}

TEST(AbstractMap, UndoStopsAtAnEmptyHistory)
{
    auto catalogue = singleBlockCatalogue();
    TilingMap map({3, 1, 1}, 1);
    for (int x = 0; x < 3; x++)
        map.GetSlot({x, 0, 0})->Collapse(catalogue->Modules[0]);
    // Zero and negative counts change nothing, and a count above the three collapses held takes
    // back just those three.
    map.Undo(0);
    map.Undo(-2);
    EXPECT_EQ(map.History().Count(), 3);
    map.Undo(5);
    EXPECT_EQ(map.History().Count(), 0);
    for (int x = 0; x < 3; x++)
        EXPECT_FALSE(map.GetSlot({x, 0, 0})->Collapsed());
}

TEST(AbstractMap, TheOldestCollapseIsForgottenBeyondTheHistorySize)
{
    auto catalogue = singleBlockCatalogue();
    // 61 x 50 gives 3050 slots, enough for 3001 collapses: one more than the history holds, so
    // exactly the first is dropped.
    TilingMap map({61, 1, 50}, 1);
    std::vector<Slot*> order;
    for (Slot* slot : map.GetAllSlots())
        if (order.size() < 3001)
            order.push_back(slot);
    for (Slot* slot : order)
        slot->Collapse(catalogue->Modules[0]);
    EXPECT_TRUE(order[0]->Forgotten());
    EXPECT_FALSE(order[1]->Forgotten());
    EXPECT_EQ(map.History().Count(), AbstractMap::HISTORY_SIZE);
    EXPECT_EQ(map.History().TotalCount(), 3001);
    // Asks for one step more than is held. The forgotten slot is out of undo's reach and stays
    // collapsed.
    map.Undo(3001);
    EXPECT_EQ(map.History().Count(), 0);
    EXPECT_TRUE(order[0]->Collapsed());
    for (size_t i = 1; i < order.size(); i++)
        ASSERT_FALSE(order[i]->Collapsed()) << i;
}

TEST(AbstractMap, UnsolvableRunEndsWithAClearError)
{
    auto catalogue = alternatingCatalogue();
    TilingMap map({3, 1, 1}, 9);
    LogCapture log;
    try
    {
        map.Collapse({0, 0, 0}, map.Size);
        FAIL() << "the run cannot succeed";
    }
    catch (const SolverError& error)
    {
        EXPECT_NE(std::string(error.what()).find("without finding a solution"), std::string::npos)
            << error.what();
    }
    // The failure was answered by backtracking first, as any other.
    auto messages = log.Messages(LogLevel::Debug);
    ASSERT_FALSE(messages.empty());
    // The very first collapse already fails, hence depth 1: with X in one cell of the ring of
    // three, both others must be Y, yet they touch each other.
    EXPECT_EQ(messages.front(), "1 Backtracking 2 steps...");
}

TEST(AbstractMap, WalkwaysKeepOnlyWalkableFacesBetweenTwoCells)
{
    Prototype open{.Name = "Open", .Rotations = {0}};
    for (Face& face : open.Faces)
        face.Walkable = true;
    Prototype closed{.Name = "Closed", .Rotations = {0}};
    Prototype door{.Name = "Door", .Rotations = {0, 1, 2, 3}};
    door.Faces[5].Walkable = true; // walkable towards +z only
    auto catalogue = TestCatalogue::Make({open, closed, door});
    TilingMap map({1, 1, 3}, 2);
    map.EnforceWalkway({0, 0, 0}, {0, 0, 1});
    auto names = [&](Vec3i p)
    {
        std::vector<std::string> result;
        for (const Module& m : map.GetSlot(p)->Modules())
            result.push_back(m.Name);
        // Names come in catalogue order, and the comparisons below depend on it: Open was passed
        // to Make before Door.
        return result;
    };
    // Towards +z: Open and the door turned so its walkable face points +z (rotation 0).
    EXPECT_EQ(names({0, 0, 0}), (std::vector<std::string>{"Open R0", "Door R0"}));
    // Towards -z: the door turned twice.
    EXPECT_EQ(names({0, 0, 1}), (std::vector<std::string>{"Open R0", "Door R2"}));
}
} // namespace
