/*
 * Checks how clips are made from JSON recipes, from refusing bad ones to the finished samples. Bad
 * recipes go through SoundBank::Parse, one per test instance, and the text of the error is
 * searched for its parts. A good recipe goes straight to Synth::Render, where two runs are
 * compared sample by sample. The last test loads sounds.json from the source tree, so it can fail
 * through a change to that asset as well as to the code.
 */
#include "engine/audio/Synth.h"

#include "engine/audio/SoundBank.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Name becomes the suffix of the test's name, so it has to be unique and made of letters and
// digits. Recipe is the JSON value of the clip, and Says is a piece of the message the error must
// hold.
struct BadRecipe
{
    const char* Name;
    const char* Recipe;
    const char* Says;
};

class BadRecipeTest : public ::testing::TestWithParam<BadRecipe>
{
};

// A recipe that is not one is refused naming the file, the clip and the field.
TEST_P(BadRecipeTest, IsRefusedNamingClipAndField)
{
    const BadRecipe& c = GetParam();
    // The recipe becomes the value of clip "boom"; the two closing braces end "clips" and the root
    // object, so the recipe has to be balanced by itself.
    const std::string text = std::string(R"({"clips": {"boom": )") + c.Recipe + "}}";
    try
    {
        SoundBank::Parse(text, "sounds.json");
        FAIL() << "accepted " << c.Recipe;
    }
    catch (const JsonError& error)
    {
        const std::string message = error.what();
        EXPECT_NE(message.find("sounds.json"), std::string::npos) << message;
        EXPECT_NE(message.find(c.Says), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Recipes, BadRecipeTest,
    ::testing::Values(
        BadRecipe{"NoLength", R"({"layers": [{"wave": "sine"}]})",
                  "clip \"boom\": missing field \"seconds\""},
        BadRecipe{"TooLong", R"({"seconds": 600, "layers": [{"wave": "sine"}]})", "field \"seconds\""},
        BadRecipe{"NoLayers", R"({"seconds": 1, "layers": []})", "at least one layer"},
        BadRecipe{"UnknownWave", R"({"seconds": 1, "layers": [{"wave": "organ"}]})",
                  "field \"layers[0].wave\": must be one of sine, square, saw, triangle, noise"},
        BadRecipe{"PitchSweepOfThree", R"({"seconds": 1, "layers": [{"pitch": [1, 2, 3]}]})",
                  "layers[0].pitch"},
        BadRecipe{"InaudiblePitch", R"({"seconds": 1, "layers": [{"pitch": 50000}]})", "layers[0].pitch"},
        BadRecipe{"UnknownFilter", R"({"seconds": 1, "layers": [{"filter": {"type": "comb"}}]})",
                  "layers[0].filter.type"},
        BadRecipe{"NoteTooHigh", R"({"seconds": 1, "layers": [{"notes": [0, 99]}]})", "layers[0].notes[1]"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The same recipe gives the same samples, scaled to its peak.
TEST(SynthTest, ARecipeGivesTheSameClipEveryTimeAtItsPeak)
{
    const auto recipe = nlohmann::ordered_json::parse(
        R"({"seconds": 0.3, "peak": 0.5, "layers": [{"wave": "noise", "seed": 3, "filter": {"cutoff": [3000, 200]}},
                                                    {"wave": "square", "pitch": [200, 80], "gain": 0.5}]})");
    SoundClip a = Synth::Render("a", recipe, "test"), b = Synth::Render("a", recipe, "test");
    ASSERT_EQ(a.Samples.size(), static_cast<size_t>(0.3 * SoundClip::SAMPLE_RATE));
    EXPECT_EQ(a.Samples, b.Samples);
    float loudest = 0.0f;
    for (size_t i = 0; i < a.Samples.size(); i++)
        loudest = std::max(loudest, std::abs(a.Level(i)));
    // The peak applies to the mix: the loudest sample of either sign reaches 0.5, whatever the
    // layers' own gains add up to.
    EXPECT_NEAR(loudest, 0.5f, 1e-4f);
}

// Every shipped loop wraps round with no bigger step than it takes anywhere inside, so repeating
// it never clicks; every one-shot ends in silence.
TEST(SynthTest, TheShippedLoopsAreSeamlessAndOneShotsEndQuietly)
{
    // Has to exist before the bank is loaded, or the warnings of loading would be missed.
    LogCapture log;
    SoundBank bank = SoundBank::Load(EC_SOURCE_DIR "/assets/audio/sounds.json");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Messages(LogLevel::Warning).empty()) << log.Messages(LogLevel::Warning).front();
    ASSERT_GE(bank.Clips().size(), 20u);
    for (const SoundClip& clip : bank.Clips())
    {
        SCOPED_TRACE(clip.Name);
        std::vector<float> s(clip.Samples.size());
        for (size_t i = 0; i < s.size(); i++)
            s[i] = clip.Level(i);
        ASSERT_GT(s.size(), 100u);
        if (clip.Loop)
        {
            float largest = 0.0f;
            for (size_t i = 1; i < s.size(); i++)
                largest = std::max(largest, std::abs(s[i] - s[i - 1]));
            // Repeating the clip puts the first sample right after the last. With inner steps of
            // up to 0.1, a wrap from -0.05 to 0.02 is a step of 0.07 and passes.
            EXPECT_LE(std::abs(s.front() - s.back()), largest);
        }
        else
            EXPECT_LT(std::abs(s.back()), 0.02f);
    }
    for (const char* scene : {"Main Menu", "Endless City", "Level 1", "Zombies", "Level 5"})
        EXPECT_NE(bank.MusicFor(scene), nullptr) << scene;
}
} // namespace
