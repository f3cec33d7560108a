/*
 * Checks the way from raw input to the player's axes in three parts: SDL controller events against
 * the shipped bindings, malformed binding files against their error messages, and a finger on an
 * on-screen stick against the player's movement. In the first part push, stick and button only
 * queue events, so each group needs an engine.Frame before its effect can be checked. The touch
 * test plays scripted touches instead, and its frames calls are cut to end just before or just
 * after a scripted change.
 */
#include "PlayerScene.h"
#include "engine/core/SceneError.h"
#include "engine/input/ControllerButton.h"
#include "engine/input/SdlInputSource.h"
#include "engine/ui/UIJoystick.h"

#include <SDL.h>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{
void push(SDL_Event event)
{
    // SDL_PushEvent gives 1 only when the event was queued; 0 means filtered out and a negative
    // number an error. A failed ASSERT leaves just this helper, so the calling test runs on.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void stick(int axis, int value)
{
    SDL_Event e{};
    // Values have to lie within the signed 16-bit range, since the cast below narrows them without
    // a check.
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    push(e);
}

void button(int index, bool down)
{
    SDL_Event e{};
    // Press and release are told apart by the event's type alone; the separate state field is not
    // set.
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = static_cast<Uint8>(index);
    push(e);
}

// The shipped bindings read through SDL's game-controller events, as a plugged-in gamepad sends them.
TEST(PlayerInput, GamepadSticksTriggersAndButtonsReachEveryPlayerAxisAndTheModeSwitch)
{
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
    engine.SetScene(std::make_unique<Scene>("Empty"));
    engine.SetInputSource(std::make_unique<SdlInputSource>());

    stick(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    stick(SDL_CONTROLLER_AXIS_LEFTY, -32767); // pushed forward: SDL counts down as positive
    stick(SDL_CONTROLLER_AXIS_RIGHTX, -32767);
    stick(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    stick(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    button(ControllerButton::A, true);
    button(ControllerButton::LEFT_STICK, true);
    button(ControllerButton::Y, true);
    engine.Frame();
    struct Row
    {
        const char* Axis;
        float Expected;
    };
    const Row held[] = {{"Move X", 1},  {"Move Y", 1}, {"Look X", -1}, {"Look Y", -1},
                        {"Jetpack", 1}, {"Jump", 1},   {"Run", 1}};
    for (const Row& row : held)
    {
        EXPECT_FLOAT_EQ(Input::GetAxisRaw(row.Axis), row.Expected) << row.Axis;
        // The smoothed reading must equal the raw one in the very first frame, so a binding that
        // eased towards its target would fail here.
        EXPECT_FLOAT_EQ(Input::GetAxis(row.Axis), row.Expected) << row.Axis;
    }
    EXPECT_TRUE(Input::GetKeyDown(FlightController::OnOffKey)) << "Y stands for the mode switch";
    // No new event comes in before this frame: the key must still read as held, but no longer as
    // newly pressed.
    engine.Frame();
    EXPECT_TRUE(Input::GetKey(FlightController::OnOffKey));
    EXPECT_FALSE(Input::GetKeyDown(FlightController::OnOffKey)) << "one press, one switch";

    // A stick inside its dead zone reads 0; half way reads the rescaled remainder.
    stick(SDL_CONTROLLER_AXIS_LEFTX, 3000);
    // -16384 is about half of full travel. With a dead zone of 0.19 the rest is stretched over 0
    // to 1, giving (0.5 - 0.19) / 0.81, about 0.383, while 3000 is only about 0.09 of full travel
    // and reads 0.
    stick(SDL_CONTROLLER_AXIS_LEFTY, -16384);
    button(ControllerButton::A, false);
    button(ControllerButton::Y, false);
    engine.Frame();
    EXPECT_EQ(Input::GetAxisRaw("Move X"), 0.0f);
    EXPECT_NEAR(Input::GetAxisRaw("Move Y"), (0.5f - 0.19f) / 0.81f, 1e-3f);
    EXPECT_EQ(Input::GetAxisRaw("Jump"), 0.0f);
    EXPECT_TRUE(Input::GetKeyUp(FlightController::OnOffKey));

    // Pulling the controller out releases everything it held.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // Look, Run, Jetpack and Move Y are still held at this point, so their zeros below can come
    // only from the removal. The id was given to none of the earlier events, so the release must
    // not depend on it.
    removed.cdevice.which = 12345;
    push(removed);
    engine.Frame();
    for (const Row& row : held)
        EXPECT_EQ(Input::GetAxisRaw(row.Axis), 0.0f) << row.Axis;
}

// Each row pairs a faulty settings text with a fragment its error must contain. The error must
// also name the file, so that a user can find the faulty entry.
TEST(PlayerInput, BadControllerBindingsNameTheirPlace)
{
    struct Row
    {
        const char* Text;
        const char* Message;
    };
    const Row rows[] = {
        {R"({"axes": [{"name": "Jump", "controllerButton": "z"}]})",
         R"(axis 0 ("Jump"): field "controllerButton")"},
        {R"({"axes": [{"name": "Jump", "controllerButton": "a", "positive": "j"}]})", "exactly one of"},
        {R"({"axes": [], "buttonKeys": [{"button": "y"}]})", "button key 0"},
        {R"({"axes": [], "buttonKeys": [{"button": "y", "key": "no such key"}]})",
         R"(button key 0: field "key")"},
        {R"({"axes": [], "buttonKeys": [{"button": 3, "key": ["m", "n"]}]})", "one \"key\""},
    };
    for (const Row& row : rows)
    {
        auto file = std::filesystem::temp_directory_path() / "player-input-test.json";
        {
            // The inner scope closes the stream, which flushes the text to disk before Load reads
            // it.
            std::ofstream out(file);
            out << row.Text;
        }
        try
        {
            InputSettings::Load(file);
            // Reached only when Load does not throw. It records a failure without leaving the
            // loop, so the file is still removed and the other rows still run.
            ADD_FAILURE() << "accepted " << row.Text;
        }
        catch (const SceneError& e)
        {
            EXPECT_NE(std::string(e.what()).find(row.Message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("player-input-test.json"), std::string::npos) << e.what();
        }
        std::filesystem::remove(file);
    }
}

using TouchTest = PlayerScene;

TEST_F(TouchTest, AFingerOnTheJoystickWalksThePlayer)
{
    floor();
    SceneObject* body = player();
    walking->MovementSpeed = 2;
    auto* joystick = scene->CreateObject("Canvas")->AddComponent<UIJoystick>();
    joystick->Position = {100, 380};
    joystick->Radius = 60;
    joystick->AxisX = "Move X";
    joystick->AxisY = "Move Y";
    // Lets the body come to rest before start is taken, as the position is later compared for
    // exact equality.
    frames(3);
    Vec3 start = body->WorldPosition();
    // A finger lands beside the stick (nothing), then on it, slides up and right, then beyond the
    // rim, then lifts.
    play(R"([{"frame": 0, "touch": [300, 380]},
             {"frame": 5, "touch": [115, 380]},
             {"frame": 10, "touch": [130, 332]},
             {"frame": 60, "touch": [400, 380]},
             {"frame": 70, "touch": null}])");
    frames(5);
    EXPECT_FALSE(joystick->Grabbed()) << "a touch beside the stick does not grab it";
    EXPECT_EQ(Input::GetAxis("Move X"), 0.0f);
    EXPECT_EQ(body->WorldPosition(), start);
    frames(1);
    EXPECT_TRUE(joystick->Grabbed());
    // The finger is 15 right of the centre with a radius of 60: 15 / 60 = 0.25.
    EXPECT_NEAR(Input::GetAxis("Move X"), 0.25f, 1e-5f);
    frames(4);
    start = body->WorldPosition();
    frames(50);
    // At (130, 332) the finger is 30 right and 48 up, giving 0.5 and 0.8. That is about 0.94 from
    // the centre, still inside the rim, so neither value is cut.
    EXPECT_NEAR(joystick->Horizontal(), 0.5f, 1e-5f);
    EXPECT_NEAR(joystick->Vertical(), 0.8f, 1e-5f);
    Vec3 moved = body->WorldPosition() - start;
    // The 50 frames last one second, so the distance is speed times deflection: 1.0 in x and 1.6
    // in z.
    EXPECT_NEAR(moved.x, 2 * 0.5f, 2e-3f);
    EXPECT_NEAR(moved.z, 2 * 0.8f, 2e-3f);
    frames(1);
    EXPECT_NEAR(Input::GetAxis("Move X"), 1.0f, 1e-5f) << "beyond the rim: full deflection";
    EXPECT_NEAR(Input::GetAxis("Move Y"), 0.0f, 1e-5f);
    // These are script frames 61 to 70, so the lift at 70 falls in the last of them and must take
    // effect in that same frame.
    frames(10);
    EXPECT_FALSE(joystick->Grabbed());
    EXPECT_EQ(Input::GetAxis("Move X"), 0.0f) << "lifting the finger releases the axes";
    EXPECT_EQ(joystick->Horizontal(), 0.0f);
}
} // namespace
