#include "SocketTiles.h"
#include "TestCatalogue.h"
#include "catalogue/Orientations.h"
#include "engine/core/DebugChecks.h"
#include "engine/core/Log.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "solver/TilingMap.h"
#include "world/ChunkSpiral.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Reaches into a slot's class counts, to break one on purpose.
struct SlotTestAccess
{
    static int16_t* SideCounts(Slot& slot, int side) { return slot.sideCounts(side); }
};

namespace
{
std::vector<std::string> faults;

void recordFault(const std::string& message)
{
    faults.push_back(message);
}

// Records validation failures instead of aborting while it lives.
struct RecordedFaults
{
    DebugChecks::Handler previous;
    RecordedFaults() : previous(DebugChecks::SetFailureHandler(recordFault)) { faults.clear(); }
    ~RecordedFaults() { DebugChecks::SetFailureHandler(previous); }
};

std::string checkEverySlot(AbstractMap& map)
{
    for (Slot* slot : map.GetAllSlots())
        if (std::string fault = map.CheckSupportCounts(*slot); !fault.empty())
            return fault;
    return {};
}
} // namespace

// Runs that backtrack often: with validation built in every collapse and undo is checked as it
// happens, and afterwards every slot agrees with a recount.
TEST(SupportCountValidation, RunsThatBacktrackKeepEveryCount)
{
    Log::SetPrintLevel(LogLevel::Warning);
    RecordedFaults recorded;
    {
        auto catalogue = TestCatalogue::Random(40, 3, 5);
        InfiniteMap map(3, 3);
        ChunkSpiral spiral;
        for (int i = 0; i < 9; i++, spiral.Next())
            map.CollapseChunk(spiral.Current(), 4);
        EXPECT_GT(map.BacktrackCount(), 0);
        EXPECT_EQ(checkEverySlot(map), "");
    }
    {
        auto catalogue = SocketTiles::Make(60, 6, 7);
        TilingMap map({12, 1, 12}, 4);
        map.Collapse({0, 0, 0}, map.Size);
        EXPECT_EQ(checkEverySlot(map), "");
    }
    EXPECT_TRUE(faults.empty()) << faults.front();
}

// A count broken on purpose is named by the check, and in builds with validation the next
// collapse beside it and the next undo of a step that touched it report it.
TEST(SupportCountValidation, ABrokenCountIsCaught)
{
    Log::SetPrintLevel(LogLevel::Warning);
    auto catalogue = SocketTiles::Make(12, 3, 7);
    TilingMap map({4, 1, 4}, 1, ModuleData::Current(), TilingMap::Edges::Closed);
    Slot* broken = map.GetSlot({1, 0, 1});
    ASSERT_EQ(map.CheckSupportCounts(*broken), "");
    SlotTestAccess::SideCounts(*broken, Orientations::RIGHT)[0]++;
    EXPECT_NE(map.CheckSupportCounts(*broken).find("slot (1, 0, 1) side 3"), std::string::npos)
        << map.CheckSupportCounts(*broken);
    if (!DebugChecks::Enabled())
        GTEST_SKIP() << "this build runs no validators (NDEBUG)";

    RecordedFaults recorded;
    map.GetSlot({2, 0, 1})->Collapse(*map.GetSlot({2, 0, 1})->Modules().begin());
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults.front().find("the solver's support counts: slot (1, 0, 1)"), std::string::npos)
        << faults.front();

    faults.clear();
    map.Undo(1);
    EXPECT_FALSE(faults.empty()) << "the undo beside the broken slot went unreported";
}
