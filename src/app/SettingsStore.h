#pragma once

#include "app/GameSettings.h"

#include <filesystem>

// The settings of this run: read once at start from the preference folder and applied (input,
// sound; the view reads the quality each frame), then changed by the Settings screen, which saves
// each change at once. Before Open the defaults of the default input hold and nothing is saved.
// Main thread only.
class SettingsStore
{
public:
    // Reads file over the defaults of input (the input settings the game shipped with) and applies
    // the result; a damaged or foreign file gives a warning and the defaults. An empty file path
    // keeps the settings for this run only.
    static void Open(const InputSettings& input, const std::filesystem::path& file);
    // Forgets the settings (tests; a later Open reads them again).
    static void Close();
    // The settings in force.
    static const GameSettings& Current();
    // The defaults for this run's input settings.
    static const GameSettings& Defaults();
    // Puts settings in force, applies them and saves them; a file that cannot be written is a
    // warning naming it (the settings still hold for this run).
    static void Change(const GameSettings& settings);
    // The file the settings are saved in (empty when none).
    static const std::filesystem::path& File();
};
