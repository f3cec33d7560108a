/*
 * Checks which sound events movement fires by reading the log: each event is tied to a clip named
 * after it, and heard looks for that name among the captured warnings. One fixture pushes a ball
 * with velocity components, the other uses the walking controller from PlayerScene. Both start
 * Audio before adding Sounds and stop it on teardown. Captured warnings are not cleared during a
 * test, so a check that an event has not come must stand before the action that causes it.
 */
#include "player/Footsteps.h"

#include "PlayerScene.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Sound.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/KeyCode.h"
#include "engine/loop/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/SphereCollider.h"
#include "player/AddPlayerControlledVelocity.h"

#include <gtest/gtest.h>

namespace
{
// A level player (a ball pushed by keys) with Footsteps; each event it fires plays a Sound whose
// clip the bank lacks, so the bank's one warning per name tells which events came.
class FootstepsTest : public ::testing::Test
{
protected:
    FootstepsTest()
    {
        EXPECT_TRUE(Audio::Start(EC_SOURCE_DIR "/assets/audio/sounds.json"));
        engine.SetScene(std::make_unique<Scene>("Yard"));
        Scene& scene = *engine.ActiveScene();
        SceneObject* floor = scene.CreateObject("Floor");
        // A box 1 high centred at -0.5 has its top at 0, where the ball of radius 0.5 centred at
        // 0.5 just touches it. Starting higher would add a landing of its own, which could satisfy
        // the last check without any hop.
        floor->SetLocalPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->Size = {40, 1, 40};
        player = scene.CreateObject("Player");
        player->SetLocalPosition({0, 0.5f, 0});
        player->AddComponent<SphereCollider>()->Radius = 0.5f;
        player->AddComponent<PhysicsBody>()->LinearDamping = 0.5f;
        auto* forward = player->AddComponent<AddPlayerControlledVelocity>();
        forward->v3Force = {0, 0, 0.3f};
        forward->keyPositive = 'w';
        auto* hop = player->AddComponent<AddPlayerControlledVelocity>();
        hop->v3Force = {0, 0.6f, 0};
        hop->keyPositive = KeyCode::SPACE;
        player->AddComponent<Footsteps>();
        for (const char* event : {"step-walk", "step-run", "hop", "land"})
        {
            auto* sound = player->AddComponent<Sound>();
            sound->PlayOn = "Event";
            sound->Event = event;
            sound->Clip = std::string("heard-") + event;
        }
    }
    // A destructor's body runs before the members are destroyed, so audio stops while the engine
    // and its scene still exist.
    ~FootstepsTest() override { Audio::Stop(); }

    bool heard(const std::string& event) const
    {
        // The quotes are part of the search, so only the whole clip name matches.
        for (const std::string& warning : log.Messages(LogLevel::Warning))
            if (warning.find("'heard-" + event + "'") != std::string::npos)
                return true;
        return false;
    }

    // Declared ahead of engine, so it is built first and destroyed last, and it is already
    // capturing when the constructor adds the Sounds.
    LogCapture log;
    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    SceneObject* player = nullptr;
};

// Standing still makes no sound; rolling along the floor makes steps; a hop leaves the floor with
// a hop and comes back with a landing.
TEST_F(FootstepsTest, StepsHopsAndLandings)
{
    // The key changes fall on the borders of the runs below: frames 0 to 39 stand still, 40 to 99
    // hold w, and the last 150 hold space from 150 to 159 and leave 90 frames for coming down.
    // Changing a run's length means moving these frames too.
    engine.SetInputSource(std::make_unique<InputScript>(InputScript::Parse(R"({"events": [
        {"frame": 40, "keyDown": "w"}, {"frame": 100, "keyUp": "w"},
        {"frame": 150, "keyDown": "space"}, {"frame": 160, "keyUp": "space"}]})",
                                                                           "test script")));
    engine.Run(40);
    EXPECT_FALSE(heard("step-walk") || heard("step-run")) << "steps while standing";
    engine.Run(60);
    EXPECT_GT(player->WorldPosition().z, 1.5f);
    // Either step event will do, so the check does not depend on which of the two this ball brings
    // about.
    EXPECT_TRUE(heard("step-walk") || heard("step-run")) << "no steps while moving";
    EXPECT_FALSE(heard("hop"));
    engine.Run(150);
    EXPECT_TRUE(heard("hop"));
    EXPECT_TRUE(heard("land"));
}
// The walking controller's sounds: steps by distance walked, a jump and its landing.
class WalkingSoundsTest : public PlayerScene
{
protected:
    WalkingSoundsTest() { EXPECT_TRUE(Audio::Start(EC_SOURCE_DIR "/assets/audio/sounds.json")); }
    ~WalkingSoundsTest() override { Audio::Stop(); }

    bool heard(const std::string& event) const
    {
        for (const std::string& warning : log.Messages(LogLevel::Warning))
            if (warning.find("'heard-" + event + "'") != std::string::npos)
                return true;
        return false;
    }

    // Built after the PlayerScene base but before the constructor's body, so it captures from
    // before Audio starts.
    LogCapture log;
};

TEST_F(WalkingSoundsTest, StepsJumpsAndLandings)
{
    floor();
    SceneObject* body = player();
    for (const char* event : {"step-walk", "jump", "land"})
    {
        auto* sound = body->AddComponent<Sound>();
        sound->PlayOn = "Event";
        sound->Event = event;
        sound->Clip = std::string("heard-") + event;
    }
    frames(5);
    EXPECT_FALSE(heard("step-walk"));
    // Forward is held through all 60 frames run next. The checks after them also show that walking
    // alone fires no jump.
    play("[" + axis(0, "Move Y", 1) + "," + axis(60, "Move Y", 0) + "]");
    frames(60);
    EXPECT_GT(body->WorldPosition().z, 0.8f);
    EXPECT_TRUE(heard("step-walk")) << body->WorldPosition().z;
    EXPECT_FALSE(heard("jump"));
    // Jump is held for three frames; the run of 80 has to be long enough for both the rise and the
    // landing, since the two events are read only at its end.
    play("[" + axis(0, "Jump", 1) + "," + axis(3, "Jump", 0) + "]");
    frames(80);
    EXPECT_TRUE(heard("jump"));
    EXPECT_TRUE(heard("land"));
}
} // namespace
