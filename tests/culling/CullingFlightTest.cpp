#include "CityViews.h"
#include "CullingFixture.h"
#include "culling/CullingData.h"
#include "culling/CullingDebug.h"
#include "culling/RangeCulling.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Scene.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "world/GenerateMapNearPlayer.h"
#include "world/MapBehaviour.h"

#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <mutex>

namespace
{
// The shipped city with its player as the generator's target, flown by hand: the player's own
// controllers and capsule stand still.
struct HandFlownCity
{
    HandFlownCity()
        : engine(CityViews::StartCity(11)), map(engine->ActiveScene()->Find("Map")),
          rig(engine->ActiveScene()->Find("Player"))
    {
        if (rig)
            for (const auto& component : rig->GetAllComponents())
                component->SetEnabled(false);
    }
    std::unique_ptr<Engine> engine;
    SceneObject* map;
    SceneObject* rig;
};
} // namespace

// Flying a long way over the city, the range culling keeps the number of active blocks bounded and
// the release of far chunks the number of block objects, while the city behind stays in the map;
// the registry the streaming built is the one the final blocks give.
TEST(CullingFlight, ActiveBlocksStayBoundedOverALongFlight)
{
    LogCapture log(false);
    HandFlownCity city;
    Engine& engine = *city.engine;
    SceneObject* map = city.map;
    SceneObject* rig = city.rig;
    ASSERT_TRUE(map && rig);
    auto* range = map->GetComponent<RangeCulling>();

    // 1.5 km at 20 units per second, the top flight speed, along a gentle curve.
    const int frames = 1500;
    std::vector<size_t> active, built;
    for (int frame = 0; frame < frames; frame++)
    {
        float s = static_cast<float>(frame);
        rig->SetWorldPosition({s, 15.0f, 40.0f * std::sin(s / 200.0f)});
        ASSERT_EQ(engine.Run(1), 1) << "the scene ended at frame " << frame;
        size_t on = 0;
        std::vector<SceneObject*> blocks = map->GetComponent<MapBehaviour>()->Blocks();
        for (SceneObject* block : blocks)
            on += block->ActiveSelf() ? 1 : 0;
        active.push_back(on);
        built.push_back(blocks.size());
    }
    std::string report;
    for (int frame = 149; frame < frames; frame += 150)
        report +=
            fmt::format("  frame {:4}: {:5} active of {:6} built\n", frame + 1, active[frame], built[frame]);
    auto* generator = map->GetComponent<GenerateMapNearPlayer>();
    std::cout << "active block objects over the flight (" << generator->ChunksGenerated() << " chunks, "
              << GenerateMapNearPlayer::StateName(generator->GetState()) << "):\n"
              << report;
    size_t firstHalf = *std::max_element(active.begin() + 100, active.begin() + frames / 2);
    size_t secondHalf = *std::max_element(active.begin() + frames / 2, active.end());
    EXPECT_LT(secondHalf, firstHalf * 3 / 2) << "active blocks grow with the distance flown";
    // The city behind stays in the map; its blocks near the flight stand built, inactive, and
    // those far behind are released.
    EXPECT_GT(built.back(), 2 * active.back()) << "the blocks around the flight are there, inactive";
    size_t firstBuilt = *std::max_element(built.begin() + 100, built.begin() + frames / 2);
    size_t secondBuilt = *std::max_element(built.begin() + frames / 2, built.end());
    EXPECT_LT(secondBuilt, firstBuilt * 3 / 2) << "block objects grow with the distance flown";
    EXPECT_GT(map->GetComponent<MapBehaviour>()->ReleasedChunks(), 50);
    EXPECT_GT(range->Updates(), 100);

    // What streaming registered is what the final blocks alone give.
    generator->Stop();
    auto* mapBehaviour = map->GetComponent<MapBehaviour>();
    mapBehaviour->BuildAllSlots();
    auto* data = map->GetComponent<CullingData>();
    {
        std::lock_guard lock(mapBehaviour->MapLock());
        data->ClearOutdatedSlots();
    }
    RegistrySnapshot streamed = RegistrySnapshot::Of(*data);
    RegistrySnapshot direct;
    {
        std::lock_guard lock(mapBehaviour->MapLock());
        direct = RegistrySnapshot::OfBuiltBlocks(*mapBehaviour);
    }
    EXPECT_EQ(streamed.Rooms, direct.Rooms);
    EXPECT_EQ(streamed.Portals, direct.Portals);
    EXPECT_EQ(streamed.ChunkBlocks, direct.ChunkBlocks);

    for (const auto& error : log.Messages(LogLevel::Error))
        ADD_FAILURE() << error;
    GenerateMapNearPlayer::SetLockstep(false);
}

// The demo's fault: flying over the city with the culling switched off showed only its roofs and
// streets, since every room built meanwhile stayed hidden.
TEST(CullingFlight, FlyingWithTheCullingOffDrawsEveryRoomBuiltOnTheWay)
{
    LogCapture log(false);
    HandFlownCity city;
    SceneObject* map = city.map;
    SceneObject* rig = city.rig;
    ASSERT_TRUE(map && rig);
    auto* debug = map->GetComponent<CullingDebug>();
    auto* data = map->GetComponent<CullingData>();
    ASSERT_TRUE(debug && data);
    auto fly = [&](int from, int to)
    {
        for (int frame = from; frame < to; frame++)
        {
            float s = static_cast<float>(frame);
            rig->SetWorldPosition({s, 15.0f, 20.0f * std::sin(s / 100.0f)});
            city.engine->Run(1);
        }
    };
    // Rooms hidden from the sky and rooms out of range when the switch goes off, then rooms built
    // while it is off.
    fly(0, 100);
    debug->CullingOn = false;
    size_t before = data->RoomsByPosition.size();
    fly(100, 300);
    ASSERT_GT(data->RoomsByPosition.size(), before + 100) << "rooms were built during the flight";
    auto hidden = [&]
    {
        int count = 0;
        for (const auto& [address, chunk] : data->Chunks)
            for (const auto& room : chunk->Rooms)
                count += room->Visible ? 0 : 1;
        return count;
    };
    EXPECT_EQ(hidden(), 0);

    debug->CullingOn = true;
    fly(300, 302);
    EXPECT_GT(hidden(), 0) << "on again, the pass hides what the camera does not see";
    GenerateMapNearPlayer::SetLockstep(false);
}
