#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/loop/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/Animator.h"
#include "engine/scene/CameraHandle.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"
#include "gameplay/Demo_switch.h"
#include "gameplay/EnemyHealthManager.h"
#include "gameplay/PlayerHealthManager.h"
#include "gameplay/ProjectileLauncher.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace
{
const std::string PLAYTHROUGHS = EC_SOURCE_DIR "/tests/app/playthroughs/";

// What a run of one scene under an input script came to.
struct Outcome
{
    std::string EndScene; // the scene that replaced the played one ("" when none did)
    bool Restarted = false;
    long Frames = 0;        // frames until the change
    int EnemiesRemoved = 0; // enemies that were live in some frame and gone later
    std::string Ending;     // the last ending the level showed ("" when none)
    int BlankFrames = 0;    // frames drawn of a scene with nothing to draw
};

class LevelPlaythroughTest : public ::testing::Test
{
protected:
    LevelPlaythroughTest() { RegisterGameComponents(); }

    // Plays scene from its start with the script (a file of playthroughs/, or the script's own
    // text when it starts with '{'; none: no input) until another scene (or a fresh copy of it)
    // replaces it, or maxFrames pass. watch sees the played scene after every frame.
    Outcome Play(const std::string& scene, const std::string& script, long maxFrames,
                 const std::function<void(Scene&)>& watch = {})
    {
        engine = std::make_unique<Engine>(EngineSettings{0.02f, 0.02f, 5, 0.25f});
        engine->LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
        Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
        Random::InitState(1);
        if (!script.empty() && script[0] == '{')
            engine->SetInputSource(
                std::make_unique<InputScript>(InputScript::Parse(script, "inline script")));
        else if (!script.empty())
            engine->SetInputSource(std::make_unique<InputScript>(InputScript::Load(PLAYTHROUGHS + script)));
        Outcome outcome;
        // A frame drawn before a scene's start calls ran shows none of its objects: a blank sky.
        engine->DrawHook = [&outcome](Scene& drawn)
        {
            bool anything = false;
            for (SceneObject* root : drawn.GetRootObjects())
                anything = anything || !RenderHandle::GetRenderers(*root).empty();
            outcome.BlankFrames += !anything;
        };
        engine->StartScene(scene);
        engine->ActiveScene()->CreateObject("Playthrough Marker");
        std::set<SceneObject*> seenEnemies;
        std::vector<ObjectHandle> enemies;
        for (; outcome.Frames < maxFrames; outcome.Frames++)
        {
            engine->Frame();
            Scene& now = *engine->ActiveScene();
            if (!now.Find("Playthrough Marker"))
            {
                outcome.EndScene = now.Name;
                outcome.Restarted = now.Name == scene;
                break;
            }
            if (SceneObject* banner = now.Find("Canvas/Ending"))
                if (!banner->GetComponent<UIText>()->Text.empty())
                    outcome.Ending = banner->GetComponent<UIText>()->Text;
            for (EnemyHealthManager* enemy : now.FindObjectsOfType<EnemyHealthManager>())
                if (seenEnemies.insert(enemy->Object()).second)
                    enemies.emplace_back(enemy->Object());
            if (watch)
                watch(now);
        }
        for (const ObjectHandle& enemy : enemies)
            outcome.EnemiesRemoved += !enemy;
        // The engine may run on after the play; the hook must not outlive outcome.
        engine->DrawHook = nullptr;
        return outcome;
    }

    LogCapture log;
    std::unique_ptr<Engine> engine;
};

struct PlayCase
{
    const char* Scene;
    const char* Script;
    const char* EndScene;
    long MinFrames; // the end comes no earlier (countdowns and the ending shown before it)
    long MaxFrames;
    const char* Ending; // what the level said before it ended
};

TEST_F(LevelPlaythroughTest, EveryLevelPlaysFromItsStartToItsEnd)
{
    const PlayCase cases[] = {
        {"Level 1", "level-1.json", "Level 2", 300, 500, "Level complete  -  4.7 s"},
        {"Level 1", "", "Level 1", 3090, 3200, "Out of time  -  starting again"},
        {"Level 1", "level-1-spikes.json", "Level 1", 400, 600, "You died  -  starting again"},
        // The hints followed as written: keep walking, tap SPACE at the low wall; the raised bridge
        // holds the player at the pit until the switch has lowered it.
        {"Tutorial", "tutorial.json", "Level 1", 300, 500, "Level complete"},
        // Holding SPACE floats over the switch; the bridge stays up and bars the way until the
        // player goes back onto the switch.
        {"Tutorial", "tutorial-rush.json", "Level 1", 550, 800, "Level complete"},
        {"Level 2", "level-2.json", "Level 3", 350, 600, "Level complete"},
        {"Level 2", R"({"events": [{"frame": 0, "keyDown": "w"}]})", "Level 2", 300, 500, "You fell"},
        {"Zombies", "zombies.json", "Main Menu", 2090, 2200, "You survived 40.0 s  -  "},
        {"Level 3", "level-3.json", "Level 3 Extra", 150, 300, "Level complete"},
        // Round the sweeper, onto the switch, over the bridge to the gate.
        {"Level 3", "level-3-gate.json", "Level 4", 250, 500, "Level complete"},
        {"Level 3 Extra", "level-3-extra.json", "Level 4", 250, 500, "Level complete"},
        {"Level 3 Extra", "", "Level 3 Extra", 1090, 1200, "The lights went out  -  starting again"},
        {"Level 4", "level-4.json", "Level 5", 350, 600, "Level complete"},
        {"Two Player", "two-player.json", "Main Menu", 200, 400, "Blue wins"},
        {"Level 5", "level-5.json", "Map 2 Level 5", 350, 700, "Level complete"},
        {"Map 2 Level 5", "map-2-level-5.json", "Main Menu", 250, 500, "Level complete"},
    };
    for (const PlayCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.Scene) + " with " + (*c.Script ? c.Script : "no input"));
        Outcome outcome = Play(c.Scene, c.Script, c.MaxFrames);
        EXPECT_EQ(outcome.EndScene, c.EndScene);
        EXPECT_GE(outcome.Frames, c.MinFrames);
        EXPECT_EQ(outcome.Ending.rfind(c.Ending, 0), 0u) << outcome.Ending;
        EXPECT_EQ(outcome.BlankFrames, 0);
    }
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

TEST_F(LevelPlaythroughTest, HoldingForwardAloneFinishesNoLevel)
{
    // Two Player is a race: holding forward is how it is won.
    const char* levels[] = {"Tutorial",      "Level 1", "Level 2", "Zombies",      "Level 3",
                            "Level 3 Extra", "Level 4", "Level 5", "Map 2 Level 5"};
    for (const char* level : levels)
    {
        SCOPED_TRACE(level);
        Outcome outcome = Play(level, R"({"events": [{"frame": 0, "keyDown": "w"}]})", 600);
        EXPECT_TRUE(outcome.EndScene.empty() || outcome.Restarted) << "ended in " << outcome.EndScene;
    }
}

TEST_F(LevelPlaythroughTest, TheTutorialsTextNeverCoversThePlayer)
{
    // The interface's letters are 7 x 13 pixels on a 960 x 540 picture; a ray through a pixel of
    // any text that meets the player's box means the text hides part of it.
    int checked = 0, covered = 0;
    Play("Tutorial", "tutorial.json", 400,
         [&](Scene& scene)
         {
             CameraHandle* camera = CameraHandle::Main();
             if (!camera || Time::FrameCount() % 10 != 0)
                 return;
             scene.ForEachLive<UIText>(
                 [&](UIText& text)
                 {
                     for (float x = text.Position.x; x < text.Position.x + 7.0f * text.Text.size(); x += 5.0f)
                         for (float y = text.Position.y; y < text.Position.y + 13.0f; y += 4.0f)
                         {
                             RaycastHit hit;
                             checked++;
                             // The unseen ceiling stands between the camera and the level.
                             if (PhysicsWorld::Of(scene).Raycast(camera->ScreenPointToRay(x, y, 960, 540),
                                                         camera->FarClipPlane, hit, false,
                                                         scene.Find("Sky Limit")) &&
                                 hit.HitCollider->Object()->Name == "Player")
                                 covered++;
                         }
                 });
         });
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(covered, 0);
}

TEST_F(LevelPlaythroughTest, LevelFivesWeaponsDoWhatTheirNamesSay)
{
    // Walk up to the barricade, pick a weapon with E, fire with F for four seconds.
    struct Case
    {
        int Presses;
        const char* Weapon;
        int MinDamage, MaxDamage;
    };
    const Case cases[] = {
        {0, "Water Pistol", 0, 0}, {2, "Pistol", 1, 11}, {4, "Machine Gun", 12, 12}, {8, "Cannon", 12, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Weapon);
        std::string events = R"({"frame": 1, "keyDown": "w"}, {"frame": 120, "keyUp": "w"},
                                {"frame": 120, "keyDown": "f"})";
        for (int i = 0; i < c.Presses; i++)
            events += R"(, {"frame": )" + std::to_string(2 + 2 * i) + R"(, "press": "e"})";
        int health = 12;
        bool rightWeapon = false;
        Play("Level 5", R"({"events": [)" + events + "]}", 320,
             [&](Scene& scene)
             {
                 SceneObject* barricade = scene.Find("Barricade");
                 health = barricade ? barricade->GetComponent<EnemyHealthManager>()->CurrentHealth : 0;
                 int index = scene.Find("Weapon Rack")->GetComponent<Demo_switch>()->sword_numd;
                 rightWeapon = scene.Find("Weapon Rack/Weapon " + std::to_string(index) + "/" + c.Weapon);
             });
        EXPECT_TRUE(rightWeapon);
        EXPECT_GE(12 - std::max(health, 0), c.MinDamage);
        EXPECT_LE(12 - std::max(health, 0), c.MaxDamage);
    }
}

TEST_F(LevelPlaythroughTest, PlaythroughsLeaveTheLevelsStateBehindThem)
{
    int health = 0;
    // The tutorial's bridge came down before the player crossed.
    std::string trigger;
    Play("Tutorial", "tutorial.json", 400,
         [&](Scene& scene)
         { trigger = scene.Find("Bridge Switch/Gate")->GetComponent<Animator>()->LastTrigger(); });
    EXPECT_EQ(trigger, "Lower Bridge");

    // Level 1 left alone: the countdown, not the drone, restarts it; its log counts down to zero.
    log.Clear();
    health = 0;
    Outcome timeout =
        Play("Level 1", "", 3100,
             [&](Scene& scene)
             { health = scene.Find("Player")->GetComponent<PlayerHealthManager>()->CurrentHealth; });
    EXPECT_TRUE(timeout.Restarted);
    EXPECT_GT(health, 0);
    auto times = log.Messages(LogLevel::Info);
    ASSERT_FALSE(times.empty());
    EXPECT_LE(std::stof(times.back()), 0.0f);
    EXPECT_GT(std::stof(times[times.size() - 2]), 0.0f);

    // Zombies: the waves came, projectiles flew and removed them, the player lived.
    int shots = 0;
    Outcome zombies = Play("Zombies", "zombies.json", 2100,
                           [&](Scene& scene)
                           {
                               shots = scene.Find("Player")->GetComponent<ProjectileLauncher>()->Shots;
                               health =
                                   scene.Find("Player")->GetComponent<PlayerHealthManager>()->CurrentHealth;
                           });
    EXPECT_GT(shots, 50);
    EXPECT_GT(zombies.EnemiesRemoved, 10);
    // The result counts the zombies destroyed while the player lasted.
    int destroyed = -1;
    EXPECT_EQ(std::sscanf(zombies.Ending.c_str(), "You survived 40.0 s  -  %d zombies destroyed", &destroyed),
              1)
        << zombies.Ending;
    EXPECT_GT(destroyed, 10);
    EXPECT_GT(health, 0);
    // Without firing, the horde kills the player, who is told how long they lasted.
    Outcome idle = Play("Zombies", "", 2000);
    EXPECT_TRUE(idle.Restarted);
    EXPECT_EQ(idle.Ending.rfind("You lasted ", 0), 0u) << idle.Ending;

    // The vault: gems picked up on the way round to the door.
    size_t gems = 0;
    Play("Level 3 Extra", "level-3-extra.json", 400,
         [&](Scene& scene)
         {
             gems = 0;
             for (int i = 1; i <= 7; i++)
                 gems += scene.Find("Gem " + std::to_string(i)) != nullptr;
         });
    EXPECT_LT(gems, 7u);

    // Level 4: the cracked wall broke into rubble on the way.
    bool wallGone = false, rubble = false;
    Play("Level 4", "level-4.json", 400,
         [&](Scene& scene)
         {
             wallGone = scene.Find("Cracked Wall") == nullptr;
             for (SceneObject* root : scene.GetRootObjects())
                 rubble = rubble || (root->Name == "Rubble Template" && root->ActiveSelf());
         });
    EXPECT_TRUE(wallGone);
    EXPECT_TRUE(rubble);

    // Two players: blue, pushed by its own keys from the first frame, wins the race.
    float blue = 0, orange = 0;
    Play("Two Player", "two-player.json", 300,
         [&](Scene& scene)
         {
             blue = scene.Find("Blue")->WorldPosition().z;
             orange = scene.Find("Orange")->WorldPosition().z;
         });
    EXPECT_GT(blue, orange);
    EXPECT_GT(orange, 0.0f) << "orange moved on its own keys too";

    // Level 5: three E presses and a Q leave the third weapon in hand.
    int weapon = -1;
    bool onlyOne = false;
    Play("Level 5", "level-5.json", 400,
         [&](Scene& scene)
         {
             weapon = scene.Find("Weapon Rack")->GetComponent<Demo_switch>()->sword_numd;
             int active = 0;
             for (int i = 0; i < 10; i++)
                 active += scene.Find("Weapon Rack/Weapon " + std::to_string(i))->ActiveSelf();
             onlyOne =
                 active == 1 && scene.Find("Weapon Rack/Weapon " + std::to_string(weapon))->ActiveSelf();
         });
    EXPECT_EQ(weapon, 2);
    EXPECT_TRUE(onlyOne);

    // The night level: F held the whole way fires at the waves, and shots remove some of them.
    shots = 0;
    Outcome night =
        Play("Map 2 Level 5", "map-2-level-5.json", 400,
             [&](Scene& scene) { shots = scene.Find("Player")->GetComponent<ProjectileLauncher>()->Shots; });
    EXPECT_EQ(night.EndScene, "Main Menu");
    EXPECT_GT(shots, 10);
    EXPECT_GT(night.EnemiesRemoved, 0);
}

TEST_F(LevelPlaythroughTest, ArrowKeysPushThePlayerAsWasdDo)
{
    const std::pair<const char*, const char*> keys[] = {
        {"w", "up"}, {"s", "down"}, {"a", "left"}, {"d", "right"}};
    auto travel = [&](const char* key)
    {
        Vec3 start, end;
        Play("Level 1", std::string(R"({"events": [{"frame": 0, "keyDown": ")") + key + R"("}]})", 50,
             [&](Scene& scene)
             {
                 end = scene.Find("Player")->WorldPosition();
                 if (Time::FrameCount() == 1)
                     start = end;
             });
        return end - start;
    };
    for (auto [letter, arrow] : keys)
    {
        SCOPED_TRACE(arrow);
        Vec3 byLetter = travel(letter), byArrow = travel(arrow);
        EXPECT_GT(byArrow.Length(), 1.0f);
        EXPECT_NEAR(byArrow.x, byLetter.x, 0.01f);
        EXPECT_NEAR(byArrow.z, byLetter.z, 0.01f);
    }
}

TEST_F(LevelPlaythroughTest, MenuButtonsLoadTheirScenes)
{
    const std::pair<const char*, int> buttons[] = {{"Level 1", 1},    {"Tutorial", 2}, {"Level 2", 3},
                                                   {"Zombies", 4},    {"Level 3", 5},  {"Level 4", 7},
                                                   {"Two Player", 8}, {"Level 5", 9},  {"Map 2 Level 5", 10}};
    for (auto [label, index] : buttons)
    {
        SCOPED_TRACE(label);
        engine = std::make_unique<Engine>(EngineSettings{0.02f, 0.02f, 5, 0.25f});
        engine->LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
        engine->SetInputSource(std::make_unique<InputScript>(InputScript::Parse(
            R"({"events": [{"frame": 1, "clickButton": ")" + std::string(label) + R"( Button"}]})", "menu")));
        engine->StartScene(0);
        engine->ActiveScene()->CreateObject("Playthrough Marker");
        engine->Run(3);
        EXPECT_EQ(engine->ActiveScene()->Index, index);
        EXPECT_EQ(engine->ActiveScene()->Find("Playthrough Marker"), nullptr);
    }
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());

    // The city is scene 11 once the list holds it; until then the press is refused and the menu stays.
    Play("Main Menu", "", 0);
    engine->SetInputSource(std::make_unique<InputScript>(
        InputScript::Parse(R"({"events": [{"frame": 0, "clickButton": "Endless City Button"}]})", "menu")));
    engine->Run(2);
    if (engine->Scenes().Count() > 11)
        EXPECT_EQ(engine->ActiveScene()->Index, 11);
    else
    {
        EXPECT_EQ(engine->ActiveScene()->Index, 0);
        EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u);
    }

    Play("Main Menu", "", 0);
    engine->SetInputSource(std::make_unique<InputScript>(
        InputScript::Parse(R"({"events": [{"frame": 0, "clickButton": "Quit Button"}]})", "menu")));
    EXPECT_EQ(engine->Run(10), 1);
    auto info = log.Messages(LogLevel::Info);
    EXPECT_NE(std::find(info.begin(), info.end(), "Quit"), info.end());
}

TEST_F(LevelPlaythroughTest, MenuIsPlayableWithKeyboardAndGamepad)
{
    struct Case
    {
        const char* Name;
        const char* Script;
        int Index;
    };
    const Case cases[] = {
        {"arrow keys and return", "menu-keyboard.json", 3},
        {"tab, shift-tab and space", "menu-tab.json", 4},
        {"stick and the A button", "menu-gamepad.json", 2},
        {"d-pad and start", "menu-dpad.json", 5},
        {"across the columns and back round", "menu-columns.json", 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Outcome outcome = Play("Main Menu", c.Script, 100);
        EXPECT_EQ(engine->ActiveScene()->Index, c.Index);
        EXPECT_FALSE(outcome.EndScene.empty());
    }
    // Up from the first button wraps round to the last one, Quit.
    Outcome quit = Play("Main Menu", "menu-wrap.json", 100);
    EXPECT_TRUE(engine->QuitRequested());
    EXPECT_TRUE(quit.EndScene.empty());
}
} // namespace
