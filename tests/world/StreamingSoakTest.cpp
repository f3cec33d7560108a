#include "CityFixture.h"
#include "SolverInvariants.h"
#include "catalogue/Module.h"
#include "engine/core/Log.h"
#include "solver/Slot.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace
{
class StreamingSoakTest : public CityFixture
{
};

// The city streams around a target flying a winding path at 20 units per second for a minute of
// game time; the free-running generator races the frames. Afterwards every collapsed slot of a
// generated chunk near the target has exactly one object with the right name, place and turn,
// those of chunks released far behind have none, and no two neighbours break the neighbour sets.
TEST_F(StreamingSoakTest, AMinuteOfFlightBuildsEveryGeneratedChunkSoundly)
{
    LogCapture log;
    StartCity();
    WindingFlight flight;
    for (int frame = 0; frame < 3000; frame++)
    {
        rig->SetLocalPosition(flight.Advance(0.02));
        engine.Frame();
        // Gives the generator real time to race the frames in; on a slow machine (or under a
        // sanitizer) the flight waits now and then so that the city still grows along it.
        std::this_thread::sleep_for(std::chrono::microseconds(700));
        auto waited = std::chrono::steady_clock::now();
        while (frame % 100 == 99 && generator->ChunksGenerated() < frame / 100 &&
               std::chrono::steady_clock::now() - waited < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Running);
    long before = generator->ChunksGenerated();
    generator->Stop();
    EXPECT_LE(generator->ChunksGenerated() - before, 1) << "only a chunk finishing as the stop came counts";
    EXPECT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Stopped);
    std::vector<Vec3i> chunks = generator->GeneratedChunks();
    EXPECT_GT(chunks.size(), 20u);

    map->BuildAllSlots();
    for (int frame = 0; frame < 100 && map->ChunksAwaitingRebuild() > 0; frame++)
        engine.Frame();
    engine.Frame();
    ASSERT_EQ(map->ChunksAwaitingRebuild(), 0u);
    std::map<std::string, std::vector<SceneObject*>> byCell;
    for (SceneObject* block : map->Blocks())
    {
        size_t open = block->Name.rfind(" (");
        ASSERT_NE(open, std::string::npos) << block->Name;
        byCell[block->Name.substr(open + 1)].push_back(block);
    }
    InfiniteMap& grid = *map->GetMap();
    const int cs = generator->ChunkSize;
    size_t checked = 0, released = 0;
    for (Vec3i chunk : chunks)
        for (int x = 0; x < cs; x++)
            for (int y = 0; y < grid.Height; y++)
                for (int z = 0; z < cs; z++)
                {
                    Vec3i p(chunk.x * cs + x, y, chunk.z * cs + z);
                    ASSERT_TRUE(grid.IsSlotInitialized(p)) << p.ToString();
                    Slot& slot = *grid.GetSlot(p);
                    if (!slot.Collapsed())
                        continue;
                    const std::vector<SceneObject*>& built = byCell[p.ToString()];
                    if (map->IsChunkReleased(chunk))
                    {
                        // Far behind the target: the slots keep their modules, the scene nothing.
                        EXPECT_TRUE(built.empty() && !slot.Instance) << p.ToString() << " is released";
                        released++;
                        continue;
                    }
                    if (!slot.Module->Prototype->Spawn)
                    {
                        EXPECT_TRUE(built.empty()) << p.ToString() << " spawns nothing";
                        continue;
                    }
                    ASSERT_EQ(built.size(), 1u) << p.ToString();
                    SceneObject* object = built.front();
                    EXPECT_EQ(slot.Instance.Get(), object);
                    EXPECT_EQ(object->Name, slot.Module->Template->Name + " " + p.ToString());
                    EXPECT_EQ(object->WorldPosition(), map->GetWorldspacePosition(p));
                    Quat turn = Quat::Euler(0, 90.0f * slot.Module->Rotation, 0);
                    EXPECT_NEAR(std::fabs(Quat::Dot(object->WorldRotation(), turn)), 1.0f, 1e-5f)
                        << p.ToString();
                    checked++;
                }
    // The generator races the frames, so only the last few chunks lie near the target's end.
    EXPECT_GT(checked, 100u);
    EXPECT_GT(released, 500u);
    EXPECT_EQ(SolverInvariants::CheckLegalNeighbours(grid), "");
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}
} // namespace
