/*
 * Checks how chunks and rooms switch the blocks registered with them, and what stays listed when
 * blocks are replaced, removed or destroyed. Exterior blocks are hidden through their chunk and
 * interior ones through their room. Hiding changes a renderer's shadow mode, while leaving the
 * render range deactivates the block's object. Both switches compare the request with a remembered
 * state, so the order of placing and switching decides what a call reaches.
 */
#include "CullingFixture.h"
#include "solver/Slot.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// The flag marks a kind as interior: "Room" blocks are grouped into rooms, "Street" blocks are
// listed as exterior blocks of their chunk.
std::vector<BlockKind> kinds()
{
    return {{"Room", true}, {"Street", false}};
}

// The slot must hold a live block, since the renderer is dereferenced unchecked.
ShadowMode mode(const CullingFixture& f, Vec3i p)
{
    return f.Renderer(p)->Shadows;
}
} // namespace

TEST(Chunk, ExteriorVisibilityAppliesOnlyOnChangeAndNewBlocksKeepTheirMode)
{
    CullingFixture f(kinds());
    f.Place({0, 0, 0}, "Street");
    Chunk& chunk = f.data->getChunkFromPosition({0, 0, 0});
    chunk.SetExteriorVisibility(false);
    EXPECT_EQ(mode(f, {0, 0, 0}), ShadowMode::ShadowsOnly);
    // Placing a block into a hidden chunk sets ExteriorBlocksVisible back to true without touching
    // the blocks already there, so the two streets now differ.
    f.Place({1, 0, 0}, "Street");
    EXPECT_EQ(mode(f, {0, 0, 0}), ShadowMode::ShadowsOnly);
    EXPECT_EQ(mode(f, {1, 0, 0}), ShadowMode::Normal);
    EXPECT_TRUE(chunk.ExteriorBlocksVisible);
    chunk.SetExteriorVisibility(true);
    EXPECT_EQ(mode(f, {0, 0, 0}), ShadowMode::ShadowsOnly) << "no change requested, nothing applied";
    // The flag goes from true to false here, a real change, so it reaches both streets and brings
    // them back in step.
    chunk.SetExteriorVisibility(false);
    EXPECT_EQ(mode(f, {1, 0, 0}), ShadowMode::ShadowsOnly);
    EXPECT_EQ(chunk.Renderers.size(), 4u);
}

TEST(Chunk, RangeStateReachesExteriorBlocksAndEveryBlockOfItsRooms)
{
    CullingFixture f(kinds());
    // A room created in chunk (0, 0, 0) that reaches into chunk (1, 0, 0), and a room of its own
    // in chunk (1, 0, 0).
    f.PlaceAll({{2, 0, 0}, {3, 0, 0}}, "Room");
    // Slot (4, 0, 0) stays empty, so this block does not join the room at (2, 0, 0) and (3, 0, 0).
    f.Place({5, 0, 0}, "Room");
    f.Place({1, 0, 0}, "Street");
    Chunk& first = f.data->getChunkFromPosition({0, 0, 0});
    f.PutInRange(first, false);
    for (Vec3i p : {Vec3i{1, 0, 0}, Vec3i{2, 0, 0}, Vec3i{3, 0, 0}})
        EXPECT_FALSE(f.At(p).Instance->ActiveSelf()) << p.ToString();
    EXPECT_TRUE(f.At({5, 0, 0}).Instance->ActiveSelf());
    // A block added while its chunk is out of range starts inactive.
    f.Place({0, 0, 1}, "Street");
    EXPECT_FALSE(f.At({0, 0, 1}).Instance->ActiveSelf());
    f.PutInRange(first, true);
    EXPECT_TRUE(f.At({0, 0, 1}).Instance->ActiveSelf() && f.At({3, 0, 0}).Instance->ActiveSelf());
}

TEST(Chunk, RemovingBlocksTakesOnlyTheirOwnRenderers)
{
    CullingFixture f(kinds());
    f.Place({0, 0, 0}, "Street");
    f.Place({1, 0, 0}, "Street");
    Chunk& chunk = f.data->getChunkFromPosition({0, 0, 0});
    // The street at (0, 0, 0) becomes a room: the exterior entry goes with the old block, and a
    // later removal of the room block takes nothing from the chunk.
    f.Place({0, 0, 0}, "Room");
    // Only the street at (1, 0, 0) still counts, with its two renderers; the room block adds none
    // to the chunk's list.
    EXPECT_EQ(chunk.Renderers.size(), 2u);
    EXPECT_EQ(chunk.Instances.size(), 1u);
    f.Remove({0, 0, 0});
    EXPECT_EQ(chunk.Renderers.size(), 2u);
    chunk.SetExteriorVisibility(false);
    EXPECT_EQ(mode(f, {1, 0, 0}), ShadowMode::ShadowsOnly);
}

TEST(Chunk, RemovingABlockAmongOthersLeavesTheirRenderersSwitchable)
{
    // Blocks leave from the middle, the front and the back of the chunk's lists: whatever stays
    // keeps every renderer it had (two a block), and nothing of a removed block stays listed.
    struct Case
    {
        const char* name;
        std::vector<Vec3i> removed;
    };
    const std::vector<Vec3i> placed{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}};
    for (const Case& c : std::vector<Case>{{"middle", {{1, 0, 0}}},
                                           {"front and back", {{0, 0, 0}, {0, 0, 1}}},
                                           {"back then middle", {{0, 0, 1}, {1, 0, 0}}}})
    {
        CullingFixture f(kinds());
        for (Vec3i p : placed)
            f.Place(p, "Street");
        Chunk& chunk = f.data->getChunkFromPosition({0, 0, 0});
        for (Vec3i p : c.removed)
            f.Remove(p);
        // For "middle" this is 4 - 1 = 3 blocks, hence 6 renderers.
        const size_t left = placed.size() - c.removed.size();
        EXPECT_EQ(chunk.BlockCount(), left) << c.name;
        EXPECT_EQ(chunk.Instances.size(), left) << c.name;
        ASSERT_EQ(chunk.Renderers.size(), 2 * left) << c.name;
        for (const auto& renderer : chunk.Renderers)
            EXPECT_TRUE(renderer.Get()) << c.name << ": a removed block's renderer is still listed";
        chunk.SetExteriorVisibility(false);
        for (Vec3i p : placed)
        {
            // For a removed slot the check below stops at !stays, so mode is never asked about a
            // slot without a block.
            bool stays = std::find(c.removed.begin(), c.removed.end(), p) == c.removed.end();
            EXPECT_TRUE(!stays || mode(f, p) == ShadowMode::ShadowsOnly) << c.name << " " << p.ToString();
        }
    }
}

TEST(Chunk, BlocksDestroyedByGameCodeAreSkippedAndStillUnregistered)
{
    CullingFixture f(kinds());
    f.Place({0, 0, 0}, "Street");
    f.PlaceAll({{1, 0, 0}, {2, 0, 0}}, "Room");
    // The objects go without the registry being told, so the chunk and the room still list them
    // during the switches below.
    f.At({0, 0, 0}).Instance->DestroyImmediate();
    f.At({1, 0, 0}).Instance->DestroyImmediate();
    Chunk& chunk = f.data->getChunkFromPosition({0, 0, 0});
    chunk.SetExteriorVisibility(false);
    chunk.SetInRenderRange(false);
    chunk.SetInRenderRange(true);
    f.data->GetRoom({2, 0, 0})->SetVisibility(true);
    EXPECT_TRUE(f.Drawn({2, 0, 0}));
    f.Remove({0, 0, 0});
    f.Remove({1, 0, 0});
    // Outdated slots are cleared before the snapshot, which must show the room reduced to its
    // surviving slot.
    f.data->ClearOutdatedSlots();
    EXPECT_TRUE(chunk.Instances.empty());
    EXPECT_EQ(RegistrySnapshot::Of(*f.data).Rooms, (std::set<std::string>{"(2, 0, 0) "}));
}

TEST(Room, SwitchesOnlyOnChangeUnlessOutdated)
{
    CullingFixture f(kinds());
    f.Place({0, 0, 0}, "Room");
    auto room = f.data->GetRoom({0, 0, 0});
    RenderHandle* renderer = f.Renderer({0, 0, 0});
    // Someone else switched the renderer on: a request for the applied state changes nothing.
    renderer->Shadows = ShadowMode::Normal;
    room->SetVisibility(false);
    EXPECT_EQ(renderer->Shadows, ShadowMode::Normal);
    // The outdated mark makes the next request apply even though it equals the remembered state.
    room->VisibilityOutdated = true;
    room->SetVisibility(false);
    EXPECT_EQ(renderer->Shadows, ShadowMode::ShadowsOnly) << "hidden, still casting its shadow";
    EXPECT_TRUE(RendererEnabled(*renderer));
}

TEST(Room, StartsVisibleOutsideARunningGameWithAFullySaturatedColour)
{
    Room room;
    EXPECT_TRUE(room.Visible);
    // Full saturation means the largest channel is 1 and the smallest 0, whatever the hue: (1,
    // 0.4, 0) passes, (1, 0.4, 0.2) does not.
    float high = std::max({room.Color.r, room.Color.g, room.Color.b});
    float low = std::min({room.Color.r, room.Color.g, room.Color.b});
    EXPECT_FLOAT_EQ(high, 1.0f);
    EXPECT_FLOAT_EQ(low, 0.0f);
}
