#pragma once

#include "engine/math/Vec2.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// What an input source reports for one frame: device state and the frame's events. Sources
// change only what happened; the rest persists from frame to frame (keys stay held).
struct InputFrame
{
    // Keys currently held (engine key codes).
    std::vector<int> HeldKeys;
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
    // Axis values set directly (input scripts): both smoothed and raw readings return them.
    std::unordered_map<std::string, float> AxisOverrides;
    // The source asks the application to end (window closed, end of an input script).
    bool Quit = false;
};
