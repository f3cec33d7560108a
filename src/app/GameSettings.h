#pragma once

#include "engine/input/InputSettings.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct RenderSettings;

// What the player sets and the game remembers between runs: volumes and mute; mouse and stick
// sensitivity and inverted look; the picture's quality (shadows, shadow map size, anti-aliasing,
// render scale); the keys and gamepad buttons of the named axes. Stored as JSON in the user's
// preference folder, written atomically. Main thread only.
class GameSettings
{
public:
    // The keys of one key-driven axis ("Move Y": w and up forwards, s and down backwards).
    struct Keys
    {
        std::string Axis;
        std::vector<int> Positive;
        std::vector<int> Negative;
        bool operator==(const Keys&) const = default;
    };
    // The gamepad button of one button-driven axis ("Jump": a).
    struct Button
    {
        std::string Axis;
        int Index = 0;
        bool operator==(const Button&) const = default;
    };

    // Volumes from 0 to 1.
    float MasterVolume = 0.8f;
    float MusicVolume = 0.6f;
    float EffectsVolume = 0.9f;
    bool Mute = false;
    // Factors on the look axes' mouse and stick readings (0.1 to 5).
    float MouseSensitivity = 1.0f;
    float StickSensitivity = 1.0f;
    // Pushing forwards (mouse or stick) looks down.
    bool InvertLook = false;
    bool Shadows = true;
    // 256 to 4096, a power of two.
    int ShadowMapSize = 1024;
    // Samples per pixel: 1 (off), 2 or 4.
    int AntiAliasing = 4;
    // The share of the frame's width and height the world is drawn at (0.25 to 1), then scaled up.
    float RenderScale = 1.0f;
    // The keys of every key-driven axis of the input settings, in their order.
    std::vector<Keys> KeyBindings;
    // The first gamepad button of every button-driven axis.
    std::vector<Button> ButtonBindings;

    bool operator==(const GameSettings&) const = default;

    // The defaults, with the keys and buttons of the input settings the game starts from.
    static GameSettings Defaults(const InputSettings& input);
    // Reads the text of a settings file over defaults. Throws JsonError "<label>: <place>: field
    // ...: what" when it is not JSON, not a settings file of this game, or a field is wrong.
    static GameSettings Parse(std::string_view text, const std::string& label, const GameSettings& defaults);
    // Reads file; a missing file gives the defaults quietly, a damaged or foreign one the
    // defaults with a warning naming the file and what is wrong.
    static GameSettings LoadOrDefaults(const std::filesystem::path& file, const GameSettings& defaults);
    // The file's text.
    std::string Write() const;
    // Writes the file atomically; throws std::runtime_error naming the file when it cannot.
    void Save(const std::filesystem::path& file) const;
    // settings.json in SDL's preference folder for this game; empty when SDL has none.
    static std::filesystem::path DefaultFile();

    // The input settings with these keys, buttons, sensitivities and inversion.
    InputSettings ApplyTo(InputSettings input) const;
    // The quality settings over the scene's render settings.
    void ApplyTo(RenderSettings& render) const;
    // Sends the volumes to the sound.
    void ApplyAudio() const;
};
