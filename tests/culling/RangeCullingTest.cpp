#include "culling/RangeCulling.h"

#include "CullingFixture.h"
#include "engine/core/Log.h"

#include <cmath>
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
    void MoveTo(float x)
    {
        Look({x, 1, 0}, {x + 1, 1, 0});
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

TEST(RangeCulling, ARangeTooSmallForTheFloorUnderTheCameraIsRaised)
{
    Row f(2.0f);
    LogCapture log;
    f.MoveTo(-1);
    f.MoveTo(7);
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
    EXPECT_GT(f.culling->EffectiveRange(), 2.0f);
    // The camera at x = 7 stands in chunk 1 (x from 5 to 11); its blocks stay.
    EXPECT_TRUE(f.Active(3) && f.Active(6));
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
