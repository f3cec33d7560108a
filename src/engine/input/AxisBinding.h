#pragma once

#include <string>
#include <vector>

// One binding of a named axis (several bindings may share a name; the reading with the largest
// magnitude wins). Kinds: keys (positive and negative keys, smoothed with rise and fall rates),
// mouse motion (x or y, pixels times Scale), game-controller axes (dead zone applied) and
// game-controller buttons (Scale while held, else 0).
struct AxisBinding
{
    enum class Kind
    {
        Keys,
        Mouse,
        Controller,
        ControllerButton,
    };
    // The axis name ("Move X").
    std::string Name;
    // What drives the binding.
    Kind Source = Kind::Keys;
    // Keys: held, they drive the axis towards 1.
    std::vector<int> PositiveKeys;
    // Keys: held, they drive the axis towards -1.
    std::vector<int> NegativeKeys;
    // Keys: units per second the smoothed value moves towards a held direction.
    float Rise = 3.0f;
    // Keys: units per second the smoothed value returns to 0 once released.
    float Fall = 3.0f;
    // Keys: reversing direction jumps to 0 first.
    bool Snap = true;
    // Mouse: 0 for x (right positive), 1 for y (up positive). Controller: the axis index.
    // Controller button: the button index.
    int Axis = 0;
    // Mouse, controller axes and buttons: the reading is multiplied by Scale (negative inverts).
    float Scale = 1.0f;
    // Readings of smaller magnitude count as 0; larger ones are rescaled to start at 0.
    float DeadZone = 0.001f;
};
