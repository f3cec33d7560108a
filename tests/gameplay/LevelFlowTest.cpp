/*
 * Builds small levels as JSON text, runs them for a counted number of frames and checks which
 * scene is current, what was logged and how the components are left. Contacts, countdowns, menu
 * operations and a held key ask for scene changes; further tests cover a bridge, a weapon switch
 * and a texture scroller. A scene-change test typically starts the scenes, calls Mark, runs
 * frames, then reads Reloaded and Index. It needs both, because restarting scene 0 leaves the
 * index as it was. The frame counts depend on the frame length: 0.02 s in LevelFlowTest, 0.1 s in
 * CountdownTest.
 */
#include "GameplayFixture.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/Animator.h"
#include "engine/ui/UIText.h"
#include "gameplay/CountDownTimer.h"
#include "gameplay/CountDownTimer_2.h"
#include "gameplay/Demo_switch.h"
#include "gameplay/MenuScript.h"
#include "gameplay/ScrollingUVs_Layers.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace
{
class LevelFlowTest : public GameplayFixture
{
protected:
    explicit LevelFlowTest(float frame = 0.02f) : GameplayFixture(frame, 0.02f) {}

    // Twelve scenes: the first holds objects, the others are empty.
    void StartWith(const std::vector<std::string>& objects)
    {
        std::vector<std::string> scenes{Scene(objects)};
        // Together with the first scene this makes indices 0 to 11 valid; 11 is the highest one
        // the menu operations load.
        for (int i = 1; i < 12; i++)
            scenes.push_back(Scene({}));
        Start(scenes);
        // Marked after the start, so that Reloaded reports changes made by the frames that follow
        // and not the start itself.
        Mark();
    }
    int Index() const { return Current().Index; }
    // A player body moving into a post at the origin that carries the component.
    static std::vector<std::string> Touch(const std::string& component, const std::string& tag = "Player")
    {
        // The body covers the 3 units to the origin at 8 a second in 0.375 s, about 19 frames of
        // 0.02 s, so the 40 frames the tests run are enough for the contact. The tag varies
        // between cases while the object's name stays Player.
        return {R"({"name": "Post", "components": [{"type": "BoxCollider"}, )" + component + "]}",
                Mover("Player", tag, "[-3, 0, 0]", "[8, 0, 0]")};
    }
};

struct SceneoCase
{
    float Sceneo;
    int Index; // -1: the scene stays
};

TEST_F(LevelFlowTest, ContactAndCountdownLoadTheSceneoTruncatedTowardZero)
{
    // Truncation turns 2.9 into 2 and -0.5 into 0, where rounding down would give -1. The last two
    // values lie outside the range of a 32-bit int, so they must be refused before any conversion.
    const SceneoCase cases[] = {{2.9f, 2},    {-0.5f, 0},  {6.5f, 6},  {6.0f, 6},
                                {11.99f, 11}, {1e30f, -1}, {-3e9f, -1}};
    for (const SceneoCase& c : cases)
    {
        SCOPED_TRACE(fmt::format("Sceneo {}", c.Sceneo));
        // The same number goes through both ways of asking for a scene, a touched triger and an
        // elapsed CountDownTimer, which must agree on the result.
        for (bool contact : {true, false})
        {
            NewEngine();
            log->Clear();
            if (contact)
                StartWith(Touch(
                    fmt::format(R"({{"type": "triger", "strTag": "Player", "Sceneo": {}}})", c.Sceneo)));
            else
                StartWith({fmt::format(R"({{"name": "Timer", "components": [{{"type": "CountDownTimer",
                    "StartingTime": 0.1, "Sceneo": {}}}]}})",
                                       c.Sceneo)});
            // Long enough for either way: the countdown of 0.1 s is over after about 5 frames, the
            // contact comes after about 19. A refused request has the remaining frames in which a
            // repeated warning would show.
            Run(40);
            if (c.Index < 0)
            {
                EXPECT_FALSE(Reloaded());
                EXPECT_EQ(CountLogged(LogLevel::Warning, "is not a number of a scene"), 1u)
                    << "refused once, not every frame";
            }
            else
            {
                EXPECT_TRUE(Reloaded());
                EXPECT_EQ(Index(), c.Index);
            }
        }
    }
}

TEST_F(LevelFlowTest, NonFiniteSceneoAndMissingScenesAreRefusedOnce)
{
    StartWith(
        {R"({"name": "Nan", "components": [{"type": "CountDownTimer", "StartingTime": 0}]})",
         R"({"name": "Far", "components": [{"type": "CountDownTimer", "StartingTime": 0, "Sceneo": 42}]})"});
    // JSON has no way to write NaN, so it is set on the component. This has to happen before the
    // first frame, because a countdown starting at 0 acts in that frame.
    Find("Nan")->GetComponent<CountDownTimer>()->Sceneo = std::numeric_limits<float>::quiet_NaN();
    Run(30);
    EXPECT_FALSE(Reloaded());
    EXPECT_EQ(CountLogged(LogLevel::Warning, "Nan: the scene index nan is not a number"), 1u);
    // 42 is a proper number but lies past the twelve scenes, so it is refused with a different
    // message, and as an error instead of a warning.
    EXPECT_EQ(CountLogged(LogLevel::Error, "there is no scene 42"), 1u);
}

TEST_F(LevelFlowTest, ContactsLoadByNameRestartAndIgnoreOtherTags)
{
    struct Case
    {
        const char* Component;
        const char* Tag;
        int Index; // -1: stays
        bool Reload;
    };
    // Tags compare with case, so "player" does not set off a component waiting for "Player". The
    // restart rows expect index 0 whether or not the level reloads; there Reload alone tells the
    // two outcomes apart.
    const Case cases[] = {
        {R"({"type": "LoadLevelOnCollision", "strTag": "Player", "strSceneName": "Scene 5"})", "Player", 5,
         true},
        {R"({"type": "LoadLevelOnCollision", "strTag": "Player", "strSceneName": "Scene 5"})", "player", 0,
         false},
        {R"({"type": "RestartLevelOnCollision", "strTag": "Player"})", "Player", 0, true},
        {R"({"type": "RestartLevelOnCollision", "strTag": "Player"})", "Untagged", 0, false},
        {R"({"type": "triger", "strTag": "Player", "Sceneo": 3})", "Enemy", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.Component) + " touched by " + c.Tag);
        NewEngine();
        StartWith(Touch(c.Component, c.Tag));
        Run(40);
        EXPECT_EQ(Reloaded(), c.Reload);
        EXPECT_EQ(Index(), c.Index);
    }
    // A name that is not in the list is refused once and the level goes on.
    NewEngine();
    log->Clear();
    StartWith(Touch(R"({"type": "LoadLevelOnCollision", "strTag": "Player", "strSceneName": "Nowhere"})"));
    Run(40);
    EXPECT_FALSE(Reloaded());
    EXPECT_EQ(CountLogged(LogLevel::Error, "no scene named 'Nowhere'"), 1u);
}

TEST_F(LevelFlowTest, MenuOperationsLoadTheirScenesAndQuitLogsQuit)
{
    // The operation names do not give the index: level_3 loads 5 and level_4 loads 7. No operation
    // loads scene 6.
    const std::pair<void (MenuScript::*)(), int> operations[] = {
        {&MenuScript::MainMenu, 0},        {&MenuScript::Level_1, 1},     {&MenuScript::Tutorial, 2},
        {&MenuScript::level_2, 3},         {&MenuScript::Zombies, 4},     {&MenuScript::level_3, 5},
        {&MenuScript::level_4, 7},         {&MenuScript::TwoPlayer, 8},   {&MenuScript::level5, 9},
        {&MenuScript::mape2levelfive, 10}, {&MenuScript::EndlessCity, 11}};
    StartWith({R"({"name": "Menu", "components": [{"type": "MenuScript"}]})"});
    for (auto [operation, index] : operations)
    {
        // Returns to the scene that holds the menu, since the operation before has left it for
        // another one. The menu is looked up again after the start because its objects are new.
        engine->StartScene(0);
        Mark();
        (Find("Menu")->GetComponent<MenuScript>()->*operation)();
        EXPECT_EQ(Index(), 0) << "the load waits for the end of the frame";
        Run(1);
        EXPECT_TRUE(Reloaded());
        EXPECT_EQ(Index(), index);
    }
    engine->StartScene(0);
    Find("Menu")->GetComponent<MenuScript>()->QuitGame();
    EXPECT_EQ(CountLogged(LogLevel::Info, "Quit"), 1u);
    EXPECT_TRUE(engine->QuitRequested());
    EXPECT_EQ(engine->Run(10), 0) << "the loop ends before another frame";
}

// One countdown and the two frame counts its end must fall between. Taking 0.1 off a float again
// and again gathers rounding error, so the exact frame is left open: 15 s are about 150 frames,
// checked as not yet after 148 and done after 152.
struct CountdownCase
{
    const char* Component;
    int QuietFrames; // frames of 0.1 s that certainly leave time
    int ActedBy;
    int Index;
};

// Frames of 0.1 s bring the sixty-second countdown down to about 600 frames, where 0.02 s would
// need 3000.
class CountdownTest : public LevelFlowTest
{
protected:
    CountdownTest() : LevelFlowTest(0.1f) {}
};

TEST_F(CountdownTest, DefaultsRunFifteenAndSixtySecondsAndStartsAtOrBelowZeroActAtOnce)
{
    // By default CountDownTimer loads scene 0, while CountDownTimer_2 ends in scene 1, the one it
    // runs in. With no quiet frames, the last two rows must act within their first frame.
    const CountdownCase cases[] = {
        {R"({"type": "CountDownTimer"})", 148, 152, 0},
        {R"({"type": "CountDownTimer_2"})", 598, 602, 1},
        {R"({"type": "CountDownTimer", "StartingTime": 0, "Sceneo": 3})", 0, 1, 3},
        {R"({"type": "CountDownTimer_2", "StartingTime": -2})", 0, 1, 1},
    };
    for (const CountdownCase& c : cases)
    {
        SCOPED_TRACE(c.Component);
        NewEngine(0.1f, 0.02f);
        // The countdown runs in scene 1, so loading the menu and restarting differ.
        std::vector<std::string> scenes{Scene({})};
        scenes.push_back(Scene({R"({"name": "Timer", "components": [)" + std::string(c.Component) + "]}"}));
        for (int i = 2; i < 12; i++)
            scenes.push_back(Scene({}));
        Start(scenes);
        engine->StartScene(1);
        Mark();
        Run(c.QuietFrames);
        EXPECT_FALSE(Reloaded());
        Run(c.ActedBy - c.QuietFrames);
        EXPECT_TRUE(Reloaded());
        EXPECT_EQ(Index(), c.Index);
    }
}

TEST_F(CountdownTest, EveryFrameLogsTheTimeLeftAndTheTextShowsIt)
{
    StartWith({R"({"name": "Timer", "components": [{"type": "CountDownTimer", "StartingTime": 65.5,
                   "countDownText": "Text"}]})",
               R"({"name": "Text", "components": [{"type": "UIText"}]})"});
    log->Clear();
    Run(3);
    // Within one shown second every frame's time is debug detail.
    auto detail = log->Messages(LogLevel::Debug);
    ASSERT_EQ(detail.size(), 3u);
    EXPECT_TRUE(log->Messages(LogLevel::Info).empty());
    EXPECT_EQ(detail[0], "65.4");
    // Subtracted step by step as floats, as the countdown does it, so that the expected text
    // carries the same rounding; a plain 65.2 could print differently.
    EXPECT_EQ(detail[2], fmt::format("{}", 65.5f - 0.1f - 0.1f - 0.1f));
    EXPECT_EQ(Find("Text")->GetComponent<UIText>()->Text, "Time left 1:06") << "whole seconds, rounded up";
    // Crossing into the next shown second is information: one line a second at the default level.
    log->Clear();
    // The time goes from about 65.2 to 64.2. Rounded up, the shown second changes once, from 66 to
    // 65, which gives one information line and leaves nine debug lines.
    Run(10);
    auto info = log->Messages(LogLevel::Info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(std::ceil(std::stof(info[0])), 65.0f);
    EXPECT_EQ(log->Messages(LogLevel::Debug).size(), 9u);
    // One frame leaves about 0.05 s, which must still show as 0:01 and not as 0:00.
    Find("Timer")->GetComponent<CountDownTimer>()->CurrentTime = 0.15f;
    Run(1);
    EXPECT_EQ(Find("Text")->GetComponent<UIText>()->Text, "Time left 0:01");
}

TEST_F(LevelFlowTest, HeldRestartKeyRestartsEveryFrameItIsFoundHeld)
{
    StartWith(
        {R"({"name": "Restarter", "components": [{"type": "RestartLevelWithButton", "keyRestart": 114}]})"});
    Play(
        R"({"events": [{"frame": 2, "keyDown": "r"}, {"frame": 6, "keyUp": "r"}, {"frame": 8, "press": "r"}]})");
    std::vector<bool> restarts;
    for (int frame = 0; frame < 10; frame++)
    {
        // Marking before each frame makes Reloaded answer for that frame alone. The key is held in
        // frames 2 to 5 and pressed in frame 8, and the script's frame count runs on through the
        // restarts.
        Mark();
        Run(1);
        restarts.push_back(Reloaded());
    }
    EXPECT_EQ(restarts, (std::vector<bool>{false, false, true, true, true, true, false, false, true, false}));
}

TEST_F(LevelFlowTest, BridgeLowersOnEveryEntryOfThePlayerOnly)
{
    const std::string bridge =
        R"({"name": "Bridge", "components": [{"type": "BoxCollider", "IsTrigger": true, "Size": [2, 2, 2]},
            {"type": "Bridge"}], "children": [{"name": "Gate", "components": [{"type": "Animator", "Clips": [
            {"Trigger": "Lower Bridge", "Target": "Bridge/Gate/Deck", "Keys": [{"Time": 0, "Position": [0, 3, 0]},
            {"Time": 0.2, "Position": [0, 0, 0]}]}]}], "children": [{"name": "Deck", "position": [0, 3, 0]}]}]})";
    StartWith({bridge, Mover("Walker", "Untagged", "[-3, 0, 0]", "[10, 0, 0]"),
               R"({"name": "Lonely Bridge", "position": [0, 0, 20], "components": [{"type": "BoxCollider",
                   "IsTrigger": true, "Size": [2, 2, 2]}, {"type": "Bridge"}]})",
               Mover("Player", "Player", "[-3, 0, 20]", "[10, 0, 0]")});
    // In 1.2 s both bodies travel 12 units, from x -3 to 9, and so pass right through their
    // triggers: the untagged one at the working bridge, the player at the bridge without an
    // Animator.
    Run(60);
    auto* animator = Find("Bridge/Gate")->GetComponent<Animator>();
    EXPECT_TRUE(animator->LastTrigger().empty()) << "an untagged body crossing does nothing";
    EXPECT_EQ(CountLogged(LogLevel::Warning, "Lonely Bridge: Bridge finds no Animator"), 1u);
    // The player crosses the first bridge twice; the clip is over in between.
    SceneObject* player = Find("Player");
    player->SetWorldPosition({-3, 0, 0});
    // The player keeps its velocity of 10. It touches the trigger near x -1.4 after about 0.16 s,
    // so the clip of 0.2 s is over well before these 0.6 s end, at x 3.
    Run(30);
    EXPECT_EQ(animator->LastTrigger(), "Lower Bridge");
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_EQ(Find("Bridge/Gate/Deck")->LocalPosition(), Vec3());
    player->GetComponent<PhysicsBody>()->SetVelocity({-10, 0, 0});
    // From x 3 back to the trigger's edge near 1.4 takes about 0.16 s of these 0.2 s, so the clip
    // has just begun when it is checked.
    Run(10);
    EXPECT_TRUE(animator->IsPlaying()) << "the way back is another entry";
}

struct SwitchCase
{
    const char* Name;
    int Count;
    int Start;
    const char* Script;
    int End;
};

TEST_F(LevelFlowTest, WeaponSwitchStepsOneFrameLateAndStaysInTheArray)
{
    // E stops at the last weapon and Q at the first; pressed together they cancel out. The last
    // two rows would step to an index outside the array, 3 of three weapons and 11 of ten, so the
    // number stays as it was.
    const SwitchCase cases[] = {
        {"E steps forward", 10, 0, R"([{"frame": 0, "press": "e"}])", 1},
        {"E at the last weapon", 10, 9, R"([{"frame": 0, "press": "e"}])", 9},
        {"Q at the first weapon", 10, 0, R"([{"frame": 0, "press": "q"}])", 0},
        {"E and Q together", 10, 4, R"([{"frame": 0, "press": "e"}, {"frame": 0, "press": "q"}])", 4},
        {"E twice", 10, 3, R"([{"frame": 0, "press": "e"}, {"frame": 2, "press": "e"}])", 5},
        {"E held counts once", 10, 3, R"([{"frame": 0, "keyDown": "e"}])", 4},
        {"E past a short array", 3, 2, R"([{"frame": 0, "press": "e"}])", 2},
        {"Q from outside the array", 10, 12, R"([{"frame": 0, "press": "q"}])", 12},
    };
    for (const SwitchCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        NewEngine();
        log->Clear();
        std::string swords, children;
        for (int i = 0; i < c.Count; i++)
        {
            swords += fmt::format(R"({}"Rack/W{}")", i ? ", " : "", i);
            // The weapon at the start index alone is active. With a start of 12 none is, and the
            // check at the end expects it to stay that way.
            children += fmt::format(R"({}{{"name": "W{}", "active": {}}})", i ? ", " : "", i, i == c.Start);
        }
        StartWith({fmt::format(R"({{"name": "Rack", "components": [{{"type": "Demo_switch", "sword_numd": {},
                       "Sword": [{}]}}], "children": [{}]}})",
                               c.Start, swords, children)});
        Play(R"({"events": )" + std::string(c.Script) + "}");
        auto* selector = Find("Rack")->GetComponent<Demo_switch>();
        Run(1);
        EXPECT_EQ(selector->sword_numd, c.Start) << "a press takes effect in the next frame";
        Run(5);
        EXPECT_EQ(selector->sword_numd, c.End);
        EXPECT_FALSE(selector->act || selector->act1);
        for (int i = 0; i < c.Count; i++)
            EXPECT_EQ(Find(fmt::format("Rack/W{}", i))->ActiveSelf(), i == c.End) << "weapon " << i;
        // An unchanged number means a refusal in just two rows, those starting at 2 and 12. Starts
        // 9, 0 and 4 are left out because stopping at an end, or pressing both keys, must log no
        // warning.
        bool refused = c.End == c.Start && c.Start != 9 && c.Start != 0 && c.Start != 4;
        EXPECT_EQ(CountLogged(LogLevel::Warning, "Demo_switch cannot step"), refused ? 1u : 0u);
    }
}

TEST_F(LevelFlowTest, ScrollerOffsetsTheSharedMaterialAfterTheFrameWithoutWrapping)
{
    auto belt = [](const std::string& name, float x, const std::string& scroller)
    {
        return fmt::format(
            R"({{"name": "{}", "position": [{}, 0, 0], "components": [{{"type": "PrimitiveRenderer",
            "Pattern": "Stripes", "SharedMaterial": "Belt"}}{}]}})",
            name, x, scroller.empty() ? "" : ", " + scroller);
    };
    StartWith({belt("Belt A", 0, R"({"type": "ScrollingUVs_Layers"})"), belt("Belt B", 3, ""),
               R"({"name": "River", "components": [{"type": "PrimitiveRenderer", "Pattern": "Checker"},
                   {"type": "ScrollingUVs_Layers", "uvAnimationRate": [0.5, -2], "textureName": "_Detail"}]})",
               R"({"name": "Dark", "components": [{"type": "PrimitiveRenderer", "Pattern": "Checker"},
                   {"type": "ScrollingUVs_Layers"}]})"});
    // One frame runs before Dark's renderer is disabled, so its material holds an offset of 0.02
    // that must then stand still while uvOffset grows on to 1.
    Run(1);
    auto* dark = Find("Dark")->GetComponent<RenderHandle>();
    dark->SetEnabled(false);
    Run(49);
    auto offset = [&](const char* name, const char* property)
    {
        return Find(name)->GetComponent<RenderHandle>()->GetSharedMaterial()->GetTextureOffset(property);
    };
    EXPECT_NEAR(offset("Belt A", "_MainTex").x, 1.0f, 1e-4f) << "one texture width a second by default";
    EXPECT_EQ(offset("Belt B", "_MainTex"), offset("Belt A", "_MainTex")) << "the material is shared";
    EXPECT_NEAR(offset("River", "_Detail").y, -2.0f, 1e-4f);
    EXPECT_EQ(offset("River", "_MainTex"), Vec2());
    EXPECT_NEAR(offset("Dark", "_MainTex").x, 0.02f, 1e-6f) << "a disabled renderer's material stays";
    EXPECT_NEAR(Find("Dark")->GetComponent<ScrollingUVs_Layers>()->uvOffset.x, 1.0f, 1e-4f)
        << "but the offset grows";
    // 125 frames of 0.02 s in all make 2.5 s, and at one texture width a second the offset must be
    // 2.5 and not 0.5.
    Run(75);
    EXPECT_NEAR(offset("Belt A", "_MainTex").x, 2.5f, 1e-4f) << "not wrapped";
}
} // namespace

namespace
{
// A level that ends twice: a countdown restarts it after one frame, another would load scene 1
// after two; the ending shows for 0.45 s.
std::vector<std::string> TwoEndings(const std::string& secondSceneo = "1")
{
    return {
        R"({"name": "Banner", "components": [{"type": "UIText"}]})",
        R"({"name": "Ending", "components": [{"type": "LevelEnding", "Banner": "Banner", "Seconds": 0.45}]})",
        R"({"name": "Short", "components": [{"type": "CountDownTimer_2", "StartingTime": 0.1}]})",
        R"({"name": "Long", "components": [{"type": "CountDownTimer", "StartingTime": 0.2, "Sceneo": )" +
            secondSceneo + "}]}"};
}

TEST_F(CountdownTest, AnEndingShowsWithTheGameStandingStillThenTheFirstChangeFollows)
{
    StartWith(TwoEndings());
    Run(1);
    EXPECT_EQ(Find("Banner")->GetComponent<UIText>()->Text, "Out of time  -  starting again");
    EXPECT_TRUE(engine->Paused(PauseReason::Ending));
    // The ending of 0.45 s outlasts these four frames, 0.4 s, and is over in the fifth. Its own
    // time therefore has to run on while the game is paused.
    Run(4);
    EXPECT_FALSE(Reloaded()) << "the ending still shows";
    // The first frame took 0.2 down to 0.1; the four paused frames took nothing. Had they counted,
    // the second countdown would have run out too.
    EXPECT_FLOAT_EQ(Find("Long")->GetComponent<CountDownTimer>()->CurrentTime, 0.1f)
        << "game time stood still";
    Run(1);
    EXPECT_TRUE(Reloaded());
    EXPECT_EQ(Index(), 0) << "the first ending's restart, not the second countdown's load";
    EXPECT_FALSE(engine->Paused());
}

TEST_F(CountdownTest, AChangeToNoSceneIsRefusedAtOnceAndTheLevelRunsOn)
{
    // The restart is refused as soon as it is asked for (the scene list has no scene 40): no ending.
    StartWith(TwoEndings("40"));
    // Switched off before the first frame, so its restart cannot come first and the request for
    // scene 40 is the one tested.
    Find("Short")->SetActive(false);
    // The countdown of 0.2 s runs out in the second frame; the third would show a repeated error
    // or a pause.
    Run(3);
    EXPECT_EQ(CountLogged(LogLevel::Error, "there is no scene 40"), 1u);
    EXPECT_EQ(Find("Banner")->GetComponent<UIText>()->Text, "");
    EXPECT_FALSE(engine->Paused());
    EXPECT_FALSE(Reloaded());
}
} // namespace
