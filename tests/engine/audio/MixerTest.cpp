#include "engine/audio/Mixer.h"

#include "engine/audio/Audio.h"
#include "engine/audio/CommandQueue.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace
{
// A clip of constant level, so gains read straight off the mix.
SoundClip constant(float level, size_t frames, bool loop)
{
    SoundClip clip;
    clip.Name = "constant";
    clip.Samples.assign(frames, SoundClip::FromLevel(level));
    clip.Loop = loop;
    return clip;
}

Mixer::Command command(Mixer::Command::Kind kind, uint8_t target, float left = 0.0f, float right = 0.0f,
                       float fade = 0.0f)
{
    Mixer::Command made;
    made.Type = kind;
    made.Target = target;
    made.Left = left;
    made.Right = right;
    made.Fade = fade;
    return made;
}

// The largest step between neighbouring left samples of a mix.
float largestStep(const std::vector<float>& out)
{
    float largest = 0.0f;
    for (size_t i = 1; i < out.size() / 2; i++)
        largest = std::max(largest, std::abs(out[2 * i] - out[2 * (i - 1)]));
    return largest;
}

Mixer::Command play(const SoundClip& clip, uint8_t voice, float left, float right)
{
    Mixer::Command made = command(Mixer::Command::Kind::Play, voice, left, right);
    made.Clip = &clip;
    made.Loop = clip.Loop;
    return made;
}

std::vector<float> mix(Mixer& mixer, size_t frames)
{
    std::vector<float> out(2 * frames);
    mixer.Mix(out);
    return out;
}

// Gains reach the channels; a stop fades out over its time and frees the voice; a one-shot ends
// by itself.
TEST(MixerTest, PlaysFadesAndEndsVoices)
{
    SoundClip loop = constant(0.5f, 1000, true), shot = constant(0.25f, 300, false);
    Mixer mixer;
    mixer.Send(play(loop, 0, 1.0f, 0.5f));
    mixer.Send(play(shot, 1, 0.0f, 1.0f));
    std::vector<float> out = mix(mixer, 2048);
    // After the short fade-in: 0.5 on the left, 0.25 + 0.25 on the right while the shot lasts.
    EXPECT_NEAR(out[2 * 250], 0.5f, 1e-4f);
    EXPECT_NEAR(out[2 * 250 + 1], 0.5f, 1e-4f);
    EXPECT_NEAR(out[2 * 1500 + 1], 0.25f, 1e-4f);
    EXPECT_EQ(mixer.ActiveVoices(), 1);
    mixer.Send(command(Mixer::Command::Kind::Stop, 0, 0.0f, 0.0f, 0.1f));
    out = mix(mixer, 8192);
    // Half way through the fade about half the level, then silence.
    EXPECT_NEAR(out[2 * 2205], 0.25f, 0.02f);
    EXPECT_EQ(out[2 * 8000], 0.0f);
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    // No step in the whole fade is a click.
    EXPECT_LT(largestStep(out), 0.01f);
}

// A command given for a later time acts at the block where that time falls, not earlier.
TEST(MixerTest, TimedCommandsActAtTheirTime)
{
    SoundClip loop = constant(0.5f, 100, true);
    Mixer mixer;
    Mixer::Command later = play(loop, 3, 1.0f, 1.0f);
    later.At = 1024;
    mixer.Send(later);
    std::vector<float> out = mix(mixer, 2048);
    EXPECT_EQ(out[2 * 1023], 0.0f);
    EXPECT_GT(out[2 * 1500], 0.4f);
}

// Muting the master bus settles at exact silence; moving a voice's gains glides, never jumps.
TEST(MixerTest, BusesSettleExactlyAndGainsGlide)
{
    SoundClip loop = constant(0.5f, 100, true);
    Mixer mixer;
    mixer.Send(play(loop, 0, 1.0f, 1.0f));
    mix(mixer, 1024);
    mixer.Send(command(Mixer::Command::Kind::SetGains, 0, 0.0f, 1.0f));
    std::vector<float> out = mix(mixer, 4096);
    EXPECT_LT(largestStep(out), 0.01f);
    EXPECT_NEAR(out[2 * 4095], 0.0f, 1e-6f);
    mixer.Send(command(Mixer::Command::Kind::SetBus, static_cast<uint8_t>(Mixer::BUSES), 0.0f));
    out = mix(mixer, 8192);
    EXPECT_EQ(*std::max_element(out.begin() + 8000, out.end()), 0.0f);
}

// One producer and one consumer on two threads: every command arrives once, in order.
TEST(CommandQueueTest, CarriesEveryItemInOrderAcrossThreads)
{
    constexpr int COUNT = 200000;
    CommandQueue<int, 64> queue;
    std::thread producer(
        [&]
        {
            for (int i = 1; i <= COUNT;)
                if (queue.Push(i))
                    i++;
        });
    int expected = 1;
    while (expected <= COUNT)
    {
        int item = 0;
        if (queue.Pop(item))
        {
            ASSERT_EQ(item, expected);
            expected++;
        }
    }
    producer.join();
    int item = 0;
    EXPECT_FALSE(queue.Pop(item));
}

struct PlaceCase
{
    const char* Name;
    Vec3 Position;
    float Left, Right; // expected gains, within 0.01
};

class PositionGainsTest : public ::testing::TestWithParam<PlaceCase>
{
};

// The listener at the origin with its right along +x: equal-power panning, full volume near,
// falling off with distance, silence far away.
TEST_P(PositionGainsTest, PanAndFalloff)
{
    const PlaceCase& c = GetParam();
    auto [left, right] = Audio::PositionGains(c.Position, 1.0f, {0, 0, 0}, {1, 0, 0});
    EXPECT_NEAR(left, c.Left, 0.01f);
    EXPECT_NEAR(right, c.Right, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Places, PositionGainsTest,
                         ::testing::Values(PlaceCase{"Ahead", {0, 0, 3}, 0.707f, 0.707f},
                                           PlaceCase{"HardLeft", {-3, 0, 0}, 1.0f, 0.0f},
                                           PlaceCase{"HardRight", {3, 0, 0}, 0.0f, 1.0f},
                                           PlaceCase{"AtTheListener", {0, 0, 0}, 0.707f, 0.707f},
                                           PlaceCase{"TwiceTheNearDistanceAhead", {0, 0, 12}, 0.354f, 0.354f},
                                           PlaceCase{"BeyondHearing", {0, 0, 100}, 0.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.Name); });
} // namespace
