#include "app/GameComponents.h"
#include "app/GameServices.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Sound.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/loop/Engine.h"
#include "engine/scene/CameraHandle.h"
#include "gameplay/ProjectileLauncher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace
{
constexpr float DT = 0.02f;
constexpr double RATE = SoundClip::SAMPLE_RATE;

// What the disk driver wrote: interleaved stereo floats.
struct Mix
{
    std::vector<float> Samples;

    size_t Frames() const { return Samples.size() / 2; }
    // Root mean square of one channel (0 left, 1 right, 2 both) from second `from` to `to`.
    double Rms(double from, double to, int channel = 2) const
    {
        const size_t first = std::min(Frames(), static_cast<size_t>(std::max(0.0, from) * RATE));
        const size_t last = std::min(Frames(), static_cast<size_t>(std::max(0.0, to) * RATE));
        double sum = 0.0;
        size_t count = 0;
        for (size_t i = first; i < last; i++)
            for (int c = 0; c < 2; c++)
                if (channel == 2 || channel == c)
                {
                    sum += static_cast<double>(Samples[2 * i + static_cast<size_t>(c)]) *
                           Samples[2 * i + static_cast<size_t>(c)];
                    count++;
                }
        return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    }
    // The largest step from one sample to the next of either channel from second `from` to `to`.
    float LargestStep(double from, double to) const
    {
        const size_t first = std::max<size_t>(1, static_cast<size_t>(from * RATE));
        const size_t last = std::min(Frames(), static_cast<size_t>(to * RATE));
        float largest = 0.0f;
        for (size_t i = first; i < last; i++)
            for (size_t c = 0; c < 2; c++)
                largest = std::max(largest, std::abs(Samples[2 * i + c] - Samples[2 * (i - 1) + c]));
        return largest;
    }
};

// Runs the game's sound through SDL's disk driver in lockstep with fixed frames, so a moment of
// game time is a known place in the recording.
class ListeningTest : public ::testing::Test
{
protected:
    ListeningTest()
    {
        RegisterGameComponents();
        file = std::filesystem::path(EC_BINARY_DIR) /
               (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        engine = std::make_unique<Engine>(EngineSettings{DT, DT, 5, 0.25f});
        engine->LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
        Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
        Random::InitState(1);
        EXPECT_TRUE(Audio::Start(EC_SOURCE_DIR "/assets/audio/sounds.json", true));
        Audio::SetVolumes(1.0f, 1.0f, 1.0f, false);
    }
    ~ListeningTest() override
    {
        Audio::Stop();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    void Script(const std::string& events)
    {
        engine->SetInputSource(std::make_unique<InputScript>(InputScript::Parse(events, "test script")));
    }

    // Closes the device and reads what it wrote.
    Mix Listen()
    {
        Audio::Stop();
        Mix mix;
        std::ifstream in(file, std::ios::binary);
        in.seekg(0, std::ios::end);
        mix.Samples.resize(static_cast<size_t>(in.tellg()) / sizeof(float));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(mix.Samples.data()),
                static_cast<std::streamsize>(mix.Samples.size() * sizeof(float)));
        // The silence the driver wrote before the device was unpaused (more when this thread was
        // held up in between) is not part of the mix.
        const size_t mixed = static_cast<size_t>(Audio::LastMixedFrames());
        EXPECT_GE(mix.Frames(), mixed) << "the recording lost mixed frames";
        if (mix.Frames() > mixed)
            mix.Samples.erase(mix.Samples.begin(),
                              mix.Samples.begin() + static_cast<std::ptrdiff_t>(2 * (mix.Frames() - mixed)));
        return mix;
    }

    LogCapture log;
    std::filesystem::path file;
    std::unique_ptr<Engine> engine;
};

// With the fire key held the mix is loud right after each shot and quieter between them.
TEST_F(ListeningTest, ZombiesWithFireHeldSoundAtTheShots)
{
    Audio::SetVolumes(1.0f, 0.0f, 1.0f, false);
    Script(R"({"events": [{"frame": 20, "keyDown": "space"}]})");
    engine->StartScene("Zombies");
    std::vector<double> shots;
    int lastShots = 0;
    for (int frame = 0; frame < 150; frame++)
    {
        engine->Frame();
        int now = 0;
        for (ProjectileLauncher* launcher : engine->ActiveScene()->FindObjectsOfType<ProjectileLauncher>())
            now += launcher->Shots;
        // The shot was fired in this frame's logic, at the game time the frame began.
        if (now > lastShots)
            shots.push_back(frame * static_cast<double>(DT));
        lastShots = now;
    }
    Mix mix = Listen();
    ASSERT_GE(mix.Frames(), static_cast<size_t>(2.9 * RATE));
    ASSERT_GE(shots.size(), 5u);
    EXPECT_GT(mix.Rms(shots.front(), 3.0), 0.01) << "the mix is silent";
    EXPECT_LT(mix.Rms(0.0, shots.front() - 0.02), mix.Rms(shots.front(), shots.front() + 0.1) / 4)
        << "nothing louder at the first shot";
    double at = 0.0, between = 0.0;
    for (size_t i = 0; i + 1 < shots.size(); i++)
    {
        at += mix.Rms(shots[i], shots[i] + 0.06);
        between += mix.Rms(shots[i] + 0.22, shots[i + 1] - 0.01);
    }
    EXPECT_GT(at, 2.5 * between) << "the shots do not stand out";
}

// The main menu plays its loop, fading in.
TEST_F(ListeningTest, TheMenuPlaysMusic)
{
    engine->StartScene("Main Menu");
    engine->Run(120);
    Mix mix = Listen();
    EXPECT_GT(mix.Rms(1.5, 2.4), 0.02);
    EXPECT_LT(mix.Rms(0.0, 0.1), mix.Rms(1.5, 2.4)) << "the music does not fade in";
}

// A sound left of the camera is louder on the left, one right of it on the right.
TEST_F(ListeningTest, APositionedSoundIsLouderOnItsSide)
{
    for (float side : {-1.0f, 1.0f})
    {
        engine->SetScene(std::make_unique<Scene>("Listening"));
        Scene& scene = *engine->ActiveScene();
        scene.CreateObject("Camera")->AddComponent<CameraHandle>();
        SceneObject* source = scene.CreateObject("Source");
        source->SetLocalPosition({4.0f * side, 0.0f, 2.0f});
        auto* sound = source->AddComponent<Sound>();
        sound->Clip = "wind";
        sound->Loop = true;
        engine->Run(50);
        Audio::Stop(); // leaves the recording of this side
        Mix mix = Listen();
        const double left = mix.Rms(0.2, 1.0, 0), right = mix.Rms(0.2, 1.0, 1);
        EXPECT_GT(left + right, 0.005);
        if (side < 0)
            EXPECT_GT(left, 2.0 * right);
        else
            EXPECT_GT(right, 2.0 * left);
        ASSERT_TRUE(Audio::Start(EC_SOURCE_DIR "/assets/audio/sounds.json", true));
    }
}

// Muted, the mix is silence, music and effects alike.
TEST_F(ListeningTest, MutingGivesSilence)
{
    Audio::SetVolumes(1.0f, 1.0f, 1.0f, true);
    engine->StartScene("Main Menu");
    engine->Run(20);
    Audio::Play("shot");
    engine->Run(40);
    Mix mix = Listen();
    ASSERT_GT(mix.Frames(), static_cast<size_t>(RATE));
    EXPECT_EQ(mix.LargestStep(0.1, 1.2), 0.0f);
    EXPECT_EQ(mix.Rms(0.1, 1.2), 0.0);
}

// More commands in one frame than the queue holds: the rest wait their turn (and may act a little
// late), so neither a start nor a stop among them is lost.
TEST_F(ListeningTest, AFullQueueLosesNoStartAndNoStop)
{
    engine->SetScene(std::make_unique<Scene>("Crowd"));
    engine->Frame();
    PlayOptions loop;
    loop.Loop = true;
    SoundHandle first = Audio::Play("wind", loop);
    PlayOptions quiet;
    quiet.Volume = 0.0f;
    for (int i = 0; i < 1500; i++)
        Audio::Play("tick", quiet);
    // These two wait behind the ticks.
    SoundHandle second = Audio::Play("jetpack", loop);
    Audio::Stop(first);
    const Mixer& mixer = *Audio::CurrentMixer();
    // Frames until the audio thread has caught up; bounded, and independent of the machine's speed.
    auto runUntil = [&](auto done)
    {
        for (int i = 0; i < 3000 && !done(); i++)
        {
            engine->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    runUntil([&] { return mixer.MixedFrames() > 0.2 * RATE && mixer.ActiveVoices() <= 1; });
    EXPECT_EQ(mixer.ActiveVoices(), 1) << "the first loop goes on, or the second never started";
    Audio::Stop(second);
    runUntil([&] { return mixer.ActiveVoices() == 0; });
    ASSERT_EQ(mixer.ActiveVoices(), 0) << "the second loop was not stopped";
    engine->Run(20);
    Mix mix = Listen();
    // The recording goes on 0.4 s past the stops: its last 0.3 s are silence.
    const double end = static_cast<double>(mix.Frames()) / RATE;
    EXPECT_GT(mix.Rms(0.0, end - 0.4), 0.001);
    EXPECT_EQ(mix.Rms(end - 0.3, end), 0.0) << "a loop was not stopped";
}

// While the pause menu is open the game's sounds are held, the music and the menu's own sounds go
// on; resuming brings the game's sounds back.
TEST_F(ListeningTest, ThePauseMenuHoldsTheGamesSounds)
{
    Audio::SetVolumes(1.0f, 0.0f, 1.0f, false);
    Script(R"({"events": [{"frame": 50, "press": "escape"}, {"frame": 100, "press": "escape"}]})");
    engine->SceneStartHook = [](Scene& started)
    {
        GameServices::AddToScene(started);
    };
    engine->StartScene("Level 1");
    SceneObject* source = engine->ActiveScene()->CreateObject("Hum");
    auto* hum = source->AddComponent<Sound>();
    hum->Clip = "jetpack";
    hum->Loop = true;
    hum->Positioned = false;
    engine->Run(150);
    Mix mix = Listen();
    EXPECT_GT(mix.Rms(0.5, 0.95), 0.02) << "the game's loop is not heard";
    EXPECT_LT(mix.Rms(1.2, 1.95), 0.002) << "the game's loop goes on in the pause menu";
    EXPECT_GT(mix.Rms(2.2, 2.95), 0.02) << "the game's loop did not come back";
}

// Leaving the menu for a level, the menu's loop gives way to the level's without a click and
// without a gap.
TEST_F(ListeningTest, ASceneChangeCrossFadesWithoutAClick)
{
    engine->StartScene("Main Menu");
    engine->Run(150);
    engine->RequestScene("Level 1");
    engine->Run(150);
    Mix mix = Listen();
    const double change = 3.0;
    // The music's own sharpest edges set the scale of what a click would exceed.
    const float steady = std::max(mix.LargestStep(1.6, 2.9), mix.LargestStep(4.6, 5.9));
    EXPECT_LE(mix.LargestStep(change - 0.05, change + 1.6), steady * 1.2f + 0.01f);
    // No stretch of the change is much quieter than the quietest stretch of either loop alone.
    double quietest = 1.0;
    for (double t : {1.6, 2.0, 2.4, 4.6, 5.0, 5.4})
        quietest = std::min(quietest, mix.Rms(t, t + 0.4));
    for (double t = change; t < change + 1.6; t += 0.1)
        EXPECT_GT(mix.Rms(t, t + 0.4), quietest * 0.5) << "a gap at " << t << " s";
}
} // namespace
