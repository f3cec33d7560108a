/*
 * Tests the game settings from file to effect: saving and reading them back, falling back to
 * defaults on damaged files, and applying them to input and rendering. The first tests work on
 * GameSettings values directly and start from the defaults derived from the shipped input file.
 * The last two go through SettingsStore, changing the current settings and then running a scene or
 * drawing a picture to see the effect. Files and pictures go to a scratch folder in the build
 * directory.
 */
#include "app/GameSettings.h"

#include "app/GameComponents.h"
#include "app/SceneView.h"
#include "app/SettingsStore.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/KeyCode.h"
#include "engine/loop/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleMover.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/CameraHandle.h"
#include "player/FirstPersonController.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
InputSettings shippedInput()
{
    return InputSettings::Load(EC_SOURCE_DIR "/assets/input.json");
}

// Creates the folder on demand, which does no harm when it already exists. Files stay there after
// a run and the next one writes over them, so each test needs file names of its own.
std::filesystem::path scratch(const std::string& name)
{
    std::filesystem::path folder = std::filesystem::path(EC_BINARY_DIR) / "settings";
    std::filesystem::create_directories(folder);
    return folder / name;
}

// Every field away from its default survives a save and a read.
TEST(GameSettingsTest, EveryFieldIsSavedAndReadBack)
{
    const GameSettings defaults = GameSettings::Defaults(shippedInput());
    // These two stop the test if a list is empty, because front() on an empty vector below would
    // be undefined behaviour.
    ASSERT_FALSE(defaults.KeyBindings.empty());
    ASSERT_FALSE(defaults.ButtonBindings.empty());
    GameSettings changed = defaults;
    changed.MasterVolume = 0.3f;
    changed.MusicVolume = 0.1f;
    changed.EffectsVolume = 0.7f;
    changed.Mute = true;
    changed.MouseSensitivity = 2.5f;
    changed.StickSensitivity = 0.5f;
    changed.InvertLook = true;
    changed.Shadows = false;
    changed.ShadowMapSize = 2048;
    changed.AntiAliasing = 2;
    changed.RenderScale = 0.5f;
    // Two keys on one side, one a character and one a KeyCode constant, so the round trip covers a
    // list with more than one entry and both ways of naming a key.
    changed.KeyBindings.front().Positive = {'i', KeyCode::UP};
    changed.KeyBindings.front().Negative = {'k'};
    changed.ButtonBindings.front().Index = 3;
    const std::filesystem::path file = scratch("round-trip.json");
    changed.Save(file);
    LogCapture log;
    GameSettings read = GameSettings::LoadOrDefaults(file, defaults);
    EXPECT_TRUE(read == changed) << read.Write() << "\nwas saved as\n" << changed.Write();
    // A read that had fallen back to the defaults would log a warning, so silence here shows that
    // the file was accepted as written.
    EXPECT_TRUE(log.Messages(LogLevel::Warning).empty());
}

struct DamagedCase
{
    // Names both the scratch file and, without its hyphens, the test case, so it must be unique
    // among the cases.
    const char* Name;
    const char* Text;
    const char* Says; // part of the warning
};

class DamagedSettingsTest : public ::testing::TestWithParam<DamagedCase>
{
};

// A damaged or foreign file gives the defaults and a warning naming the file and what is wrong.
TEST_P(DamagedSettingsTest, FallsBackToTheDefaultsWithAWarning)
{
    const DamagedCase& c = GetParam();
    const std::filesystem::path file = scratch(std::string(c.Name) + ".json");
    WriteFileAtomically(file, c.Text);
    const GameSettings defaults = GameSettings::Defaults(shippedInput());
    // Set up just before the read, so that the count of exactly one warning below is about
    // LoadOrDefaults.
    LogCapture log;
    GameSettings read = GameSettings::LoadOrDefaults(file, defaults);
    // The whole result must equal the defaults, even where a single value is bad: one wrong entry
    // rejects the file instead of being skipped.
    EXPECT_TRUE(read == defaults);
    std::vector<std::string> warnings = log.Messages(LogLevel::Warning);
    // An assertion rather than an expectation, since the lines below index warnings[0].
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.Says), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("default settings"), std::string::npos) << warnings[0];
}

// The first two cases fail as a whole, one on its syntax and one on its missing format entry. The
// others carry the right format and fail on one entry each, so their warning has to point at that
// entry. For example, 1000 lies between the powers of two 512 and 1024.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettingsTest,
    ::testing::Values(
        DamagedCase{"cut-short", R"({"format": "Endless City settings", "version": 1, "audio": {"mas)",
                    "not valid JSON"},
        DamagedCase{"foreign", R"({"window": {"width": 800}})", "not a settings file of Endless City"},
        DamagedCase{"newer", R"({"format": "Endless City settings", "version": 7})", "version"},
        DamagedCase{"loud", R"({"format": "Endless City settings", "version": 1, "audio": {"master": 3}})",
                    "master"},
        DamagedCase{
            "no-such-key",
            R"({"format": "Endless City settings", "version": 1, "keys": {"Jump": {"positive": ["hyperspace"]}}})",
            "no key is named \"hyperspace\""},
        DamagedCase{
            "odd-map",
            R"({"format": "Endless City settings", "version": 1, "quality": {"shadowMapSize": 1000}})",
            "power of two"},
        DamagedCase{"wrong-type",
                    R"({"format": "Endless City settings", "version": 1, "look": {"invert": "yes"}})",
                    "invert"}),
    [](const auto& info)
    {
        // GoogleTest does not accept hyphens in parameter names, so "no-such-key" becomes
        // "nosuchkey" here while the scratch file keeps the hyphens.
        std::string name = info.param.Name;
        std::erase(name, '-');
        return name;
    });

// Sensitivities, inversion and bindings reach the axes the engine reads; quality reaches the
// renderer's settings.
TEST(GameSettingsTest, AppliesToInputAndRendering)
{
    GameSettings settings = GameSettings::Defaults(shippedInput());
    settings.MouseSensitivity = 2.0f;
    settings.InvertLook = true;
    settings.Shadows = false;
    settings.ShadowMapSize = 512;
    settings.AntiAliasing = 1;
    InputSettings input = settings.ApplyTo(shippedInput());
    for (const AxisBinding& binding : input.Bindings)
        if (binding.Source == AxisBinding::Kind::Mouse)
        {
            // With a sensitivity of 2, each mouse axis must end up at a scale of 0.2. Inversion
            // may flip the sign of "Look Y" only, so the other mouse axes stay positive.
            EXPECT_FLOAT_EQ(binding.Scale, binding.Name == "Look Y" ? -0.2f : 0.2f) << binding.Name;
        }
    RenderSettings render;
    settings.ApplyTo(render);
    EXPECT_FALSE(render.Shadows);
    EXPECT_EQ(render.ShadowMapSize, 512);
    EXPECT_EQ(render.Samples, 1);
}

// A key bound to "Move Y" in the settings walks the player forwards; the key it replaced no longer
// does.
TEST(GameSettingsTest, AChangedKeyBindingMovesThePlayer)
{
    LogCapture log;
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    SettingsStore::Open(shippedInput(), {});
    GameSettings settings = SettingsStore::Current();
    // Assigning a new list drops the keys that were bound before, which is what silences "w". The
    // negative side keeps its keys.
    for (GameSettings::Keys& keys : settings.KeyBindings)
        if (keys.Axis == "Move Y")
            keys.Positive = {'i'};
    SettingsStore::Change(settings);
    engine.SetScene(std::make_unique<Scene>("Walk"));
    Scene& scene = *engine.ActiveScene();
    SceneObject* floor = scene.CreateObject("Floor");
    // The box is 1 high and centred at -0.5, so its top lies at y = 0, and it reaches 20 units
    // from the origin each way, leaving room to walk.
    floor->SetLocalPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->Size = {40, 1, 40};
    SceneObject* player = scene.CreateObject("Player");
    player->SetLocalPosition({0, 1.01f, 0});
    player->AddComponent<CapsuleMover>();
    player->AddComponent<FirstPersonController>()->MovementSpeed = 2.0f;
    player->CreateChild("Camera")->AddComponent<CameraHandle>();
    // The two key presses do not overlap: "w" is held from frame 5 to 30 and "i" from 35 to 60, so
    // the position can be checked between them.
    engine.SetInputSource(std::make_unique<InputScript>(InputScript::Parse(R"({"events": [
        {"frame": 5, "keyDown": "w"}, {"frame": 30, "keyUp": "w"},
        {"frame": 35, "keyDown": "i"}, {"frame": 60, "keyUp": "i"}]})",
                                                                           "test script")));
    // Stops after "w" is released and before "i" goes down, so any movement so far could only come
    // from the replaced key. The next 30 frames end at 63, past the release of "i".
    engine.Run(33);
    EXPECT_NEAR(player->WorldPosition().z, 0.0f, 0.01f) << "the replaced key still walks";
    engine.Run(30);
    EXPECT_GT(player->WorldPosition().z, 0.6f) << "the new key does not walk";
    SettingsStore::Close();
}

// Drawn at half the render scale, the world covers a quarter of the pixels and is stretched over
// the whole frame.
TEST(GameSettingsTest, ALowerRenderScaleDrawsFewerPixels)
{
    RegisterGameComponents();
    LogCapture log;
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
    engine.StartScene("Level 1");
    engine.Run(2);
    SceneView view(320, 180);
    // Changes nothing but the scale and does not run the engine, so both pictures show the scene
    // at the same moment and can be compared pixel by pixel.
    auto picture = [&](float scale, const char* name)
    {
        GameSettings settings = SettingsStore::Current();
        settings.RenderScale = scale;
        SettingsStore::Change(settings);
        const std::filesystem::path file = scratch(name);
        view.ScreenshotAtEnd(file);
        view.Draw(*engine.ActiveScene());
        view.Finish();
        return Image::LoadPng(file.string());
    };
    Image full = picture(1.0f, "scale-full.png");
    // Read before the next picture is drawn, as the count belongs to the latest draw: 57600 pixels
    // here, then 14400 at half scale, a quarter of them.
    EXPECT_EQ(view.WorldPixels(), 320L * 180);
    Image half = picture(0.5f, "scale-half.png");
    EXPECT_EQ(view.WorldPixels(), 160L * 90);
    // The stretched picture matches the full one nearly everywhere: it is the same view, coarser.
    long close = 0;
    for (int y = 0; y < 180; y++)
        for (int x = 0; x < 320; x++)
        {
            int difference = 0;
            for (int c = 0; c < 3; c++)
                difference += std::abs(full.At(x, y)[c] - half.At(x, y)[c]);
            // Sums the differences of three colour channels, so a pixel counts as close while they
            // differ by less than 20 on average. Edges may differ more, since the coarser picture
            // blurs or shifts them.
            close += difference < 60;
        }
    // At least nine tenths must match: more than 51840 of the 57600 pixels.
    EXPECT_GT(close, 320L * 180 * 9 / 10);
    SettingsStore::Close();
}
} // namespace
