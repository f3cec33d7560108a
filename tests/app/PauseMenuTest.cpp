#include "app/PauseMenu.h"

#include "app/GameComponents.h"
#include "app/GameServices.h"
#include "app/SettingsStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/loop/Engine.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"

#include <gtest/gtest.h>

namespace
{
// Every scene of the list but the main menu.
const char* const SCENES[] = {"Level 1", "Tutorial",      "Level 2",     "Zombies",
                              "Level 3", "Level 3 Extra", "Level 4",     "Two Player",
                              "Level 5", "Map 2 Level 5", "Endless City"};

// Stands for the city's hint panel: the pause menu knows it only by its registered name and its
// operation "Show".
class ControlsHint : public ComponentOf<ControlsHint>
{
public:
    int Shown = 0;
    void Show() { Shown++; }
    static void DeclareFields(FieldList<ControlsHint>& fields)
    {
        fields.Operation("Show", &ControlsHint::Show);
    }
};

class PauseMenuTest : public ::testing::TestWithParam<const char*>
{
protected:
    PauseMenuTest() { RegisterGameComponents(); }

    // Starts scene with the pause menu added as the game adds it, driven by script.
    void Start(const std::string& scene, const std::string& script)
    {
        engine = std::make_unique<Engine>(EngineSettings{0.02f, 0.02f, 5, 0.25f});
        engine->LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
        engine->SceneStartHook = [](Scene& started)
        {
            GameServices::AddToScene(started);
        };
        Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
        Random::InitState(1);
        engine->SetInputSource(std::make_unique<InputScript>(InputScript::Parse(script, "test script")));
        engine->StartScene(scene);
    }

    // Runs frames until frame number `until` (counted from the start).
    void RunTo(long until)
    {
        for (; frames < until; frames++)
            engine->Frame();
    }

    PauseMenu* Menu() const { return engine->ActiveScene()->FindObjectOfType<PauseMenu>(); }

    LogCapture log;
    std::unique_ptr<Engine> engine;
    long frames = 0;
};

// Escape stops game time with the menu open; Escape again resumes it; Escape and "Main Menu" leave.
TEST_P(PauseMenuTest, EscapePausesResumesAndLeadsBackToTheMainMenu)
{
    Start(GetParam(), R"({"events": [
        {"frame": 10, "press": "escape"},
        {"frame": 40, "press": "escape"},
        {"frame": 60, "press": "escape"},
        {"frame": 65, "clickButton": "Pause Main Menu"}]})");
    RunTo(12);
    ASSERT_NE(Menu(), nullptr) << GetParam() << " has no pause menu";
    EXPECT_TRUE(Menu()->IsOpen());
    EXPECT_TRUE(engine->Paused(PauseReason::Menu));
    EXPECT_FALSE(Input::CursorLocked());
    const double pausedAt = Time::TimeSinceStart();
    RunTo(40);
    EXPECT_EQ(Time::TimeSinceStart(), pausedAt) << "game time went on in the pause menu";
    RunTo(45);
    EXPECT_FALSE(Menu()->IsOpen());
    EXPECT_FALSE(engine->Paused());
    EXPECT_GT(Time::TimeSinceStart(), pausedAt) << "game time did not go on after resuming";
    RunTo(70);
    EXPECT_EQ(engine->ActiveScene()->Name, "Main Menu");
    EXPECT_FALSE(engine->Paused());
}

INSTANTIATE_TEST_SUITE_P(EveryScene, PauseMenuTest, ::testing::ValuesIn(SCENES),
                         [](const auto& info)
                         {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

class PauseMenuInputTest : public PauseMenuTest
{
};

// The menu's list is steered like the main menu: arrows and return, or the gamepad's Start, the
// d-pad and A; the cursor lock comes back as it was on resume.
TEST_F(PauseMenuInputTest, KeyboardAndGamepadChooseItsEntries)
{
    // Resume is first; Restart second. Start opens, down twice and up once, A chooses Restart.
    Start("Level 1", R"({"events": [
        {"frame": 5, "press": "escape"},
        {"frame": 8, "press": "return"},
        {"frame": 12, "press": "pad start"},
        {"frame": 14, "press": "down"},
        {"frame": 16, "press": "down"},
        {"frame": 18, "press": "up"},
        {"frame": 20, "press": "pad a"},
        {"frame": 26, "press": "pad start"},
        {"frame": 28, "press": "pad b"}]})");
    Input::SetCursorLocked(true);
    RunTo(7);
    EXPECT_TRUE(Menu()->IsOpen());
    RunTo(10);
    EXPECT_FALSE(Menu()->IsOpen()) << "return on Resume did not resume";
    EXPECT_TRUE(Input::CursorLocked());
    engine->ActiveScene()->CreateObject("Marker");
    RunTo(19);
    EXPECT_TRUE(Menu()->IsOpen());
    RunTo(22);
    EXPECT_EQ(engine->ActiveScene()->Name, "Level 1");
    EXPECT_EQ(engine->ActiveScene()->Find("Marker"), nullptr) << "A on Restart did not restart";
    EXPECT_FALSE(engine->Paused());
    RunTo(27);
    EXPECT_TRUE(Menu()->IsOpen());
    RunTo(30);
    EXPECT_FALSE(Menu()->IsOpen()) << "B did not back out";
}

// The main menu is its own way out: it gets no pause menu, and Escape there pauses nothing.
TEST_F(PauseMenuInputTest, TheMainMenuHasNone)
{
    Start("Main Menu", R"({"events": [{"frame": 2, "press": "escape"}]})");
    RunTo(5);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_FALSE(engine->Paused());
}
// The Settings screen from the pause menu: arrows change a value, a click on a row steps it, a
// binding row takes the next key, B goes back to the list; every change is in force at once.
TEST_F(PauseMenuInputTest, TheSettingsScreenIsSteeredByKeysClicksAndTheGamepad)
{
    SettingsStore::Open(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"), {});
    const GameSettings before = SettingsStore::Current();
    Start("Level 2", R"({"events": [
        {"frame": 2, "press": "escape"},
        {"frame": 4, "clickButton": "Pause Settings"},
        {"frame": 6, "press": "down"},
        {"frame": 8, "press": "right"},
        {"frame": 10, "clickButton": "Settings Row 3"}]})");
    RunTo(9);
    EXPECT_FLOAT_EQ(SettingsStore::Current().MusicVolume, before.MusicVolume + 0.1f);
    RunTo(11);
    EXPECT_TRUE(SettingsStore::Current().Mute) << "a click on Mute did not turn it on";
    // Which row holds the Jump key follows the rows before it; find it by its label.
    UIButton* jump = nullptr;
    for (UIButton* button : engine->ActiveScene()->FindObjectsOfType<UIButton>())
        if (button->IsLive() && button->Label.starts_with("Jump: "))
            jump = button;
    ASSERT_NE(jump, nullptr);
    engine->SetInputSource(std::make_unique<InputScript>(
        InputScript::Parse(R"({"events": [{"frame": 12, "clickButton": ")" + jump->Object()->Name + R"("},
                       {"frame": 14, "press": "j"}, {"frame": 16, "press": "pad b"}]})",
                           "test script")));
    RunTo(15);
    bool bound = false;
    for (const GameSettings::Keys& keys : SettingsStore::Current().KeyBindings)
        if (keys.Axis == "Jump")
            bound = keys.Positive.front() == 'j';
    EXPECT_TRUE(bound) << "the Jump row did not take the key pressed";
    RunTo(18);
    EXPECT_NE(UIButton::FindByName(*engine->ActiveScene(), "Pause Resume"), nullptr) << "B did not go back";
    EXPECT_TRUE(Menu()->IsOpen());
    SettingsStore::Close();
}

// Where the scene has a ControlsHint, "Controls" shows it and goes back to the game; where it has
// none, the entry is left out.
TEST_F(PauseMenuInputTest, ControlsShowsTheScenesHint)
{
    ComponentRegistry::Register<ControlsHint>("ControlsHint");
    Start("Level 1", R"({"events": [
        {"frame": 2, "press": "escape"},
        {"frame": 4, "clickButton": "Pause Controls"}]})");
    auto* hint = engine->ActiveScene()->CreateObject("Hint")->AddComponent<ControlsHint>();
    RunTo(3);
    EXPECT_NE(UIButton::FindByName(*engine->ActiveScene(), "Pause Controls"), nullptr);
    RunTo(6);
    EXPECT_EQ(hint->Shown, 1);
    EXPECT_FALSE(Menu()->IsOpen());
    EXPECT_FALSE(engine->Paused());

    Start("Level 2", R"({"events": [{"frame": 2, "press": "escape"}]})");
    RunTo(10);
    EXPECT_TRUE(Menu()->IsOpen());
    EXPECT_EQ(UIButton::FindByName(*engine->ActiveScene(), "Pause Controls"), nullptr);
    EXPECT_NE(UIButton::FindByName(*engine->ActiveScene(), "Pause Resume"), nullptr);
}
} // namespace
