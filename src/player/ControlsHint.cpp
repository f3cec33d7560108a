/*
 * Shows the controls for the input device in use, then fades them out. Show restarts the clock,
 * picks the device and writes the text; Update advances the clock, may switch to the gamepad text,
 * and lowers the alpha from the value saved at start. Without a text component the clock still
 * runs.
 */
#include "player/ControlsHint.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIJoystick.h"

#include <algorithm>
#include <cmath>

namespace
{
// A stick counts as used beyond its usual dead zone.
constexpr float STICK_USED = 0.3f;
} // namespace

void ControlsHint::Start()
{
    // Must come before Show, whose write() sets the alpha from this value.
    if (UIText* text = Text.Get())
        baseAlpha = text->Colour.a;
    Show();
}

void ControlsHint::Show()
{
    shownFor = 0.0f;
    device = deviceInUse();
    write();
}

// The order sets the priority: gamepad input wins over on-screen sticks, and the keyboard is what
// remains.
ControlsHint::Device ControlsHint::deviceInUse() const
{
    const InputFrame& frame = Input::Frame();
    if (!frame.ControllerButtons.empty())
        return Device::Gamepad;
    for (const auto& [axis, value] : frame.ControllerAxes)
        if (std::fabs(value) > STICK_USED)
            return Device::Gamepad;
    for (int key : frame.HeldKeys)
        if (KeyCode::IsControllerButton(key))
            return Device::Gamepad;
    // On-screen sticks are there for a touch screen.
    if (Scene* scene = Object()->GetScene(); scene && scene->CountLive<UIJoystick>() > 0)
        return Device::Touch;
    return Device::Keyboard;
}

void ControlsHint::Update()
{
    if (!Showing())
        return;
    // A gamepad picked up while the hint shows changes what it says.
    if (device != Device::Gamepad && deviceInUse() == Device::Gamepad)
    {
        // One way only: letting go of the gamepad does not bring the old text back until Show runs
        // again. The clock is not reset, so the switch does not lengthen the hint.
        device = Device::Gamepad;
        write();
    }
    // Real time: the hint fades while the game is paused too.
    shownFor += Time::UnscaledDeltaTime();
    UIText* text = Text.Get();
    if (!text)
        return;
    // With Seconds 10 and FadeSeconds 2, a clock of 11 gives 0.5 and half the base alpha. A
    // FadeSeconds of 0 or less skips the division and cuts the text off at Seconds.
    float fade = FadeSeconds > 0.0f ? (shownFor - Seconds) / FadeSeconds : 1.0f;
    if (shownFor < Seconds)
        fade = 0.0f;
    text->Colour.a = baseAlpha * (1.0f - std::clamp(fade, 0.0f, 1.0f));
    // Asked again because the clock has moved on since the top: this is the last chance to clear
    // the text, as later frames return early.
    if (!Showing())
        text->Text.clear();
}

void ControlsHint::write()
{
    if (UIText* text = Text.Get())
    {
        text->Text = Describe(device);
        text->Colour.a = baseAlpha;
    }
}

std::string ControlsHint::Describe(Device device)
{
    switch (device)
    {
    case Device::Gamepad:
        return "Left stick walk   right stick look   A jump   left shoulder run\n"
               "Right shoulder or trigger jetpack   Y take off / land (in flight the left stick sets the "
               "speed)";
    case Device::Touch:
        return "Left stick walk   drag on the right half to look\n"
               "Jump, Run, Jet (jetpack) and Fly (take off / land) at the lower right   Pause at the top right";
    case Device::Keyboard:
        // Leaves the switch for the return below, so the function yields a text for a value
        // outside the cases too.
        break;
    }
    return "WASD or arrows walk   mouse look   shift run   space jump   F jetpack\n"
           "M take off / land (in flight W and S set the speed)   F3 figures";
}

void ControlsHint::DeclareFields(FieldList<ControlsHint>& fields)
{
    // Registering Show as an operation lets the hint be brought back by name after it has faded.
    fields.Add("Text", &ControlsHint::Text)
        .Add("Seconds", &ControlsHint::Seconds)
        .Add("FadeSeconds", &ControlsHint::FadeSeconds)
        .Operation("Show", &ControlsHint::Show);
}
