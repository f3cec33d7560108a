#pragma once

#include "engine/input/AxisBinding.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The named axes of the game (assets/input.json, format in docs/scene-format.md).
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

    std::vector<AxisBinding> Bindings;
};
