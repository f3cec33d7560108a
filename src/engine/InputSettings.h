#pragma once

#include <filesystem>
#include <string>
#include <vector>

// One binding of a named axis (several bindings may share a name; the reading with the largest
// magnitude wins). Kinds: keys (positive and negative keys, smoothed with rise and fall rates),
// mouse motion (x or y, pixels times Scale) and game-controller axes (dead zone applied).
struct AxisBinding
{
    enum class Kind
    {
        Keys,
        Mouse,
        Controller,
    };
    std::string Name;
    Kind Source = Kind::Keys;
    std::vector<int> PositiveKeys;
    std::vector<int> NegativeKeys;
    // Keys: units per second the smoothed value moves towards a held direction.
    float Rise = 3.0f;
    // Keys: units per second the smoothed value returns to 0 once released.
    float Fall = 3.0f;
    // Keys: reversing direction jumps to 0 first.
    bool Snap = true;
    // Mouse: 0 for x (right positive), 1 for y (up positive). Controller: the axis index.
    int Axis = 0;
    // Mouse and controller: the reading is multiplied by Scale (negative inverts).
    float Scale = 1.0f;
    // Readings of smaller magnitude count as 0; larger ones are rescaled to start at 0.
    float DeadZone = 0.001f;
};

// The named axes of the game (assets/input.json, format in docs/scene-format.md).
class InputSettings
{
public:
    // Reads the axis bindings; throws SceneError naming the file, the binding and the field.
    static InputSettings Load(const std::filesystem::path& file);
    // Bindings for "Move X", "Move Y", "Look X", "Look Y", "Run", "Jump" and "Jetpack" on the
    // usual keys and mouse motion (used when no settings file is given).
    static InputSettings Defaults();

    std::vector<AxisBinding> Bindings;
};
