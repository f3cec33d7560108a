#pragma once

#include "engine/input/AxisBinding.h"

#include <filesystem>
#include <string>
#include <vector>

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
