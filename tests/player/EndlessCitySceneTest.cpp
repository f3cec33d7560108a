/*
 * Drives the shipped scene list, assets and bindings through a real Engine for one long run of
 * falling, flying, landing and walking on. The fixture makes its static settings before the test
 * starts the scene. The test then alternates play, which swaps in a new input script, with frames
 * or settle, which advance the engine. Scripts are placed by the shared frame counter, so engine
 * frames have to be run through frames to keep later events on time.
 */
#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/loop/Engine.h"
#include "engine/physics/CapsuleMover.h"
#include "engine/physics/Physics.h"
#include "player/FirstPersonController.h"
#include "player/FlightController.h"
#include "world/CatalogueLibrary.h"
#include "world/GenerateMapNearPlayer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{
// The shipped Endless City scene with its generator in lockstep, driven by input scripts.
class EndlessCityScene : public ::testing::Test
{
protected:
    EndlessCityScene()
    {
        RegisterGameComponents();
        CatalogueLibrary::SetAssetsRoot(EC_SOURCE_DIR "/assets");
        Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
        engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
        GenerateMapNearPlayer::SetLockstep(true);
    }
    // Lockstep is set by a static call and would outlive the fixture, so it is switched off for
    // whatever test runs next in the process.
    ~EndlessCityScene() override { GenerateMapNearPlayer::SetLockstep(false); }

    // Events (JSON text of the list) with frames counted from the next frame.
    void play(const std::string& events)
    {
        auto data = nlohmann::json::parse(R"({"events": )" + events + "}");
        // Shifts script-relative frames to the fixture's count: after settle(150), an event at
        // frame 0 becomes frame 150. An event without a numeric frame makes get throw.
        for (auto& event : data["events"])
            event["frame"] = event["frame"].get<long>() + frame;
        engine.SetInputSource(std::make_unique<InputScript>(InputScript::Parse(data.dump(), "test script")));
    }
    void frames(int count)
    {
        for (int i = 0; i < count; i++, frame++)
            engine.Frame();
    }

    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    long frame = 0;
};

TEST_F(EndlessCityScene, ThePlayerFallsOntoTheCityFliesAMinuteAtTopSpeedAndLandsOnItAgain)
{
    // Capturing starts before the scene loads, so the final check for errors covers loading as
    // well as play.
    LogCapture log;
    engine.StartScene("Endless City");
    SceneObject* body = engine.ActiveScene()->Find("Player");
    ASSERT_TRUE(body);
    auto* walking = body->GetComponent<FirstPersonController>();
    auto* flight = body->GetComponent<FlightController>();
    auto* mover = body->GetComponent<CapsuleMover>();
    ASSERT_TRUE(walking && flight && mover);
    EXPECT_TRUE(walking->Enabled());
    EXPECT_FALSE(flight->Enabled()) << "flight starts disabled";

    float deepest = 0;
    auto settle = [&](int count)
    {
        for (int i = 0; i < count; i++)
        {
            frames(1);
            // Sampled after each frame, because an overlap may be gone again once the body rests.
            // The flight loop calls frames directly, so its overlaps are not counted.
            deepest = std::max(deepest, mover->OverlapDepth());
        }
    };
    settle(150);
    EXPECT_EQ(walking->TimeInAir(), 0.0f) << "came down on the city";
    EXPECT_GT(body->WorldPosition().y, 1.0f);

    play(R"([{"frame": 0, "press": "m"}, {"frame": 0, "axis": "Move Y", "value": 1}])");
    frames(1);
    ASSERT_TRUE(flight->Enabled() && !walking->Enabled());
    Vec3 start = body->WorldPosition();
    EXPECT_EQ(start.y, 14.0f);
    for (int i = 0; i < 60 * 50; i++)
    {
        frames(1);
        ASSERT_EQ(body->WorldPosition().y, 14.0f) << "frame " << i;
    }
    EXPECT_EQ(flight->Velocity, FlightController::MAX_VELOCITY);
    Vec3 end = body->WorldPosition();
    float flown = Vec3::Distance(start, end);
    // 3000 frames of 0.02 s at 20 units per second would make 1200 units; asking for 1100 leaves
    // five seconds' worth for gathering speed.
    EXPECT_GT(flown, 55 * 20.0f) << "a minute, most of it at 20 units per second";

    play(R"([{"frame": 0, "press": "m"}, {"frame": 0, "axis": "Move Y", "value": 0}])");
    settle(200);
    ASSERT_TRUE(walking->Enabled() && !flight->Enabled());
    EXPECT_EQ(walking->TimeInAir(), 0.0f) << "landed";
    RaycastHit below;
    // The sphere's lowest point ends 0.45 + 0.7 = 1.15 below the body's centre. With the feet 1.0
    // below it, as the printed height assumes, ground up to 0.15 under them still counts.
    ASSERT_TRUE(Physics::SphereCast(body->WorldPosition(), 0.45f, {0, -1, 0}, 0.7f, below, body))
        << "stands on something";
    std::string ground = below.HitCollider->Object()->GetPath();
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(ground.rfind("Map/", 0), 0u) << "on a block the generator built out there: " << ground;
    EXPECT_LT(deepest, 0.05f);
    fmt::print("flew {:.0f} units from ({:.1f} {:.1f}) to ({:.1f} {:.1f}), landed at height {:.2f} on {}\n",
               flown, start.x, start.z, end.x, end.z, body->WorldPosition().y - 1.0f, ground);

    play(R"([{"frame": 0, "axis": "Move Y", "value": 1}, {"frame": 0, "axis": "Look X", "value": 0.3}])");
    Vec3 before = body->WorldPosition();
    frames(100);
    EXPECT_GT(Vec3::Distance(before, body->WorldPosition()), 0.2f) << "walking resumes";
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}
} // namespace
