/*
 * Checks how CullingData sorts hand-placed blocks into chunks, rooms and portals, and what it does
 * when they come and go. Blocks go in and out through CullingFixture, which reports them to the
 * registry. Results are read either from the registry directly or as RegistrySnapshot text, which
 * makes whole registries comparable. Several tests call ClearOutdatedSlots before looking, because
 * slots of dissolved rooms and faces towards open cells are settled there. The last test covers a
 * registry that has no map to work with.
 */
#include "CullingFixture.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/Slot.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// LEFT faces -x and is direction 0, the number after the slash in expected portals such as "(1, 0,
// 0)/0".
constexpr int LEFT = Orientations::LEFT;
constexpr int RIGHT = Orientations::RIGHT;

// Room and Street name no special faces, so what lies between them follows from the interior flags
// alone: two Rooms join, while a Room beside a Street gets a portal. The other kinds override that
// on the one face their name ends with.
std::vector<BlockKind> kinds()
{
    return {
        {"Room", true},    {"Window+X", true, {RIGHT}}, {"Wall+X", true, {}, {RIGHT}},
        {"Street", false}, {"Door-X", false, {LEFT}},
    };
}

struct Placement
{
    Vec3i Position;
    std::string Kind;
};

struct RegistryCase
{
    std::string Name;
    std::vector<Placement> Blocks;
    // One string per room: its sorted positions, each followed by a space, so the trailing space
    // belongs to the expected text.
    std::set<std::string> Rooms;
    // One string per portal: first position, slash, direction, then the rooms on the first and
    // second side around a bar.
    std::set<std::string> Portals;
};
} // namespace

// Addresses must round down rather than towards zero: at chunk size 3, cell -1 lies in chunk -1
// and cell -7 in chunk -3, where plain integer division would give 0 and -2.
TEST(CullingData, ChunkAddressesAndCentresFollowTheGridFrame)
{
    struct Case
    {
        int ChunkSize;
        Vec3 Origin;
        Vec3i Position;
        Vec3i Address;
        Vec3 AddressCentre;
    };
    // Cells are 2 units wide, centred on their position in x and z but standing on it in y. Chunk
    // 0 of size 3 has cells at x = 0, 2 and 4, so its centre is x = 2, while y spans 0 to 6 with
    // centre 3. In the last case x is 10 + 1 * 8 + 3 = 21.
    const Case cases[] = {
        {3, {0, 0, 0}, {-1, 0, 5}, {-1, 0, 1}, {-4, 3, 8}},
        {3, {0, 0, 0}, {2, 2, 3}, {0, 0, 1}, {2, 3, 8}},
        {3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2, 3, 2}},
        {3, {0, 0, 0}, {-3, -4, -7}, {-1, -2, -3}, {-4, -9, -16}},
        {4, {10, 0, 0}, {4, 0, -1}, {1, 0, -1}, {21, 4, -5}},
    };
    for (const Case& c : cases)
    {
        CullingFixture f({{"Room", true}}, c.ChunkSize, c.Origin);
        SCOPED_TRACE(c.Position.ToString());
        EXPECT_EQ(f.data->GetChunkAddress(c.Position), c.Address);
        Vec3 centre = f.data->GetChunkCenter(c.Address);
        EXPECT_FLOAT_EQ(centre.x, c.AddressCentre.x);
        EXPECT_FLOAT_EQ(centre.y, c.AddressCentre.y);
        EXPECT_FLOAT_EQ(centre.z, c.AddressCentre.z);
        // Asking for the chunk creates it, although no block was placed. It starts empty, in range
        // and as the newest entry of ChunksInRange.
        Chunk& chunk = f.data->getChunkFromPosition(c.Position);
        EXPECT_FLOAT_EQ(chunk.Bounds.Size.x, 2.0f * c.ChunkSize);
        EXPECT_EQ(chunk.Bounds.Center, centre);
        EXPECT_TRUE(chunk.InRenderRange() && chunk.ExteriorBlocksVisible);
        EXPECT_TRUE(chunk.Renderers.empty() && chunk.Portals.empty() && chunk.Rooms.empty());
        EXPECT_EQ(f.data->ChunksInRange.back(), &chunk);
    }
}

TEST(CullingData, ChunkSizeBelowOneIsAConfigurationErrorAndOneIsUsed)
{
    for (int size : {0, -3})
    {
        // The capture has to exist before the fixture, since the error is logged while the fixture
        // is being built.
        LogCapture log;
        CullingFixture f({{"Room", true}}, size);
        auto errors = log.Messages(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << size;
        EXPECT_NE(errors[0].find("ChunkSize must be at least 1"), std::string::npos);
        EXPECT_EQ(f.data->EffectiveChunkSize(), 1);
        // With chunks of one cell, the address equals the position, also for negative coordinates.
        EXPECT_EQ(f.data->GetChunkAddress({-5, 2, 7}), (Vec3i{-5, 2, 7}));
    }
}

// Rooms and portals depend on the blocks alone: each case is registered in both orders.
TEST(CullingData, RoomsAndPortalsFollowTheFacesWhateverTheOrder)
{
    // A portal between two cells is filed under the one with the larger coordinate, looking in the
    // negative direction. For a Room at (0, 0, 0) and a Street at (1, 0, 0) that gives "(1, 0,
    // 0)/0 - | (0, 0, 0)": the street side has no room, the other side has the room named after
    // its smallest position.
    const RegistryCase cases[] = {
        {"lone interior", {{{0, 0, 0}, "Room"}}, {"(0, 0, 0) "}, {}},
        {"open faces join", {{{0, 0, 0}, "Room"}, {{1, 0, 0}, "Room"}}, {"(0, 0, 0) (1, 0, 0) "}, {}},
        {"a window between interiors separates them",
         {{{0, 0, 0}, "Window+X"}, {{1, 0, 0}, "Room"}},
         {"(0, 0, 0) ", "(1, 0, 0) "},
         {"(1, 0, 0)/0 (1, 0, 0) | (0, 0, 0)"}},
        {"interior beside a built exterior",
         {{{0, 0, 0}, "Room"}, {{1, 0, 0}, "Street"}},
         {"(0, 0, 0) "},
         {"(1, 0, 0)/0 - | (0, 0, 0)"}},
        {"a closed wall towards an exterior",
         {{{0, 0, 0}, "Wall+X"}, {{1, 0, 0}, "Street"}},
         {"(0, 0, 0) "},
         {}},
        {"a closed wall on one side keeps interiors apart",
         {{{0, 0, 0}, "Wall+X"}, {{1, 0, 0}, "Room"}},
         {"(0, 0, 0) ", "(1, 0, 0) "},
         {}},
        {"exterior door towards an empty cell", {{{0, 0, 0}, "Door-X"}}, {}, {"(0, 0, 0)/0 - | -"}},
        {"exterior door towards a room",
         {{{0, 0, 0}, "Room"}, {{1, 0, 0}, "Door-X"}},
         {"(0, 0, 0) "},
         {"(1, 0, 0)/0 - | (0, 0, 0)"}},
        {"a room around a block of street",
         {{{0, 0, 0}, "Room"}, {{0, 0, 1}, "Room"}, {{1, 0, 1}, "Room"}, {{1, 0, 0}, "Street"}},
         {"(0, 0, 0) (0, 0, 1) (1, 0, 1) "},
         {"(1, 0, 0)/0 - | (0, 0, 0)", "(1, 0, 1)/2 (0, 0, 0) | -"}},
    };
    for (const RegistryCase& c : cases)
        for (bool reversed : {false, true})
        {
            SCOPED_TRACE(c.Name + (reversed ? " (reversed)" : ""));
            CullingFixture f(kinds());
            std::vector<Placement> blocks = c.Blocks;
            if (reversed)
                std::reverse(blocks.begin(), blocks.end());
            for (const Placement& p : blocks)
                f.Place(p.Position, p.Kind);
            // Settles what was left waiting during placement, so that both orders are compared in
            // their final state.
            f.data->ClearOutdatedSlots();
            RegistrySnapshot snapshot = RegistrySnapshot::Of(*f.data);
            EXPECT_EQ(snapshot.Rooms, c.Rooms);
            EXPECT_EQ(snapshot.Portals, c.Portals);
            // Every portal sits in the chunks of both its positions and in the lists of its rooms.
            for (const auto& [position, places] : f.data->PortalsByPosition())
                for (const auto& portal : places)
                {
                    // A position has a place per direction, and those without a portal are null.
                    if (!portal)
                        continue;
                    // Both positions often share a chunk, and the portal must still be listed
                    // there once, not twice. For the lone door the second position, (-1, 0, 0),
                    // falls into the neighbouring chunk.
                    for (Vec3i p : {portal->Position1, portal->Position2})
                    {
                        const auto& listed = f.data->getChunkFromPosition(p).Portals;
                        EXPECT_EQ(std::count(listed.begin(), listed.end(), portal), 1);
                    }
                    // A null side is the outside, which has no list to check.
                    for (const Room* side : {portal->Room1, portal->Room2})
                    {
                        if (side)
                        {
                            EXPECT_EQ(std::count(side->Portals.begin(), side->Portals.end(), portal), 1);
                        }
                    }
                }
        }
}

TEST(CullingData, ANewRoomIsListedInItsChunkAndHiddenWhileTheGameRuns)
{
    CullingFixture f(kinds());
    f.Place({4, 0, 0}, "Room");
    auto room = f.data->GetRoom({4, 0, 0});
    ASSERT_TRUE(room);
    const auto& rooms = f.data->getChunkFromPosition({4, 0, 0}).Rooms;
    EXPECT_EQ(std::count(rooms.begin(), rooms.end(), room), 1);
    // Hidden means shadows-only: the renderers stay enabled and still cast shadows, but the block
    // itself is not drawn.
    EXPECT_FALSE(room->Visible);
    ASSERT_EQ(room->Renderers.size(), 2u) << "the block's renderer and its child's";
    for (const auto& renderer : room->Renderers)
        EXPECT_EQ(renderer->Shadows, ShadowMode::ShadowsOnly);
}

TEST(CullingData, ASlotJoiningTwoRoomsMergesThemIntoTheOneFoundFirst)
{
    CullingFixture f(kinds());
    f.Place({0, 0, 0}, "Room");
    f.Place({2, 0, 0}, "Room");
    f.Place({2, 0, 1}, "Street");
    auto left = f.data->GetRoom({0, 0, 0});
    auto right = f.data->GetRoom({2, 0, 0});
    // The open cell at (1, 0, 0) still separates the two, so they must start as different rooms
    // for the merge to mean anything.
    ASSERT_NE(left, right);
    // Seen from (1, 0, 0), the room at -x is found first (direction 0) and survives.
    f.Place({1, 0, 0}, "Room");
    auto merged = f.data->GetRoom({1, 0, 0});
    EXPECT_EQ(merged, left);
    EXPECT_EQ(f.data->GetRoom({2, 0, 0}), left);
    EXPECT_TRUE(merged->VisibilityOutdated);
    // Three blocks with two renderers each; the renderers of the absorbed room have moved over.
    EXPECT_EQ(merged->Renderers.size(), 6u);
    // Looks through every chunk, since a leftover entry would keep the absorbed room alive and
    // still subject to culling.
    for (const auto& [address, chunk] : f.data->Chunks)
        EXPECT_EQ(std::count(chunk->Rooms.begin(), chunk->Rooms.end(), right), 0) << address.ToString();
    // The portal towards the street now names the surviving room.
    EXPECT_EQ(RegistrySnapshot::Of(*f.data).Portals, (std::set<std::string>{"(2, 0, 1)/2 - | (0, 0, 0)"}));
    // The outdated mark makes the next switch apply to every renderer, also the ones already off.
    merged->SetVisibility(false);
    EXPECT_FALSE(merged->VisibilityOutdated);
    merged->SetVisibility(true);
    for (const auto& renderer : merged->Renderers)
        EXPECT_EQ(renderer->Shadows, ShadowMode::Normal);
}

TEST(CullingData, RemovingASlotDissolvesItsRoomAndTheOthersRegisterAgain)
{
    CullingFixture f(kinds());
    f.PlaceAll({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, "Room");
    f.Place({5, 0, 0}, "Street");
    f.Place({-1, 0, 0}, "Door-X");
    // Held weakly, so that the test itself does not keep the room alive and the expiry check below
    // is meaningful.
    std::weak_ptr<Room> old = f.data->GetRoom({0, 0, 0});
    // One portal towards the street at (5, 0, 0) and one towards the door at (-1, 0, 0).
    ASSERT_EQ(old.lock()->Portals.size(), 2u);

    f.Remove({2, 0, 0});
    EXPECT_TRUE(old.expired()) << "nothing may keep a dissolved room";
    EXPECT_TRUE(f.data->RoomsByPosition.empty());
    // The removed cell is not queued, only the four others that belonged to its room.
    EXPECT_EQ(f.data->OutdatedSlots(),
              (std::unordered_set<Vec3i, Vec3iHash>{{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
    // The door's own portal stays; the ones only the room needed go with it.
    EXPECT_EQ(RegistrySnapshot::Of(*f.data).Portals, (std::set<std::string>{"(-1, 0, 0)/0 - | -"}));

    // A queued cell that is open again by now is dropped.
    f.At({4, 0, 0}).Module = nullptr;
    f.data->ClearOutdatedSlots();
    RegistrySnapshot snapshot = RegistrySnapshot::Of(*f.data);
    // The gap at (2, 0, 0) splits the old room in two, and (4, 0, 0) is missing because its cell
    // was opened. The street at (5, 0, 0) therefore borders an open cell and gets no portal.
    EXPECT_EQ(snapshot.Rooms, (std::set<std::string>{"(0, 0, 0) (1, 0, 0) ", "(3, 0, 0) "}));
    EXPECT_EQ(snapshot.Portals, (std::set<std::string>{"(-1, 0, 0)/0 - | -", "(0, 0, 0)/0 (0, 0, 0) | -"}));
    EXPECT_TRUE(f.data->OutdatedSlots().empty());
    // Clearing an empty queue must leave the rooms as they are.
    f.data->ClearOutdatedSlots();
    EXPECT_EQ(RegistrySnapshot::Of(*f.data).Rooms, snapshot.Rooms);
    // Tearing down the door takes the portals that only it needed.
    f.Remove({-1, 0, 0});
    EXPECT_TRUE(f.data->PortalsByPosition().empty());
}

TEST(CullingData, APortalLetGoOfNamesNoRoomWhoeverStillHoldsIt)
{
    // A portal's sides are plain links: a portal kept after the registry dropped it must not lead
    // to the room that went with it.
    struct Case
    {
        std::string Name;
        std::function<void(CullingFixture&)> LetGo;
    };
    const std::vector<Case> cases = {
        {"the room's slot is torn down",
         [](CullingFixture& f)
         {
             f.Remove({0, 0, 0});
         }},
        {"the registry starts again",
         [](CullingFixture& f)
         {
             f.data->Initialize(*f.map);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CullingFixture f(kinds());
        f.Place({0, 0, 0}, "Room");
        f.Place({1, 0, 0}, "Street");
        // The shared pointer keeps the portal alive past its removal from the registry. Index 0 is
        // the direction from the street towards the room at -x.
        std::shared_ptr<Portal> held = f.data->PortalsByPosition().at({1, 0, 0})[0];
        // Shows that the link was set beforehand; otherwise the null checks after letting go would
        // pass trivially.
        ASSERT_EQ(held->Room2, f.data->GetRoom({0, 0, 0}).get());
        c.LetGo(f);
        EXPECT_FALSE(f.data->PortalsByPosition().contains({1, 0, 0}));
        EXPECT_EQ(held->Room1, nullptr);
        EXPECT_EQ(held->Room2, nullptr);
        EXPECT_EQ(held->GetRoom(), nullptr);
    }
}

TEST(CullingData, AFaceTowardsAnOpenCellIsDecidedWhenTheCellCollapses)
{
    CullingFixture f(kinds());
    f.Place({0, 0, 0}, "Room");
    f.data->ClearOutdatedSlots();
    EXPECT_TRUE(f.data->PortalsByPosition().empty());
    // The cell collapses to a block that builds nothing (air, say): the map never reports it.
    f.At({1, 0, 0}).Module = &f.Kind("Street");
    // No AddSlot told the registry about the new module, so this call has to look again at the
    // room's face towards that cell.
    f.data->ClearOutdatedSlots();
    EXPECT_EQ(RegistrySnapshot::Of(*f.data).Portals, (std::set<std::string>{"(1, 0, 0)/0 - | (0, 0, 0)"}));
}

TEST(CullingData, RoomBlocksRegisteredAgainOutOfRangeKeepTheirRenderersAndTheRangeState)
{
    CullingFixture f(kinds());
    f.PlaceAll({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, "Room");
    // All three cells lie in chunk (0, 0, 0), so this one switch deactivates the whole room.
    f.PutInRange(f.data->getChunkFromPosition({0, 0, 0}), false);
    f.Remove({2, 0, 0});
    f.data->ClearOutdatedSlots();
    auto room = f.data->GetRoom({0, 0, 0});
    ASSERT_TRUE(room);
    // Two remaining blocks with two renderers each: inactive objects must still be collected when
    // the room is built again.
    EXPECT_EQ(room->Renderers.size(), 4u);
    for (Vec3i p : {Vec3i{0, 0, 0}, Vec3i{1, 0, 0}})
        EXPECT_FALSE(f.At(p).Instance->ActiveSelf()) << p.ToString();
    // A block built into the out-of-range room starts inactive as well.
    f.Place({2, 0, 0}, "Room");
    EXPECT_FALSE(f.At({2, 0, 0}).Instance->ActiveSelf());
    // The chunk was dropped while its room stood dissolved and made again out of range: look it up anew.
    f.PutInRange(f.data->getChunkFromPosition({0, 0, 0}), true);
    for (Vec3i p : {Vec3i{0, 0, 0}, Vec3i{1, 0, 0}, Vec3i{2, 0, 0}})
        EXPECT_TRUE(f.At(p).Instance->ActiveSelf()) << p.ToString();
    room = f.data->GetRoom({0, 0, 0});
    // Being in range only activates the objects; the rebuilt room is still hidden, and Drawn needs
    // both.
    room->SetVisibility(true);
    for (Vec3i p : {Vec3i{0, 0, 0}, Vec3i{1, 0, 0}, Vec3i{2, 0, 0}})
        EXPECT_TRUE(f.Drawn(p)) << p.ToString();
}

TEST(CullingData, ReportsBeforeTheMapExistsRegisterNothingAndLogOnce)
{
    Scene scene("Early");
    SceneObject* object = scene.CreateObject("Map");
    auto* map = object->AddComponent<MapBehaviour>();
    auto* data = object->AddComponent<CullingData>();
    scene.Run();
    // A second, working fixture supplies a genuine slot, so the calls below are turned down for
    // want of a map and not because of the slot.
    CullingFixture f(kinds());
    Slot& slot = f.Place({0, 0, 0}, "Room");
    LogCapture log;
    // Three calls in a row share one error; Initialize allows one more, which the AddSlot after it
    // uses up.
    data->AddSlot(slot);
    data->RemoveSlot(slot);
    data->ClearOutdatedSlots();
    // Initialised for a map behaviour whose map failed: still nothing.
    data->Initialize(*map);
    data->AddSlot(slot);
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 2u) << "one before and one after the failed map";
    EXPECT_TRUE(data->RoomsByPosition.empty() && data->Chunks.empty() && data->ChunksInRange.empty());
    EXPECT_FALSE(data->Initialized());
}
