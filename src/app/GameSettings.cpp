/*
 * Holds the player's settings and carries them between the JSON file, the input bindings, the
 * renderer and the audio. Defaults takes the rebindable axes from the shipped input settings;
 * Parse lays a file over those defaults, and Write turns the result back into text. The ApplyTo
 * methods and ApplyAudio hand the values on. Defaults has to come before Parse, because a file may
 * change only axes that the defaults already list.
 */
#include "app/GameSettings.h"

#include "engine/audio/Audio.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/JsonFieldReader.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/input/ControllerButton.h"
#include "engine/input/KeyCode.h"
#include "engine/render/RenderSettings.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <system_error>

using Json = JsonFieldReader::Json;

namespace
{
// What the first field of a settings file says, so another program's JSON is told apart.
constexpr std::string_view FORMAT = "Endless City settings";
// Written into each file and also the highest version Parse takes. Parse's error message spells
// the number out, so the two change together.
constexpr int VERSION = 1;

bool isLook(const AxisBinding& binding)
{
    return binding.Name == "Look X" || binding.Name == "Look Y";
}

// Reads optional fields: a missing one keeps the value passed in, a wrong one ends the parse
// through Fail. The code after a Fail relies on it not returning.
class Reader
{
public:
    explicit Reader(const std::string& label) : in(label) {}

    float Number(const Json& object, std::string_view key, const std::string& place, float value, float min,
                 float max)
    {
        auto found = object.find(key);
        if (found == object.end())
            return value;
        float read = in.Float(*found, place, std::string(key));
        // Both ends of the range are allowed, so a volume of exactly 0 or 1 passes.
        if (read < min || read > max)
            in.Fail(place, std::string(key), fmt(read) + " lies outside " + fmt(min) + " to " + fmt(max));
        return read;
    }

    bool Flag(const Json& object, std::string_view key, const std::string& place, bool value)
    {
        auto found = object.find(key);
        return found == object.end() ? value : in.Bool(*found, place, std::string(key));
    }

    // Null means the section is absent, and the caller then leaves all its settings as they were.
    const Json* Section(const Json& json, std::string_view key)
    {
        auto found = json.find(key);
        if (found == json.end())
            return nullptr;
        return &in.Object(*found, "", std::string(key));
    }

    // Turns key names into codes. An empty array gives an empty list, which leaves that direction
    // without keys. An error names the element, such as positive[1] for the second.
    std::vector<int> KeyList(const Json& value, const std::string& place, const std::string& field)
    {
        std::vector<int> keys;
        for (size_t i = 0; i < in.Array(value, place, field).size(); i++)
        {
            const std::string name = in.String(value[i], place, field + "[" + std::to_string(i) + "]");
            int code = KeyCode::FromName(name);
            if (code == KeyCode::NONE)
                in.Fail(place, field + "[" + std::to_string(i) + "]",
                        "no key is named " + JsonFieldReader::Quote(name));
            keys.push_back(code);
        }
        return keys;
    }

    // Shortens a number for messages: 0.25 comes as 0.250000 and ends as 0.25, while 5.000000
    // loses its zeros and then the bare point to become 5.
    static std::string fmt(float value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    }

    // Open to Parse, which calls it directly for fields with rules of their own.
    JsonFieldReader in;
};
} // namespace

// Lists each axis once per kind of binding, taken from its first binding. An axis with two key
// bindings and one gamepad button gets one entry in KeyBindings and one in ButtonBindings. The
// other settings keep their initial values.
GameSettings GameSettings::Defaults(const InputSettings& input)
{
    GameSettings settings;
    for (const AxisBinding& binding : input.Bindings)
    {
        auto hasKeys = [&](const Keys& keys)
        {
            return keys.Axis == binding.Name;
        };
        auto hasButton = [&](const Button& button)
        {
            return button.Axis == binding.Name;
        };
        if (binding.Source == AxisBinding::Kind::Keys &&
            std::none_of(settings.KeyBindings.begin(), settings.KeyBindings.end(), hasKeys))
            settings.KeyBindings.push_back({binding.Name, binding.PositiveKeys, binding.NegativeKeys});
        // For a gamepad button, the binding's Axis field holds the button's index, and ApplyTo
        // writes it back there.
        if (binding.Source == AxisBinding::Kind::ControllerButton &&
            std::none_of(settings.ButtonBindings.begin(), settings.ButtonBindings.end(), hasButton))
            settings.ButtonBindings.push_back({binding.Name, binding.Axis});
    }
    return settings;
}

GameSettings GameSettings::Parse(std::string_view text, const std::string& label,
                                 const GameSettings& defaults)
{
    Json json = ParseJsonText<Json>(text, label);
    Reader r(label);
    r.in.Object(json, "", "");
    // Checked before the version, so that another program's JSON is refused as such and not for
    // some detail of its fields.
    auto format = json.find("format");
    if (format == json.end() || !format->is_string() || format->get<std::string>() != FORMAT)
        r.in.Fail("", "format",
                  "not a settings file of Endless City (expected \"" + std::string(FORMAT) + "\")");
    // Read only for the check: a missing version or one out of range is refused, and the value
    // itself is not needed afterwards.
    const int version = r.in.Int(r.in.Require(json, "version", "", ""), "", "version", 1, VERSION,
                                 "must be 1 (this game writes version 1)");
    (void)version;
    static constexpr std::array<std::string_view, 7> KNOWN{"format",  "version", "audio",  "look",
                                                           "quality", "keys",    "buttons"};
    r.in.NoteUnknown(json, KNOWN, "settings", "", "");

    // Works on a copy, so a failure halfway leaves the defaults untouched and no half-read
    // settings get out.
    GameSettings s = defaults;
    if (const Json* audio = r.Section(json, "audio"))
    {
        s.MasterVolume = r.Number(*audio, "master", "audio", s.MasterVolume, 0.0f, 1.0f);
        s.MusicVolume = r.Number(*audio, "music", "audio", s.MusicVolume, 0.0f, 1.0f);
        s.EffectsVolume = r.Number(*audio, "effects", "audio", s.EffectsVolume, 0.0f, 1.0f);
        s.Mute = r.Flag(*audio, "mute", "audio", s.Mute);
    }
    if (const Json* look = r.Section(json, "look"))
    {
        s.MouseSensitivity = r.Number(*look, "mouseSensitivity", "look", s.MouseSensitivity, 0.1f, 5.0f);
        s.StickSensitivity = r.Number(*look, "stickSensitivity", "look", s.StickSensitivity, 0.1f, 5.0f);
        s.InvertLook = r.Flag(*look, "invert", "look", s.InvertLook);
    }
    if (const Json* quality = r.Section(json, "quality"))
    {
        s.Shadows = r.Flag(*quality, "shadows", "quality", s.Shadows);
        if (auto size = quality->find("shadowMapSize"); size != quality->end())
        {
            s.ShadowMapSize =
                r.in.Int(*size, "quality", "shadowMapSize", 256, 4096, "must lie from 256 to 4096");
            // A power of two has a single bit set, which subtracting 1 clears: 1024 & 1023 is 0,
            // but 1000 & 999 is 992. The range check above has already ruled out 0, which would
            // pass this test.
            if ((s.ShadowMapSize & (s.ShadowMapSize - 1)) != 0)
                r.in.Fail("quality", "shadowMapSize",
                          "must be a power of two, found " + std::to_string(s.ShadowMapSize));
        }
        if (auto samples = quality->find("antiAliasing"); samples != quality->end())
        {
            s.AntiAliasing = r.in.Int(*samples, "quality", "antiAliasing", 1, 4, "must be 1, 2 or 4");
            // The range leaves 1 to 4, of which only 3 is not allowed.
            if (s.AntiAliasing == 3)
                r.in.Fail("quality", "antiAliasing", "must be 1, 2 or 4, found 3");
        }
        s.RenderScale = r.Number(*quality, "renderScale", "quality", s.RenderScale, 0.25f, 1.0f);
    }
    if (const Json* keys = r.Section(json, "keys"))
        for (const auto& [axis, value] : keys->items())
        {
            // The capture gives the loop's structured binding a name of its own, since not every
            // compiler lets a lambda capture one directly.
            auto binding = std::find_if(s.KeyBindings.begin(), s.KeyBindings.end(),
                                        [&name = axis](const Keys& k) { return k.Axis == name; });
            const std::string place = "keys." + axis;
            if (binding == s.KeyBindings.end())
                r.in.Fail("keys", JsonFieldReader::Quote(axis),
                          "the input settings have no key axis of that name");
            r.in.Object(value, "keys", JsonFieldReader::Quote(axis));
            // The two directions are independent: a file that gives only "positive" replaces that
            // list and keeps the default negative keys.
            if (auto positive = value.find("positive"); positive != value.end())
                binding->Positive = r.KeyList(*positive, place, "positive");
            if (auto negative = value.find("negative"); negative != value.end())
                binding->Negative = r.KeyList(*negative, place, "negative");
        }
    if (const Json* buttons = r.Section(json, "buttons"))
        for (const auto& [axis, value] : buttons->items())
        {
            auto binding = std::find_if(s.ButtonBindings.begin(), s.ButtonBindings.end(),
                                        [&name = axis](const Button& b) { return b.Axis == name; });
            if (binding == s.ButtonBindings.end())
                r.in.Fail("buttons", JsonFieldReader::Quote(axis),
                          "the input settings have no gamepad-button axis of that name");
            const std::string name = r.in.String(value, "buttons", JsonFieldReader::Quote(axis));
            const int index = ControllerButton::FromName(name);
            if (index == ControllerButton::NONE)
                r.in.Fail("buttons", JsonFieldReader::Quote(axis),
                          "no gamepad button is named " + JsonFieldReader::Quote(name));
            binding->Index = index;
        }
    // Comes last, so a file that is refused gives its error without warnings about unknown fields
    // as well.
    r.in.WarnUnknown();
    return s;
}

GameSettings GameSettings::LoadOrDefaults(const std::filesystem::path& file, const GameSettings& defaults)
{
    // With an error code, exists returns false instead of throwing, so a folder that cannot be
    // read counts as no file. A missing file gives the defaults without a warning, as on a first
    // start.
    std::error_code error;
    if (file.empty() || !std::filesystem::exists(file, error))
        return defaults;
    // One bad field drops the whole file, and the good ones in it are not kept. The game must
    // start whatever the file holds, so every standard exception ends here.
    try
    {
        return Parse(ReadTextFile(file, file.string()), file.string(), defaults);
    }
    catch (const std::exception& problem)
    {
        Log::Warning("Settings: " + std::string(problem.what()) +
                     "; the game starts with the default settings.");
        return defaults;
    }
}

std::string GameSettings::Write() const
{
    // Four decimals are all any setting uses; the file reads 0.8, not 0.800000011920929.
    auto tidy = [](float value)
    {
        return std::round(static_cast<double>(value) * 10000.0) / 10000.0;
    };
    Json json;
    json["format"] = FORMAT;
    json["version"] = VERSION;
    json["audio"] = {
        {"master", MasterVolume}, {"music", MusicVolume}, {"effects", EffectsVolume}, {"mute", Mute}};
    json["look"] = {{"mouseSensitivity", MouseSensitivity},
                    {"stickSensitivity", StickSensitivity},
                    {"invert", InvertLook}};
    json["quality"] = {{"shadows", Shadows},
                       {"shadowMapSize", ShadowMapSize},
                       {"antiAliasing", AntiAliasing},
                       {"renderScale", tidy(RenderScale)}};
    // Keys are stored by name, which KeyList turns back into codes when the file is read.
    auto names = [](const std::vector<int>& keys)
    {
        Json list = Json::array();
        for (int key : keys)
            list.push_back(KeyCode::Name(key));
        return list;
    };
    // Set up as an empty object so that the section is written as one even when no axis has keys.
    json["keys"] = Json::object();
    for (const Keys& keys : KeyBindings)
        json["keys"][keys.Axis] = {{"positive", names(keys.Positive)}, {"negative", names(keys.Negative)}};
    json["buttons"] = Json::object();
    for (const Button& button : ButtonBindings)
        json["buttons"][button.Axis] = ControllerButton::Name(button.Index);
    return json.dump(2) + "\n";
}

void GameSettings::Save(const std::filesystem::path& file) const
{
    WriteFileAtomically(file, Write());
}

// SDL creates the folder if needed and hands over a string that must go back through SDL_free,
// after the path has copied it. On failure the path is empty, which LoadOrDefaults takes as no
// file.
std::filesystem::path GameSettings::DefaultFile()
{
    char* folder = SDL_GetPrefPath("EndlessCity", "Endless City");
    if (!folder)
        return {};
    std::filesystem::path file = std::filesystem::path(folder) / "settings.json";
    SDL_free(folder);
    return file;
}

// Must start from the shipped settings each time, never from an earlier result, because the scales
// are multiplied. A scale of 0.5 with sensitivity 2 gives 1, and a second pass would give 2; a
// second inversion would cancel the first.
InputSettings GameSettings::ApplyTo(InputSettings input) const
{
    // Only the first binding of each kind of an axis is the player's; further ones stay as shipped.
    std::set<std::string> keyed, buttoned;
    for (AxisBinding& binding : input.Bindings)
    {
        // The insert succeeds only at the first binding of that name. Keys and buttons have
        // separate sets, so an axis bound to both gets both of the player's choices.
        if (binding.Source == AxisBinding::Kind::Keys && keyed.insert(binding.Name).second)
            for (const Keys& keys : KeyBindings)
                if (keys.Axis == binding.Name)
                {
                    binding.PositiveKeys = keys.Positive;
                    binding.NegativeKeys = keys.Negative;
                }
        if (binding.Source == AxisBinding::Kind::ControllerButton && buttoned.insert(binding.Name).second)
            for (const Button& button : ButtonBindings)
                if (button.Axis == binding.Name)
                    binding.Axis = button.Index;
        if (isLook(binding) && binding.Source == AxisBinding::Kind::Mouse)
            binding.Scale *= MouseSensitivity;
        if (isLook(binding) && binding.Source == AxisBinding::Kind::Controller)
            binding.Scale *= StickSensitivity;
        // Unlike the sensitivities, this applies to every source, keys included. A mouse scale of
        // 0.1 with sensitivity 2 ends as -0.2.
        if (InvertLook && binding.Name == "Look Y")
            binding.Scale = -binding.Scale;
    }
    return input;
}

void GameSettings::ApplyTo(RenderSettings& render) const
{
    // The player can turn shadows off but not on where render has them off. Applying new settings
    // to the same struct therefore cannot bring them back; start from a fresh one.
    render.Shadows = render.Shadows && Shadows;
    render.ShadowMapSize = ShadowMapSize;
    render.Samples = AntiAliasing;
}

void GameSettings::ApplyAudio() const
{
    // Mute goes beside the volumes and does not zero them, so they are still there when it is
    // lifted.
    Audio::SetVolumes(MasterVolume, MusicVolume, EffectsVolume, Mute);
}
