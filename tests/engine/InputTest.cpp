/*
 * Runs whole engine frames and checks what the static Input state reports for keys, axes, mouse,
 * controllers and fingers. The scripted tests hand the engine a JSON event list as its input
 * source, while the SDL tests push real SDL events and let SdlInputSource collect them. Either way
 * the order is the same: queue the events, call Engine::Frame, then read Input. Input is shared by
 * all tests in the process rather than owned by an Engine, so axis settings and screen size stay
 * as the last test left them unless set again. The parsing tests run no frame and look only at the
 * error text or the returned codes.
 */
#include "engine/input/Input.h"

#include "engine/core/SceneError.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSettings.h"
#include "engine/input/KeyCode.h"
#include "engine/input/SdlInputSource.h"
#include "engine/loop/Engine.h"

#include <SDL.h>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// The source name given here has to turn up in error messages; BadScriptsAndSettingsNameThePlace
// searches for it in each one.
InputScript script(std::string_view text)
{
    return InputScript::Parse(text, "script.json");
}

// An engine at 10 frames per second reading the committed axis settings and a script.
class InputTest : public ::testing::Test
{
protected:
    // The engine member is built by its own initialiser before this body runs. The axis numbers
    // expected in the tests below come from assets/input.json, so a change to the rates, scales or
    // dead zone there changes these results too.
    InputTest()
    {
        Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
        engine.SetScene(std::make_unique<Scene>("Empty"));
    }
    // Hands the engine ownership of a newly parsed script. Each test calls it before its first
    // Frame, so frame 0 of the script is the first frame the test runs.
    void play(const char* text) { engine.SetInputSource(std::make_unique<InputScript>(script(text))); }

    // The first value is the frame length of 0.1 s, which puts the start of frame n at n * 0.1 s.
    Engine engine{EngineSettings{0.1f, 0.02f, 5, 0.25f}};
};

TEST_F(InputTest, SmoothedAxesRiseAndFallWhileRawOnesJump)
{
    // "d" held for frames 0 to 4, then released; rise and fall are 3 per second, so each 0.1 s
    // frame moves the smoothed value by 0.3.
    play(R"({"events": [{"frame": 0, "keyDown": "d"}, {"frame": 5, "keyUp": "d"},
                        {"frame": 7, "keyDown": "a"}]})");
    struct Row
    {
        float Smoothed, Raw;
    };
    // One row per frame. Frames 0 to 3 climb 0.3, 0.6, 0.9 and then stop at the limit of 1 instead
    // of reaching 1.2. The release in frame 5 gives 1.0 - 0.3 = 0.7, then 0.4. In frame 7 "a"
    // pulls the other way: the remaining 0.4 is dropped to 0 before the step, so the result is
    // -0.3 and not 0.1.
    const Row expected[] = {{0.3f, 1}, {0.6f, 1}, {0.9f, 1}, {1.0f, 1},
                            {1.0f, 1}, {0.7f, 0}, {0.4f, 0}, {-0.3f, -1}}; // reversing snaps to 0 first
    for (const Row& row : expected)
    {
        // The frame has to run before the reads, so that the first row is compared with the state
        // after the events of frame 0.
        engine.Frame();
        EXPECT_NEAR(Input::GetAxis("Move X"), row.Smoothed, 1e-5f) << "frame " << Time::FrameCount();
        EXPECT_EQ(Input::GetAxisRaw("Move X"), row.Raw) << "frame " << Time::FrameCount();
    }
}

TEST_F(InputTest, ControllerDeadZoneMouseMotionAndOverrides)
{
    // Controller entries are [axis index, value] and mouse entries are [x, y] motion. The events
    // need not be listed in frame order: the mouse event of frame 0 stands after a controller
    // event of frame 1.
    play(R"({"events": [{"frame": 0, "controller": [0, 0.1]}, {"frame": 1, "controller": [0, 0.595]},
                        {"frame": 0, "mouse": [20, -10]},
                        {"frame": 2, "axis": "Jump", "value": 0.1}, {"frame": 3, "axis": "Jump", "value": null}]})");
    engine.Frame();
    EXPECT_EQ(Input::GetAxis("Move X"), 0.0f) << "inside the dead zone";
    // 20 pixels of motion give 2.0, a factor of 0.1. The vertical motion of -10 gives +1.0,
    // because its sign is turned round as well.
    EXPECT_FLOAT_EQ(Input::GetAxis("Look X"), 2.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Look Y"), 1.0f) << "screen y grows down, the axis up";
    engine.Frame();
    // The part beyond the dead zone is stretched, not passed on as it is: 0.595 reads as 0.5. A
    // dead zone of 0.19 fits this, since (0.595 - 0.19) / (1 - 0.19) = 0.5. The smoothed axis
    // reaches the value in a single frame, without the 0.3 step that limits keys.
    EXPECT_NEAR(Input::GetAxis("Move X"), 0.5f, 1e-5f);
    EXPECT_NEAR(Input::GetAxisRaw("Move X"), 0.5f, 1e-5f);
    EXPECT_EQ(Input::GetAxis("Look X"), 0.0f) << "mouse motion lasts one frame";
    engine.Frame();
    // An axis override is returned unchanged by both calls, hence the exact comparison. The null
    // value in frame 3 takes the override away, and the axis falls back to its real input, which
    // is 0.
    EXPECT_EQ(Input::GetAxis("Jump"), 0.1f);
    EXPECT_EQ(Input::GetAxisRaw("Jump"), 0.1f);
    engine.Frame();
    EXPECT_EQ(Input::GetAxisRaw("Jump"), 0.0f);
}

TEST_F(InputTest, KeysHeldAndPressedThisFrameReplayExactly)
{
    // Keys can be given by name or by code: 101 and "e" are the same key, so the release by name
    // ends the hold that was started by code. "press" needs no matching release event.
    play(
        R"({"events": [{"frame": 1, "press": "M"}, {"frame": 2, "keyDown": 101}, {"time": 0.35, "keyUp": "e"},
                        {"frame": 6, "quit": true}]})");
    // Each row has five columns: m pressed, m held, e pressed, e held, e released. In "Mm---" the
    // pressed and held flags of m are set together, and both are gone one frame later.
    std::vector<std::string> seen;
    // The quit event comes in frame 6, and that frame is still recorded before the condition is
    // tested again, which makes seven rows for frames 0 to 6.
    while (!engine.QuitRequested())
    {
        engine.Frame();
        std::string row;
        row += Input::GetKeyDown(109) ? "M" : "-";
        row += Input::GetKey('m') ? "m" : "-";
        row += Input::GetKeyDown(KeyCode::FromName("e")) ? "E" : "-";
        row += Input::GetKey(101) ? "e" : "-";
        row += Input::GetKeyUp(101) ? "^" : "-";
        seen.push_back(row);
    }
    // The time event falls on the first frame starting at or after 0.35 s: frame 4 (0.4 s).
    EXPECT_EQ(seen,
              (std::vector<std::string>{"-----", "Mm---", "--Ee-", "---e-", "----^", "-----", "-----"}));
}

// Each finger keeps its id and gets its phase and motion frame by frame; a finger that lands and
// lifts within one frame began in that frame and ends in the next; a landing finger turns the
// on-screen controls on and a key turns them off again.
TEST_F(InputTest, SeveralFingersAtOnceWithPhasesMotionAndClaims)
{
    play(R"({"events": [{"frame": 0, "fingerDown": [7, 100, 400]}, {"frame": 1, "fingerDown": [9, 800, 200]},
                        {"frame": 1, "fingerMove": [7, 130, 380]}, {"frame": 2, "fingerMove": [9, 790, 210]},
                        {"frame": 3, "fingerUp": [7, 130, 380]}, {"frame": 3, "fingerDown": [4, 500, 50]},
                        {"frame": 3, "fingerUp": [4, 500, 50]}, {"frame": 5, "press": "w"}]})");
    // Turns a touch into text such as "7 moved 30,-20", so that a failed comparison is readable.
    // The phase names are indexed by the enum's value and must stay in the order of Touch::Phase.
    auto describe = [](const Touch& t)
    {
        const char* phase[] = {"began", "moved", "still", "ended"};
        return std::to_string(t.Id) + " " + phase[static_cast<int>(t.State)] + " " +
               std::to_string(static_cast<int>(t.Delta.x)) + "," +
               std::to_string(static_cast<int>(t.Delta.y));
    };
    // One list per frame, with fingers in the order they landed. Finger 7 moves from (100, 400) to
    // (130, 380), giving 30,-20. Finger 4 goes down and up in frame 3, so it shows as began there
    // and as ended in frame 4. An ended finger is listed for that one frame and then disappears.
    const std::vector<std::vector<std::string>> expected = {
        {"7 began 0,0"},
        {"7 moved 30,-20", "9 began 0,0"},
        {"7 still 0,0", "9 moved -10,10"},
        {"7 ended 0,0", "9 still 0,0", "4 began 0,0"},
        {"9 still 0,0", "4 ended 0,0"},
        {"9 still 0,0"},
    };
    for (size_t frame = 0; frame < expected.size(); frame++)
    {
        engine.Frame();
        std::vector<std::string> seen;
        for (int i = 0; i < Input::TouchCount(); i++)
            seen.push_back(describe(Input::GetTouch(i)));
        EXPECT_EQ(seen, expected[frame]) << "frame " << frame;
        // Finger 9 lands in this frame, so FindTouch has an entry to point to. It is never lifted
        // by the script, which is why its claim must still hold in frame 5.
        if (frame == 1)
        {
            EXPECT_EQ(Input::FindTouch(9)->Position, (Vec2{800, 200}));
            Input::ClaimTouch(9);
        }
        EXPECT_EQ(Input::TouchClaimed(9), frame >= 1) << "a claim lasts as long as its finger";
        EXPECT_FALSE(Input::TouchClaimed(7));
        // The "w" press in frame 5 ends touch mode even though finger 9 is still down.
        EXPECT_EQ(Input::TouchActive(), frame < 5) << "frame " << frame;
    }
}

TEST_F(InputTest, BadScriptsAndSettingsNameThePlace)
{
    // Expected is a part of the message, not the whole of it. Text is a std::string because one
    // case is put together at run time.
    struct Case
    {
        std::string Text;
        std::string Expected;
    };
    // The large numbers each pass a limit: 3000000000 is above a signed 32-bit integer,
    // 18446744073709551615 is 2^64 - 1, and 1e39 is above the largest float, about 3.4e38. 1e309
    // is too big even for a double, so it fails as JSON before any field is looked at. The case
    // with 100000 brackets must be stopped by the depth limit.
    const Case cases[] = {
        {R"({"events": [{"frame": 1}]})", "event 0: give exactly one of axis"},
        {R"({"events": [{"frame": 1, "press": "m"}, {"press": "m"}]})",
         "event 1: give exactly one of \"frame\" and \"time\""},
        {R"({"events": [{"frame": 1, "press": "nosuchkey"}]})",
         "event 0: field \"press\": not a key name or key code, found \"nosuchkey\""},
        {R"({"events": [{"frame": 1, "axis": "Move X"}]})", "field \"value\""},
        {R"({"events": [{"frame": -1, "quit": true}]})", "field \"frame\""},
        {R"({"events": [{"frame": 0, "jump": true}]})", "field \"jump\": no such field"},
        // Numbers beyond what the event can hold are refused, not cut down.
        {R"({"events": [{"frame": 0, "controller": [3000000000, 1]}]})",
         "event 0: field \"controller[0]\": expected an axis index from 0 to 255"},
        {R"({"events": [{"frame": 0, "controller": [1.5, 1]}]})", "field \"controller[0]\""},
        {R"({"events": [{"frame": 0, "press": 99999999999}]})", "field \"press\": expected a key code"},
        {R"({"events": [{"frame": 18446744073709551615, "quit": true}]})", "field \"frame\": outside"},
        {R"({"events": [{"frame": 0, "mouse": [1e39, 0]}]})", "field \"mouse[0]\": beyond the range"},
        {R"({"events": [{"frame": 0, "fingerDown": [1, 20]}]})",
         "event 0: field \"fingerDown\": expected [finger id, x, y]"},
        {R"({"events": [{"frame": 0, "fingerMove": [1.5, 20, 30]}]})", "field \"fingerMove[0]\""},
        {R"({"events": [{"time": 1e309, "quit": true}]})", "not valid JSON"},
        {R"({"events": [)" + std::string(100000, '[') + "]}", "nested deeper than 64 levels"},
    };
    for (const Case& c : cases)
    {
        try
        {
            script(c.Text);
            // Reached only if parsing did not throw. ADD_FAILURE does not leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << c.Text;
        }
        catch (const SceneError& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.Expected), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("script.json"), std::string::npos) << error.what();
        }
    }
    // The same kind of table for the settings parser. 4294967296 is 2^32, which would become 0 if
    // cut down to 32 bits; the error must name the list entry, positive[1]. An axis is named by
    // its index and, once known, by its name as well.
    const Case settings[] = {
        {R"({"axes": [{"name": "Pad", "controllerAxis": 99999999999}]})",
         "input.json: axis 0 (\"Pad\"): field \"controllerAxis\": expected an axis index from 0 to 255"},
        {R"({"axes": [{"name": "Pad", "controllerAxis": -1}]})", "field \"controllerAxis\""},
        {R"({"axes": [{"name": "Run", "positive": ["w", 4294967296]}]})", "field \"positive[1]\""},
        {R"({"axes": [{"name": "Run", "positive": "w", "deadZone": 1}]})",
         "field \"deadZone\": the dead zone"},
        {R"({"axes": [{"name": "Run", "positive": "w", "rise": 1e309}]})", "not valid JSON"},
        {R"({"axes": [{"name": "Run", "positive": "w", "scale": 1e39}]})",
         "field \"scale\": beyond the range"},
        {R"({"axes": [{"positive": "w"}]})", "axis 0: missing field \"name\""},
    };
    for (const Case& c : settings)
    {
        try
        {
            InputSettings::Parse(c.Text, "input.json");
            ADD_FAILURE() << c.Text;
        }
        catch (const SceneError& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.Expected), std::string::npos) << error.what();
        }
    }
}

TEST(InputNames, KeyCodesAndUnknownAxes)
{
    // Names ignore case: "M" gives 109, the code of the lower-case letter.
    EXPECT_EQ(KeyCode::FromName("M"), 109);
    EXPECT_EQ(KeyCode::FromName("e"), 101);
    EXPECT_EQ(KeyCode::FromName("q"), 113);
    EXPECT_EQ(KeyCode::FromName("left shift"), KeyCode::LEFT_SHIFT);
    // An unknown name gives NONE here and does not throw; it is the script parser that turns such
    // a name into an error.
    EXPECT_EQ(KeyCode::FromName("hyperspace"), KeyCode::NONE);
    Input::Configure(InputSettings::Defaults());
    for (const char* axis : {"Move X", "Move Y", "Look X", "Look Y", "Run", "Jump", "Jetpack"})
        EXPECT_EQ(Input::GetAxis(axis), 0.0f);
    // Asking for an axis that is not set up reads as 0 and does not fail.
    EXPECT_EQ(Input::GetAxis("Fire"), 0.0f);
}
} // namespace

namespace
{
TEST(SdlInput, KeyboardMouseAndQuitEventsReachInput)
{
    Engine engine(EngineSettings{0.1f, 0.02f, 5, 0.25f});
    engine.SetScene(std::make_unique<Scene>("Empty"));
    engine.SetInputSource(std::make_unique<SdlInputSource>());
    // SDL_PushEvent returns 1 when the event was queued. The event is taken by value, so the
    // caller can change its own copy and push it again. ASSERT_EQ leaves only this lambda, not the
    // test.
    auto push = [](SDL_Event event)
    {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_m;
    push(key);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // The relative motion feeds the axis, 30 * 0.1 = 3.0, while x and y set the pointer position.
    motion.motion.xrel = 30;
    motion.motion.x = 100;
    motion.motion.y = 50;
    push(motion);
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyDown(109));
    EXPECT_TRUE(Input::GetKey(KeyCode::FromName("m")));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Look X"), 3.0f);
    EXPECT_EQ(Input::PointerPosition(), (Vec2{100, 50}));
    // Only the type changes; the key symbol set above stays, so this releases the same key.
    key.type = SDL_KEYUP;
    push(key);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    engine.Frame();
    EXPECT_FALSE(Input::GetKey(109));
    EXPECT_TRUE(Input::GetKeyUp(109));
    EXPECT_TRUE(engine.QuitRequested());
}

// A slow frame: a press and its release both arrive before the frame reads its events. The press
// still counts as held and pressed in that frame and as released in the next, for each device.
TEST(SdlInput, APressReleasedWithinOneSlowFrameIsNotLost)
{
    Engine engine(EngineSettings{0.1f, 0.02f, 5, 0.25f});
    Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
    engine.SetScene(std::make_unique<Scene>("Empty"));
    engine.SetInputSource(std::make_unique<SdlInputSource>());
    // SDL gives finger positions as fractions of the window, so a size is needed to turn them into
    // pixels: (0.25, 0.5) becomes (250, 250).
    Input::SetScreenSize({1000, 500});
    auto push = [](SDL_Event event)
    {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    // Puts every device behind the same four calls, so that one loop can run the same sequence on
    // all of them.
    struct Device
    {
        const char* Name;
        std::function<void(bool down)> Event;
        std::function<bool()> Held, Pressed, Released;
    };
    // The pushed button events leave the controller number at 0 and use SDL_CONTROLLER_BUTTON_A,
    // whose value is 0, which matches both arguments.
    const int padA = KeyCode::ControllerButton(0, 0);
    const Device devices[] = {
        {"key",
         [&](bool down)
         {
             SDL_Event e{};
             e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
             e.key.keysym.sym = SDLK_F3;
             push(e);
         },
         [] { return Input::GetKey(KeyCode::F3); }, [] { return Input::GetKeyDown(KeyCode::F3); },
         []
         {
             return Input::GetKeyUp(KeyCode::F3);
         }},
        {"mouse button",
         [&](bool down)
         {
             SDL_Event e{};
             e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
             e.button.button = SDL_BUTTON_LEFT;
             e.button.x = 40;
             push(e);
         },
         [] { return Input::GetPointer(); }, [] { return Input::GetPointerDown(); },
         []
         {
             return Input::GetPointerUp();
         }},
        {"gamepad button",
         [&](bool down)
         {
             SDL_Event e{};
             e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
             e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
             push(e);
         },
         // The button drives the "Jump" axis too.
         [&] { return Input::GetKey(padA) && Input::GetAxisRaw("Jump") == 1.0f; },
         [&] { return Input::GetKeyDown(padA); },
         [&]
         {
             return Input::GetKeyUp(padA);
         }},
        {"finger",
         [&](bool down)
         {
             SDL_Event e{};
             e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
             e.tfinger.fingerId = 3;
             e.tfinger.x = 0.25f;
             e.tfinger.y = 0.5f;
             push(e);
         },
         [] { return Input::TouchCount() == 1 && Input::GetTouch(0).State != Touch::Phase::Ended; },
         [] { return Input::TouchCount() == 1 && Input::GetTouch(0).State == Touch::Phase::Began; },
         []
         {
             // The finger is still listed in the frame in which it ends, so the count is 1 here
             // and drops to 0 in the frame after.
             return Input::TouchCount() == 1 && Input::GetTouch(0).State == Touch::Phase::Ended;
         }},
    };
    for (const Device& device : devices)
    {
        SCOPED_TRACE(device.Name);
        // Both events are queued before the frame runs. The release has to be held back to the
        // second frame, and the third frame shows that it is not reported again.
        device.Event(true);
        device.Event(false);
        engine.Frame();
        EXPECT_TRUE(device.Held());
        EXPECT_TRUE(device.Pressed());
        EXPECT_FALSE(device.Released());
        engine.Frame();
        EXPECT_FALSE(device.Held());
        EXPECT_FALSE(device.Pressed());
        EXPECT_TRUE(device.Released());
        engine.Frame();
        EXPECT_FALSE(device.Released()) << "released once";
    }
    EXPECT_EQ(Input::FindTouch(3), nullptr);

    // The mouse that SDL makes out of a finger is not a second pointer.
    SDL_Event emulated{};
    // SDL marks mouse events that it derives from touches with SDL_TOUCH_MOUSEID. Without a test
    // for it, one finger would count both as a touch and as a mouse click.
    emulated.type = SDL_MOUSEBUTTONDOWN;
    emulated.button.button = SDL_BUTTON_LEFT;
    emulated.button.which = SDL_TOUCH_MOUSEID;
    push(emulated);
    engine.Frame();
    EXPECT_FALSE(Input::GetPointerDown());
}
} // namespace
