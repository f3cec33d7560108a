#include "culling/RangeCulling.h"

#include "CullingFixture.h"
#include "engine/core/Log.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// Streets along x from slot 0 to slot 45 (chunks of 3 slots, 6 units wide), a room at slot 30.
struct Row : CullingFixture
{
    explicit Row(float range = 20.0f) : CullingFixture({{"Room", true}, {"Street"}})
    {
        for (int x = 0; x <= 45; x += 3)
            Place({x, 0, 0}, x == 30 ? "Room" : "Street");
        culling = mapObject->AddComponent<RangeCulling>();
        culling->Camera = camera;
        culling->Range = range;
    }
    bool Active(int x) const { return At({x, 0, 0}).Instance->ActiveSelf(); }
    void MoveTo(float x, float y = 1.0f)
    {
        Look({x, y, 0}, {x + 1, y, 0});
        culling->UpdateRange();
    }
    RangeCulling* culling = nullptr;
};
} // namespace

TEST(RangeCulling, ChunksLeaveAndReturnAsTheCameraChangesChunk)
{
    Row f;
    size_t chunks = f.data->Chunks.size();
    // Chunk k holds the block at slot 3 k; its centre is (6 k + 2, 3, 2).
    f.MoveTo(-5); // chunk -1: the first update acts
    EXPECT_EQ(f.culling->Updates(), 1);
    EXPECT_TRUE(f.Active(0) && f.Active(6));
    EXPECT_FALSE(f.Active(9));
    EXPECT_FALSE(f.Active(30)) << "the room's blocks go with the chunk that lists it";
    // Moving within the chunk does nothing.
    f.MoveTo(-6);
    EXPECT_EQ(f.culling->Updates(), 1);
    // Chunks come back within range and within 3 chunks (range / chunk width) along x.
    f.MoveTo(62);
    EXPECT_FALSE(f.Active(0) || f.Active(18) || f.Active(45));
    EXPECT_TRUE(f.Active(21) && f.Active(30) && f.Active(39));
    // Back and forth across one border: every crossing updates.
    for (float x : {58.9f, 59.1f, 58.9f, 59.1f})
        f.MoveTo(x);
    EXPECT_EQ(f.culling->Updates(), 6);
    EXPECT_EQ(f.data->Chunks.size(), chunks) << "the scan never creates chunks";
    for (const Chunk* chunk : f.data->ChunksInRange)
        EXPECT_TRUE(chunk->InRenderRange());
}

TEST(RangeCulling, AChunkExactlyAtRangeStays)
{
    float distance = Vec3::Distance({-2, 1, 0}, Vec3{20, 3, 2});
    for (auto [range, active] : {std::pair{distance, true}, std::pair{std::nextafter(distance, 0.0f), false}})
    {
        Row f(range);
        f.MoveTo(-2);
        EXPECT_EQ(f.Active(9), active) << range;
    }
}

TEST(RangeCulling, BelowOneChunkWidthOnlyTheCameraColumnIsScanned)
{
    // From chunk 1 (slots 3 to 5) the centre of chunk 0, (2, 3, 2), is 4.5 away: within every range
    // below, but in the next column, which a range below one chunk width (6) does not scan.
    for (auto [range, chunk0Back] : {std::pair{5.0f, false}, std::pair{5.99f, false}, std::pair{6.0f, true}})
    {
        Row f(range);
        f.MoveTo(62);
        ASSERT_FALSE(f.Active(0) || f.Active(3)) << range;
        f.MoveTo(5.5f);
        EXPECT_TRUE(f.Active(3)) << range << ": the camera's own chunk";
        EXPECT_EQ(f.Active(0), chunk0Back) << range;
        EXPECT_EQ(f.culling->ValidateList(), "");
    }
}

TEST(RangeCulling, AtASmallRangeAChunkExactlyAtRangeIsKeptAndAdded)
{
    // Kept: leaving chunk 0 for chunk 1 at x = 5.5, chunk 0's centre lies exactly 4.5 away.
    // Added: from (5.5, 7, 0), in chunk (1, 1, 0) where nothing is built, chunk (1, 0, 0) below
    // lies in the camera's column at the distance given.
    float below = Vec3::Distance({5.5f, 7, 0}, Vec3{8, 3, 2});
    for (bool exact : {true, false})
    {
        Row kept(exact ? 4.5f : std::nextafter(4.5f, 0.0f));
        kept.MoveTo(5.5f);
        EXPECT_EQ(kept.Active(0), exact) << "kept, exactly at range: " << exact;

        Row added(exact ? below : std::nextafter(below, 0.0f));
        added.MoveTo(62);
        ASSERT_FALSE(added.Active(3));
        added.MoveTo(5.5f, 7.0f);
        EXPECT_EQ(added.Active(3), exact) << "added, exactly at range: " << exact;
    }
}

TEST(RangeCulling, TheCameraChunkStaysWhateverTheRange)
{
    // Ranges below half a chunk's diagonal (5.2) would switch off the floor under a camera near a
    // corner of its chunk; a negative one every chunk.
    for (float range : {0.0f, 2.0f, -1.0f})
    {
        Row f(range);
        LogCapture log;
        f.MoveTo(56.9f); // chunk 9, whose centre (56, 3, 2) is about 2.9 away
        EXPECT_TRUE(f.Active(27)) << range;
        f.MoveTo(5.1f); // chunk 1, near its corner: the centre (8, 3, 2) is 4.1 away
        EXPECT_TRUE(f.Active(3)) << range;
        EXPECT_FALSE(f.Active(27) || f.Active(0)) << range;
        EXPECT_TRUE(log.Messages(LogLevel::Warning).empty()) << "a small range is a range like any other";
        EXPECT_EQ(f.culling->ValidateList(), "");
    }
}

TEST(RangeCulling, ARangeThatIsNotANumberIsTheDefaultWithOneWarning)
{
    Row f(std::nanf(""));
    LogCapture log;
    f.MoveTo(62);
    f.MoveTo(-5);
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(f.culling->EffectiveRange(), RangeCulling::DEFAULT_RANGE);
    EXPECT_TRUE(f.Active(0) && f.Active(15) && !f.Active(21)) << "chunks up to 40 away are back";
}

TEST(RangeCulling, DisablingBringsEveryChunkBackButNotBlocksOnTheirWayOut)
{
    Row f;
    f.MoveTo(62);
    ASSERT_FALSE(f.Active(0) || f.Active(3));
    f.At({3, 0, 0}).Instance->Destroy();
    f.culling->SetEnabled(false);
    EXPECT_TRUE(f.Active(0));
    EXPECT_FALSE(f.At({3, 0, 0}).Instance->ActiveSelf()) << "about to be destroyed: left alone";
    EXPECT_EQ(f.data->ChunksInRange.size(), f.data->Chunks.size());
}

TEST(RangeCulling, WithoutCameraOrMapNothingHappensWithOneWarning)
{
    Row f;
    f.culling->Camera = {};
    LogCapture log;
    f.culling->UpdateRange();
    f.culling->UpdateRange();
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(f.culling->Updates(), 0);
    f.culling->Camera = f.camera;
    f.map->Map.reset();
    f.Look({62, 1, 0}, {63, 1, 0});
    f.culling->UpdateRange();
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 2u);
    EXPECT_EQ(f.culling->Updates(), 0);
}

TEST(RangeCullingDeathTest, ABrokenListIsFoundAndStopsTheNextUpdateInCheckedBuilds)
{
    struct Breakage
    {
        const char* Finding;
        std::function<void(CullingData&)> Break;
    };
    const Breakage breakages[] = {
        {"listed in range twice",
         [](CullingData& data)
         {
             data.ChunksInRange.push_back(data.ChunksInRange[0]);
         }},
        {"switched out of range",
         [](CullingData& data)
         {
             data.ChunksInRange[0]->SetInRenderRange(false);
         }},
        {"in range but not listed",
         [](CullingData& data)
         {
             data.ChunksInRange.erase(data.ChunksInRange.begin());
         }},
    };
    for (const Breakage& breakage : breakages)
    {
        Row f;
        f.MoveTo(-5);
        ASSERT_EQ(f.culling->ValidateList(), "");
        breakage.Break(*f.data);
        EXPECT_NE(f.culling->ValidateList().find(breakage.Finding), std::string::npos)
            << breakage.Finding << ": " << f.culling->ValidateList();
#ifndef NDEBUG
        // Into chunk 0, which stays listed as the camera's own.
        EXPECT_DEATH(f.MoveTo(1), "RangeCulling: ");
#endif
    }
}
