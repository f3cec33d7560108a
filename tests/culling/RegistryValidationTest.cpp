#include "CullingFixture.h"
#include "catalogue/Orientations.h"
#include "engine/core/DebugChecks.h"
#include "solver/Slot.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace
{
constexpr int RIGHT = Orientations::RIGHT;

std::vector<std::string> reported;

void record(const std::string& message)
{
    reported.push_back(message);
}

// The self-checks on (in every build), failures recorded instead of aborting.
class SelfChecks
{
public:
    SelfChecks() : wasEnabled(DebugChecks::Enabled()), previous(DebugChecks::SetFailureHandler(&record))
    {
        DebugChecks::SetEnabled(true);
        reported.clear();
    }
    ~SelfChecks()
    {
        DebugChecks::SetFailureHandler(previous);
        DebugChecks::SetEnabled(wasEnabled);
    }

private:
    bool wasEnabled;
    DebugChecks::Handler previous;
};

std::vector<BlockKind> kinds()
{
    return {{"Room", true}, {"Window+X", true, {RIGHT}}, {"Street", false}};
}

// Two rooms side by side, joined by a window portal, with a street beyond: rooms, portals to
// another room and to the outside, exterior blocks, two chunks.
void build(CullingFixture& f)
{
    f.PlaceAll({{0, 0, 0}, {1, 0, 0}}, "Room");
    f.Place({2, 0, 0}, "Window+X");
    f.PlaceAll({{3, 0, 0}, {4, 0, 0}}, "Room");
    f.PlaceAll({{0, 0, 1}, {5, 0, 0}}, "Street");
}

std::string joined(const std::vector<std::string>& problems)
{
    std::string text;
    for (const std::string& p : problems)
        text += p + "\n";
    return text;
}

// A registry broken on purpose in each of the ways its invariants forbid is caught, by Validate
// and, while the self-checks run, at the registry's next change.
TEST(RegistryValidation, EachBrokenInvariantIsFound)
{
    struct Case
    {
        const char* What;
        std::function<void(CullingData&)> Break;
        const char* Expected;
    };
    auto room = [](CullingData& data)
    {
        return data.GetRoom({0, 0, 0});
    };
    const Case cases[] = {
        {"a chunk listed twice in range",
         [](CullingData& d) { d.ChunksInRange.push_back(d.ChunksInRange.front()); },
         "ChunksInRange holds a chunk twice"},
        {"a chunk in range whose flag is off",
         [](CullingData& d) { d.ChunksInRange.front()->SetInRenderRange(false); }, "range flag is off"},
        {"a chunk whose flag is on left out of the list", [](CullingData& d) { d.ChunksInRange.pop_back(); },
         "ChunksInRange holds"},
        {"a room dropped from its chunk's list",
         [&](CullingData& d) { room(d)->ListingChunk->Rooms.clear(); }, "missing from its chunk's list"},
        {"a portal missing from one of its rooms", [&](CullingData& d) { room(d)->Portals.clear(); },
         "not listed by its room"},
        {"an interior block in no room",
         [](CullingData& d) {
             d.RoomsByPosition.erase({1, 0, 0});
         },
         "an interior block in no room"},
        {"a slot in two rooms",
         [](CullingData& d) {
             d.GetRoom({3, 0, 0})->Slots.push_back(d.GetRoom({0, 0, 0})->Slots.front());
         },
         "registered elsewhere"},
        {"an exterior block its chunk lost",
         [](CullingData& d) {
             d.getChunkFromPosition({5, 0, 0}).RemoveBlock(
                 *d.GetMapBehaviour()->GetMap()->GetSlot({5, 0, 0}));
         },
         "an exterior block its chunk does not hold"},
    };
    for (const Case& c : cases)
    {
        CullingFixture f(kinds());
        build(f);
        ASSERT_EQ(joined(f.data->Validate()), "") << c.What << ": sound before";
        c.Break(*f.data);
        std::string problems = joined(f.data->Validate());
        EXPECT_NE(problems.find(c.Expected), std::string::npos) << c.What << ":\n" << problems;
        SelfChecks checks;
        f.data->ClearOutdatedSlots();
        ASSERT_EQ(reported.size(), 1u) << c.What;
        EXPECT_NE(reported[0].find("CullingData after ClearOutdatedSlots:"), std::string::npos)
            << reported[0];
        EXPECT_NE(reported[0].find(c.Expected), std::string::npos) << reported[0];
    }
}

// A room that reaches into the next chunk is listed by the chunk where it began; the next chunk,
// holding nothing else, is dropped, and the registry is sound (its room block lives by its room).
TEST(RegistryValidation, ARoomReachingIntoADroppedChunkIsSound)
{
    SelfChecks checks;
    CullingFixture f(kinds());
    f.Place({2, 0, 0}, "Room");
    f.Place({3, 0, 0}, "Room");
    f.Place({5, 0, 0}, "Street");
    f.data->ClearOutdatedSlots();
    // Out of range, the next chunk is kept by its street block only; when that leaves, it goes.
    f.PutInRange(*f.data->Chunks.at({1, 0, 0}), false);
    f.data->RemoveSlots(std::vector<Slot*>{&f.At({5, 0, 0})});
    f.data->ClearOutdatedSlots();
    EXPECT_EQ(f.data->Chunks.count({1, 0, 0}), 0u) << "the second chunk holds nothing of its own";
    EXPECT_EQ(joined(f.data->Validate()), "");
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// Blocks placed and torn down at random, one by one and a column at a time, keep every invariant
// at every step; removing a column at once ends where removing its blocks one by one ends.
TEST(RegistryValidation, RandomChangesKeepTheInvariantsAndColumnsLeaveAsBlocksDo)
{
    SelfChecks checks;
    const std::vector<std::string> names = {"Room", "Window+X", "Street"};
    for (unsigned seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        CullingFixture together(kinds()), apart(kinds());
        std::vector<Vec3i> cells;
        for (int x = 0; x < 6; x++)
            for (int y = 0; y < 3; y++)
                for (int z = 0; z < 4; z++)
                    cells.push_back({x, y, z});
        for (int step = 0; step < 120; step++)
        {
            Vec3i cell = cells[random() % cells.size()];
            const std::string& kind = names[random() % names.size()];
            for (CullingFixture* f : {&together, &apart})
            {
                if (f->At(cell).Collapsed())
                    f->Remove(cell);
                f->Place(cell, kind);
                f->data->ClearOutdatedSlots();
            }
            if (step % 20 != 19)
                continue;
            // A column leaves: at once in one registry, block by block in the other.
            int x = static_cast<int>(random() % 6);
            std::vector<Slot*> column;
            for (int y = 0; y < 3; y++)
                for (int z = 0; z < 4; z++)
                    if (Slot& slot = together.At({x, y, z}); slot.Instance)
                        column.push_back(&slot);
            together.data->RemoveSlots(column);
            for (Slot* slot : column)
                apart.data->RemoveSlot(apart.At(slot->Position));
            for (CullingFixture* f : {&together, &apart})
                f->data->ClearOutdatedSlots();
            RegistrySnapshot a = RegistrySnapshot::Of(*together.data), b = RegistrySnapshot::Of(*apart.data);
            EXPECT_EQ(a.Rooms, b.Rooms) << "step " << step;
            EXPECT_EQ(a.Portals, b.Portals) << "step " << step;
            EXPECT_EQ(a.ChunkBlocks, b.ChunkBlocks) << "step " << step;
            for (Slot* slot : column)
                for (CullingFixture* f : {&together, &apart})
                {
                    // The objects go as the map component lets them go after a release.
                    Slot& s = f->At(slot->Position);
                    if (SceneObject* instance = s.Instance.Get())
                        instance->DestroyImmediate();
                    s.Instance = {};
                }
        }
        EXPECT_TRUE(reported.empty()) << reported.front();
    }
}
} // namespace

// The occlusion pass reads each room's and chunk's portals from their lists of openings, made
// again only where the registry marks them outdated: lists made before any change (as a pass
// makes them) must, after it, be either marked or still what a full scan of the portals gives.
TEST(RegistryValidation, OpeningsListedBeforeAChangeAreMarkedWhereTheChangeMovedThem)
{
    SelfChecks checks;
    const std::vector<std::string> names = {"Room", "Window+X", "Street"};
    auto listAll = [](CullingData& data)
    {
        for (const auto& [address, chunk] : data.Chunks)
            chunk->ListOpenings();
        for (const auto& [position, room] : data.RoomsByPosition)
            room->ListOpenings();
    };
    for (unsigned seed : {4u, 5u, 6u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        CullingFixture f(kinds());
        for (int step = 0; step < 150; step++)
        {
            listAll(*f.data);
            Vec3i cell{static_cast<int>(random() % 6), static_cast<int>(random() % 3),
                       static_cast<int>(random() % 4)};
            switch (random() % 4)
            {
            case 0: // a block torn down, and its room's other slots registered again
                if (f.At(cell).Collapsed())
                    f.Remove(cell);
                break;
            case 1: // a column released at once
            {
                std::vector<Slot*> column;
                for (int y = 0; y < 3; y++)
                    for (int z = 0; z < 4; z++)
                        if (Slot& slot = f.At({cell.x, y, z}); slot.Instance)
                            column.push_back(&slot);
                f.data->RemoveSlots(column);
                for (Slot* slot : column)
                {
                    slot->Module = nullptr;
                    slot->Instance.Get()->DestroyImmediate();
                    slot->Instance = {};
                }
                break;
            }
            default: // a block placed (joining, merging or splitting rooms)
                f.Place(cell, names[random() % names.size()]);
            }
            ASSERT_EQ(joined(f.data->Validate()), "") << "step " << step;
            listAll(*f.data);
            f.data->ClearOutdatedSlots();
            ASSERT_EQ(joined(f.data->Validate()), "") << "step " << step << ", registered again";
        }
        EXPECT_TRUE(reported.empty()) << reported.front();
    }
}
