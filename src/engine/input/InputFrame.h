#pragma once

#include "engine/math/Vec2.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A finger on the screen as an input source reports it during one frame.
struct Finger
{
    // The finger's identity while it stays on the screen.
    long long Id = 0;
    // Pixels from the top left of the screen.
    Vec2 Position;
    // It left the screen during the frame (the caller drops it before the next frame).
    bool Lifted = false;
};

// What an input source reports for one frame: device state and the frame's events. Sources
// change only what happened; the rest persists from frame to frame (keys stay held). The frame's
// events (KeysWentDown, ButtonsWentDown, Clicks) keep a press that was released again within the
// same frame.
struct InputFrame
{
    // Keys currently held (engine key codes).
    std::vector<int> HeldKeys;
    // Keys that went down during the frame, even if already released again (no key repeats).
    std::vector<int> KeysWentDown;
    // Mouse motion during the frame, in pixels.
    Vec2 MouseDelta;
    // Pointer position in pixels from the top left of the screen.
    Vec2 PointerPosition;
    // Whether the pointer (mouse button or touch) is held down.
    bool PointerHeld = false;
    // Pointer presses during the frame, at these screen positions.
    std::vector<Vec2> Clicks;
    // Buttons of the user interface clicked by name during the frame.
    std::vector<std::string> ButtonClicks;
    // Game-controller axis values in [-1, 1], by axis index.
    std::unordered_map<int, float> ControllerAxes;
    // Game-controller buttons currently held, by button index (ControllerButton).
    std::vector<int> ControllerButtons;
    // Game-controller buttons that went down during the frame, even if already released again.
    std::vector<int> ButtonsWentDown;
    // Fingers on the screen during the frame (touch screens), lifted ones marked.
    std::vector<Finger> Fingers;
    // Axis values set directly (input scripts): both smoothed and raw readings return them.
    std::unordered_map<std::string, float> AxisOverrides;
    // The source asks the application to end (window closed, end of an input script).
    bool Quit = false;

    // Clears the previous frame's events and drops the fingers lifted in it, keeping the state.
    void BeginFrame()
    {
        MouseDelta = {};
        Clicks.clear();
        ButtonClicks.clear();
        KeysWentDown.clear();
        ButtonsWentDown.clear();
        std::erase_if(Fingers, [](const Finger& finger) { return finger.Lifted; });
    }
};
