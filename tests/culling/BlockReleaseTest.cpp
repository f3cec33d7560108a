#include "CullingFixture.h"
#include "catalogue/BoundaryConstraint.h"
#include "catalogue/Module.h"
#include "catalogue/ModulePrototype.h"
#include "culling/RangeCulling.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/loop/Engine.h"
#include "engine/math/Quat.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "world/CatalogueLibrary.h"
#include "world/GenerateMapNearPlayer.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace
{
using BlockList = std::map<std::string, std::string>;

// The entries in which two block lists differ, one a line ("" when they agree).
std::string differences(const BlockList& a, const BlockList& b)
{
    std::string text;
    for (const auto& [cell, block] : a)
        if (auto found = b.find(cell); found == b.end() || found->second != block)
            text += cell + ": " + block + " | " + (found == b.end() ? "none" : found->second) + "\n";
    for (const auto& [cell, block] : b)
        if (!a.contains(cell))
            text += cell + ": none | " + block + "\n";
    return text;
}

// A small streamed city of the shipped catalogue: chunks of 2 x 6 x 2 slots generated within 10
// units of a target moved by hand, one search after another on the test's thread, and built by the
// map component's building step frame by frame. The target carries the camera of a range culling
// of 10 units. With a release distance, chunks far from the target drop their blocks.
class StreamedCity
{
public:
    explicit StreamedCity(float releaseDistance)
    {
        CatalogueLibrary::SetAssetsRoot(EC_SOURCE_DIR "/assets");
        Random::InitState(5);
        engine.SetScene(std::make_unique<Scene>("Release"));
        Scene& scene = *engine.ActiveScene();
        target = scene.CreateObject("Target");
        auto* camera = target->AddComponent<CameraHandle>();
        SceneObject* object = scene.CreateObject("Map");
        map = object->AddComponent<MapBehaviour>();
        map->BoundaryConstraints = {{0, BoundaryConstraint::ConstraintDirection::Down,
                                     BoundaryConstraint::ConstraintMode::EnforceConnector, 5},
                                    {-1, BoundaryConstraint::ConstraintDirection::Up,
                                     BoundaryConstraint::ConstraintMode::EnforceConnector, 0}};
        map->ReleaseDistance = releaseDistance;
        data = object->AddComponent<CullingData>();
        range = object->AddComponent<RangeCulling>();
        range->Camera = camera;
        range->Range = 10.0f;
        generator = object->AddComponent<GenerateMapNearPlayer>();
        generator->Target = target;
        generator->ChunkSize = 2;
        generator->Range = 10.0f;
        // Prepared only: no thread, the searches run here.
        EXPECT_TRUE(generator->Prepare());
    }

    // Moves the target to position, lets the generator catch up and runs one frame.
    void Step(Vec3 position)
    {
        target->SetWorldPosition(position);
        engine.Frame();
        while (generator->Generate())
        {
        }
    }
    // Moves the target in steps of at most one unit along a line. After every frame, no exterior
    // block farther than the range culling's reach is active (none pops up far away).
    void Fly(Vec3 to)
    {
        Vec3 from = target->WorldPosition();
        int steps = static_cast<int>(std::ceil(Vec3::Distance(from, to)));
        for (int i = 1; i <= steps; i++)
        {
            Step(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            std::string shown = ShownBeyondReach();
            EXPECT_EQ(shown, "") << "at " << target->WorldPosition().x << ", " << target->WorldPosition().z;
            if (!shown.empty())
                return;
        }
    }
    // The active exterior blocks beyond the range culling's reach (a block's half diagonal added).
    std::string ShownBeyondReach() const
    {
        std::string shown;
        Vec3 camera = target->WorldPosition();
        for (SceneObject* block : map->Blocks())
        {
            Vec3 p = block->WorldPosition();
            const Module& module = *map->GetMap()->GetSlot(map->GetMapPosition(p))->Module;
            if (block->ActiveSelf() && !module.Prototype->IsInterior &&
                std::hypot(p.x - camera.x, p.z - camera.z) > range->ShownReach() + std::sqrt(2.0f))
                shown += block->Name + " ";
        }
        return shown;
    }
    // Frames until nothing waits to be built.
    void Settle()
    {
        for (int frame = 0; frame < 500; frame++)
        {
            engine.Frame();
            if (map->GetMap()->BuildQueue().empty() && map->ChunksAwaitingRebuild() == 0)
                break;
        }
        engine.Frame();
        ASSERT_TRUE(map->GetMap()->BuildQueue().empty());
        ASSERT_EQ(map->ChunksAwaitingRebuild(), 0u);
    }

    // Every block object by its slot position: name, world position, turn (degrees) and, when
    // asked, an exterior block's active flag. (An interior block takes the range state of the
    // chunk its room is listed in, and which chunk that is depends on the order the room's slots
    // were registered in.)
    BlockList Blocks(bool active = true) const
    {
        BlockList blocks;
        for (SceneObject* block : map->Blocks())
        {
            Vec3i cell = map->GetMapPosition(block->WorldPosition());
            Vec3 p = block->WorldPosition();
            float yaw = block->WorldRotation().EulerAngles().y;
            std::string text = block->Name + " at " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                               std::to_string(p.z) + " turned " +
                               std::to_string(std::lround(yaw + 360) % 360);
            if (active && !map->GetMap()->GetSlot(cell)->Module->Prototype->IsInterior)
                text += block->ActiveSelf() ? " active" : " inactive";
            auto [it, added] = blocks.emplace(cell.ToString(), text);
            EXPECT_TRUE(added) << "two blocks at " << cell.ToString() << ": " << it->second << ", " << text;
        }
        return blocks;
    }
    // Only the blocks of chunks whose centre lies within distance of point.
    BlockList BlocksNear(Vec3 point, float distance, bool active = true) const
    {
        BlockList near;
        for (const auto& [cell, text] : Blocks(active))
        {
            Vec3i position = ParseCell(cell);
            BlockChunks chunks;
            chunks.Reset(map->ChunkSize());
            if (chunks.Distance(point, Vec3{}, chunks.AddressOf(position)) <= distance)
                near.emplace(cell, text);
        }
        return near;
    }
    static Vec3i ParseCell(const std::string& text)
    {
        Vec3i p;
        std::sscanf(text.c_str(), "(%d, %d, %d)", &p.x, &p.y, &p.z);
        return p;
    }

    // What the registry holds against what a registry made from the blocks standing now holds.
    void ExpectRegistryAsFromScratch()
    {
        std::lock_guard lock(map->MapLock());
        data->ClearOutdatedSlots();
        RegistrySnapshot streamed = RegistrySnapshot::Of(*data);
        RegistrySnapshot direct = RegistrySnapshot::OfBuiltBlocks(*map);
        EXPECT_FALSE(streamed.Rooms.empty());
        EXPECT_EQ(streamed.Rooms, direct.Rooms);
        EXPECT_EQ(streamed.Portals, direct.Portals);
        EXPECT_EQ(streamed.ChunkBlocks, direct.ChunkBlocks);
        for (const std::string& chunk : streamed.ChunkBlocks)
            EXPECT_EQ(chunk.find("destroyed"), std::string::npos) << chunk;
    }

    // Released chunks hold no objects: no chunk object, no slot with an instance, no block.
    void ExpectReleasedChunksEmpty()
    {
        std::lock_guard lock(map->MapLock());
        InfiniteMap& grid = *map->GetMap();
        size_t released = 0;
        for (Vec3i address : generator->GeneratedChunks())
        {
            if (!map->IsChunkReleased(address))
                continue;
            released++;
            EXPECT_EQ(map->ChunkObject(address), nullptr) << address.ToString();
            for (int i = 0; i < map->ChunkSize() * map->ChunkSize() * grid.Height; i++)
            {
                BlockChunks chunks;
                chunks.Reset(map->ChunkSize());
                Vec3i p = chunks.SlotPosition(address, i, grid.Height);
                EXPECT_FALSE(grid.GetSlot(p)->Instance) << p.ToString();
            }
        }
        EXPECT_GT(released, 0u);
        for (SceneObject* block : map->Blocks())
            EXPECT_FALSE(map->IsChunkReleased(map->ChunkAddress(map->GetMapPosition(block->WorldPosition()))))
                << block->Name;
        // Under the map only the objects of chunks that are not released are left (the frame that
        // released the others has ended).
        for (const auto& chunk : map->Object()->GetChildren())
        {
            Vec3i address;
            ASSERT_EQ(
                std::sscanf(chunk->Name.c_str(), "Chunk (%d, %d, %d)", &address.x, &address.y, &address.z), 3)
                << chunk->Name;
            EXPECT_FALSE(map->IsChunkReleased(address)) << chunk->Name;
            EXPECT_EQ(map->ChunkObject(address), chunk.get()) << chunk->Name;
            EXPECT_FALSE(chunk->IsDestroyPending()) << chunk->Name;
        }
    }

    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    SceneObject* target = nullptr;
    MapBehaviour* map = nullptr;
    CullingData* data = nullptr;
    RangeCulling* range = nullptr;
    GenerateMapNearPlayer* generator = nullptr;
};

// Flying out until the start is released (and its slots are kept in compact form) and back again,
// the returning target finds the same city block for block (name, position, turn, and active where the range culling shows it) as a
// city that kept every block, while the chunks far behind hold no objects, and the culling
// registry is the one the standing blocks give.
TEST(BlockRelease, AReturnTripFindsTheSameCityAndRegistry)
{
    LogCapture log(false);
    StreamedCity releasing(20.0f), keeping(0.0f);
    const float rebuild = releasing.map->RebuildDistance();
    ASSERT_GT(rebuild, 0.0f);
    const Vec3 start{1, 14, 1}, far{150, 14, 40};
    for (StreamedCity* city : {&releasing, &keeping})
    {
        city->Step(start);
        city->Settle();
    }
    // Blocks made before the range culling first acted are active whatever their distance, so
    // the start is compared without the active flags.
    BlockList atStart = releasing.Blocks(false);
    ASSERT_GT(atStart.size(), 50u);
    EXPECT_EQ(differences(atStart, keeping.Blocks(false)), "");

    for (StreamedCity* city : {&releasing, &keeping})
    {
        city->Fly(far);
        city->Settle();
    }
    EXPECT_GT(releasing.map->ReleasedChunks(), 10);
    EXPECT_EQ(keeping.map->ReleasedChunks(), 0);
    EXPECT_LT(releasing.map->Blocks().size() * 2, keeping.map->Blocks().size());
    EXPECT_TRUE(releasing.map->IsChunkReleased({0, 0, 0}));
    // The slots around the start are kept in compact form now, and come back from it.
    EXPECT_GT(releasing.map->CompactedBlocks(), 0);
    {
        std::lock_guard lock(releasing.map->MapLock());
        EXPECT_TRUE(releasing.map->GetMap()->IsBlockCompact({0, 0, 0}));
    }
    EXPECT_FALSE(releasing.data->DroppedChunks().empty()) << "emptied culling chunks out of range go";
    EXPECT_LT(releasing.data->Chunks.size(), keeping.data->Chunks.size());
    releasing.ExpectReleasedChunksEmpty();
    releasing.ExpectRegistryAsFromScratch();

    for (StreamedCity* city : {&releasing, &keeping})
    {
        city->Fly(start);
        city->Settle();
    }
    EXPECT_GT(releasing.map->RebuiltChunks(), 10);
    EXPECT_FALSE(releasing.map->IsChunkReleased({0, 0, 0}));
    EXPECT_EQ(differences(releasing.BlocksNear(start, rebuild), keeping.BlocksNear(start, rebuild)), "");
    BlockList back = releasing.BlocksNear(start, rebuild, false);
    for (const auto& [cell, text] : atStart)
        EXPECT_EQ(back[cell], text) << "changed on the way";
    releasing.ExpectReleasedChunksEmpty();
    releasing.ExpectRegistryAsFromScratch();
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

// Chunks reported in bulk, the target gone far away after one building step: the chunks the step
// built, the one it was building and those still waiting in the build queue are all released,
// and on the target's return every slot has exactly the one block a city that kept them has.
TEST(BlockRelease, ChunksReleasedWhileQueuedOrHalfBuiltLoseAndDuplicateNothing)
{
    LogCapture log(false);
    StreamedCity releasing(20.0f), keeping(0.0f);
    const Vec3 start{1, 14, 1}, away{200, 14, 0};
    for (StreamedCity* city : {&releasing, &keeping})
    {
        // All the chunks around the start come at once, before any building step.
        city->target->SetWorldPosition(start);
        city->generator->Update();
        while (city->generator->Generate())
        {
        }
        ASSERT_GT(city->map->GetMap()->BuildQueue().size(), 3u * MapBehaviour::BUILD_BUDGET);
        city->engine.Frame();
    }
    EXPECT_LT(releasing.map->BuiltCount(), 1000);
    size_t queued = releasing.map->GetMap()->BuildQueue().size();
    ASSERT_GT(queued, 0u);
    // One jump away: nothing near the start is generated meanwhile.
    releasing.target->SetWorldPosition(away);
    releasing.engine.Frame();
    EXPECT_TRUE(releasing.map->GetMap()->BuildQueue().empty()) << "slots of released chunks cost nothing";
    // The releases are spread over a few frames.
    EXPECT_GT(releasing.map->ChunksAwaitingRelease(), 0u);
    for (int frame = 0; frame < 20 && releasing.map->ChunksAwaitingRelease() > 0; frame++)
        releasing.engine.Frame();
    releasing.engine.Frame();
    EXPECT_EQ(releasing.map->ChunksAwaitingRelease(), 0u);
    EXPECT_TRUE(releasing.map->Blocks().empty());
    releasing.ExpectReleasedChunksEmpty();

    releasing.Step(start);
    for (StreamedCity* city : {&releasing, &keeping})
        city->Settle();
    // The cities' cameras moved differently, so their range states differ.
    EXPECT_EQ(differences(releasing.Blocks(false), keeping.Blocks(false)), "");
    releasing.ExpectRegistryAsFromScratch();
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}
} // namespace
