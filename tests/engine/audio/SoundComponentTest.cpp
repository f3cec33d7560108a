#include "engine/audio/Audio.h"
#include "engine/audio/Sound.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// Each Sound below names a clip the bank lacks, so the warning "no clip named ..." tells which
// one played (the bank warns once per name).
class SoundComponentTest : public ::testing::Test
{
protected:
    SoundComponentTest()
    {
        EXPECT_TRUE(Audio::Start(EC_SOURCE_DIR "/assets/audio/sounds.json"));
        engine.SetScene(std::make_unique<Scene>("Sounds"));
        scene = engine.ActiveScene();
    }
    ~SoundComponentTest() override { Audio::Stop(); }

    Sound* sound(SceneObject& object, const char* clip, const char* playOn)
    {
        auto* made = object.AddComponent<Sound>();
        made->Clip = clip;
        made->PlayOn = playOn;
        return made;
    }

    bool played(const std::string& clip) const
    {
        for (const std::string& warning : log.Messages(LogLevel::Warning))
            if (warning.find("no clip named '" + clip + "'") != std::string::npos)
                return true;
        return false;
    }

    LogCapture log;
    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    Scene* scene = nullptr;
};

// An event plays the object's Sounds listening for it, and only those; an event nobody listens
// for plays the bank's clip of its name.
TEST_F(SoundComponentTest, EventsPlayTheirListenersElseTheBanksClip)
{
    SceneObject* gun = scene->CreateObject("Gun");
    sound(*gun, "bang-at-start", "Start");
    sound(*gun, "own-shot", "Event")->Event = "shot";
    sound(*gun, "own-jump", "Event")->Event = "jump";
    engine.Frame();
    EXPECT_TRUE(played("bang-at-start"));
    EXPECT_FALSE(played("own-shot"));
    EXPECT_FALSE(Sound::Fire(*gun, "shot"));
    EXPECT_TRUE(played("own-shot"));
    EXPECT_FALSE(played("own-jump"));
    SceneObject* other = scene->CreateObject("Other");
    EXPECT_TRUE(Sound::Fire(*other, "shot")) << "the bank's shot did not play";
    EXPECT_FALSE(Sound::Fire(*other, "no-such-event"));
}

// A contact plays a "Contact" Sound when the other party has its tag (or any, without one).
TEST_F(SoundComponentTest, ContactsPlayOnTheirTag)
{
    SceneObject* floor = scene->CreateObject("Floor");
    floor->SetLocalPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->Size = {10, 1, 10};
    sound(*floor, "ball-landed", "Contact")->Tag = "Ball";
    sound(*floor, "crate-landed", "Contact")->Tag = "Crate";
    sound(*floor, "anything-landed", "Contact");
    SceneObject* ball = scene->CreateObject("Ball");
    ball->Tag = "Ball";
    ball->SetLocalPosition({0, 1, 0});
    ball->AddComponent<SphereCollider>()->Radius = 0.25f;
    ball->AddComponent<PhysicsBody>();
    engine.Run(60);
    EXPECT_TRUE(played("ball-landed"));
    EXPECT_TRUE(played("anything-landed"));
    EXPECT_FALSE(played("crate-landed"));
}

// A PlayOn that is none of the four is a configuration error naming the object.
TEST_F(SoundComponentTest, AnUnknownPlayOnIsAnError)
{
    SceneObject* object = scene->CreateObject("Speaker");
    sound(*object, "hum", "Sometimes");
    engine.Frame();
    auto errors = log.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("PlayOn"), std::string::npos);
    EXPECT_NE(errors[0].find("Sometimes"), std::string::npos);
}
} // namespace
