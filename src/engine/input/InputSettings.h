#pragma once

#include "engine/input/AxisBinding.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A game-controller button that holds a key while it is held (the gamepad's way to the keys
// that game code asks for by key code, such as the mode switch).
struct ButtonKey
{
    int Button = 0;
    int Key = 0;
};

// The named axes of the game and the controller buttons that stand for keys (assets/input.json,
// format in docs/scene-format.md).
class InputSettings
{
public:
    // Reads the axis bindings; throws SceneError naming the file, the binding and the field.
    static InputSettings Load(const std::filesystem::path& file);
    // Reads the axis bindings from the text of a settings file; label names it in errors.
    static InputSettings Parse(std::string_view text, const std::string& label);
    // Bindings for "Move X", "Move Y", "Look X", "Look Y", "Run", "Jump" and "Jetpack" on the
    // usual keys and mouse motion (used when no settings file is given).
    static InputSettings Defaults();

    // Every axis binding, in file order.
    std::vector<AxisBinding> Bindings;
    // Controller buttons that hold keys.
    std::vector<ButtonKey> ButtonKeys;
};
