/*
 * Turns JSON settings into axis bindings and into pairs that tie a controller button to a key.
 * Load reads a file and hands its text to Parse, which goes through "buttonKeys" and then "axes"
 * and ends with a SceneError at the first mistake. The read helpers take keys and buttons by name
 * or by number and reduce both forms to an int. Defaults builds a set of bindings in code, without
 * a file. The result is plain data that keeps no tie to the JSON.
 */
#include "engine/input/InputSettings.h"

#include "engine/core/JsonFieldReader.h"
#include "engine/core/JsonFile.h"
#include "engine/core/SceneError.h"
#include "engine/input/ControllerButton.h"
#include "engine/input/KeyCode.h"

#include <climits>

using Json = JsonFieldReader::Json;

namespace
{
// SDL numbers a controller's axes with one byte.
constexpr int MAX_CONTROLLER_AXIS = 255;

// NONE doubles as the mark for a wrong type and for an unknown name, so one check covers both. The
// number 0 is refused too, because it equals NONE.
int readKey(const JsonFieldReader& reader, const Json& item, const std::string& place,
            const std::string& field)
{
    int code = item.is_string()           ? KeyCode::FromName(item.get<std::string>())
               : item.is_number_integer() ? reader.Int(item, place, field, INT_MIN, INT_MAX,
                                                       "expected a key code (a 32-bit integer)")
                                          : KeyCode::NONE;
    if (code == KeyCode::NONE)
        reader.Fail(place, field, "not a key name or key code, " + JsonFieldReader::Found(item));
    return code;
}

// Accepts a single key or an array and returns a list either way: "space" gives {32} and ["a",
// "left"] gives two codes. An empty array gives an empty list. Errors inside an array add the
// position, as in "positive[1]".
std::vector<int> readKeys(const JsonFieldReader& reader, const Json& value, const std::string& place,
                          const std::string& field)
{
    std::vector<int> keys;
    if (!value.is_array())
        keys.push_back(readKey(reader, value, place, field));
    else
        for (size_t i = 0; i < value.size(); i++)
            keys.push_back(readKey(reader, value[i], place, field + "[" + std::to_string(i) + "]"));
    return keys;
}

// Follows the pattern of readKey, but a number is held to the button range before it is used. The
// range comes from ControllerButton::COUNT while the message says 14 in words, so a change to
// COUNT needs a change there.
int readButton(const JsonFieldReader& reader, const Json& value, const std::string& place,
               const std::string& field)
{
    int button = value.is_string()           ? ControllerButton::FromName(value.get<std::string>())
                 : value.is_number_integer() ? reader.Int(value, place, field, 0, ControllerButton::COUNT - 1,
                                                          "expected a button index from 0 to 14")
                                             : ControllerButton::NONE;
    if (button == ControllerButton::NONE)
        reader.Fail(place, field, "not a controller button name or index, " + JsonFieldReader::Found(value));
    return button;
}

// The reader calls this to report a bad field. It must not return, since the code after a failed
// check goes on as if the value were good.
[[noreturn]] void raiseSceneError(const std::string& message)
{
    throw SceneError(message);
}
} // namespace

InputSettings InputSettings::Load(const std::filesystem::path& file)
{
    std::string label = file.string();
    try
    {
        return Parse(ReadTextFile(file, label), label);
    }
    catch (const JsonError& error)
    {
        // Rewraps a JSON or file error with its text unchanged, so callers need to handle just
        // SceneError.
        throw SceneError(error.what());
    }
}

InputSettings InputSettings::Parse(std::string_view text, const std::string& label)
{
    Json root;
    try
    {
        root = ParseJsonText<Json>(text, label);
    }
    catch (const JsonError& error)
    {
        throw SceneError(error.what());
    }
    JsonFieldReader reader(label, raiseSceneError);
    reader.Object(root, "", "");
    // "axes" is required, whereas "buttonKeys" below may be left out and then leaves ButtonKeys
    // empty.
    const Json& axes = reader.Array(reader.Require(root, "axes", "", ""), "", "axes");
    InputSettings settings;
    if (root.contains("buttonKeys"))
    {
        const Json& list = reader.Array(root["buttonKeys"], "", "buttonKeys");
        for (size_t i = 0; i < list.size(); i++)
        {
            std::string place = "button key " + std::to_string(i);
            const Json& data = reader.Object(list[i], place, "");
            // Checks the count, the presence of "key" and that it is one key and not a list. A
            // pair such as "key" with a misspelled "button" gets past this test and fails at the
            // Require for "button".
            if (data.size() != 2 || !data.contains("key") || data["key"].is_array())
                reader.Fail(place, "", "expected exactly \"button\" and one \"key\"");
            int button = readButton(reader, reader.Require(data, "button", place, ""), place, "button");
            int key = readKey(reader, reader.Require(data, "key", place, ""), place, "key");
            settings.ButtonKeys.push_back({button, key});
        }
    }
    for (size_t i = 0; i < axes.size(); i++)
    {
        const Json& data = axes[i];
        std::string place = "axis " + std::to_string(i);
        reader.Object(data, place, "");
        AxisBinding b;
        b.Name = reader.String(reader.Require(data, "name", place, ""), place, "name");
        // From here on, messages give the name as well as the index, which is easier to find in a
        // long file. The name has to be read first, so errors about the name itself show the index
        // alone.
        place += " (" + JsonFieldReader::Quote(b.Name) + ")";
        // Both directions count as one source, because a key axis may have either or both.
        bool keys = data.contains("positive") || data.contains("negative");
        bool mouse = data.contains("mouse");
        bool controller = data.contains("controllerAxis");
        bool button = data.contains("controllerButton");
        // The bools add up as 0 or 1: "positive" with "negative" gives 1 and passes, "positive"
        // with "mouse" gives 2 and fails, and a binding with a name alone gives 0 and fails.
        if (keys + mouse + controller + button != 1)
            reader.Fail(
                place, "",
                "give exactly one of \"positive\"/\"negative\" keys, \"mouse\", \"controllerAxis\" or "
                "\"controllerButton\"");
        for (auto it = data.begin(); it != data.end(); ++it)
        {
            const std::string& key = it.key();
            const Json& value = it.value();
            // Already read above, but it has to be let through here or it would end up in the "no
            // such field" branch.
            if (key == "name")
                continue;
            else if (key == "positive")
                b.PositiveKeys = readKeys(reader, value, place, key);
            else if (key == "negative")
                b.NegativeKeys = readKeys(reader, value, place, key);
            else if (key == "mouse")
            {
                if (value != "x" && value != "y")
                    reader.Fail(place, key, "expected \"x\" or \"y\", " + JsonFieldReader::Found(value));
                b.Source = AxisBinding::Kind::Mouse;
                // Axis 0 is horizontal and 1 vertical, the same numbers that Defaults passes for
                // "Look X" and "Look Y".
                b.Axis = value == "x" ? 0 : 1;
                b.DeadZone = 0.0f;
            }
            else if (key == "controllerAxis")
            {
                b.Source = AxisBinding::Kind::Controller;
                b.Axis = reader.Int(value, place, key, 0, MAX_CONTROLLER_AXIS,
                                    "expected an axis index from 0 to 255");
            }
            else if (key == "controllerButton")
            {
                b.Source = AxisBinding::Kind::ControllerButton;
                // Axis holds a button index here, so its meaning depends on Source.
                b.Axis = readButton(reader, value, place, key);
                b.DeadZone = 0.0f;
            }
            else if (key == "rise")
                b.Rise = reader.Float(value, place, key);
            else if (key == "fall")
                b.Fall = reader.Float(value, place, key);
            else if (key == "scale")
                b.Scale = reader.Float(value, place, key);
            else if (key == "deadZone")
            {
                b.DeadZone = reader.Float(value, place, key);
                // The upper bound is left out because a dead zone of 1 would cover the whole range
                // of a controller axis: 0.99 passes, 1 does not.
                if (b.DeadZone < 0.0f || b.DeadZone >= 1.0f)
                    reader.Fail(place, key,
                                "the dead zone must lie in [0, 1), " + JsonFieldReader::Found(value));
            }
            else if (key == "snap")
                b.Snap = reader.Bool(value, place, key);
            else
                reader.Fail(place, key, "no such field");
        }
        settings.Bindings.push_back(std::move(b));
    }
    return settings;
}
// The two lambdas append to s by reference, so the order of the calls below is the order of the
// bindings.
InputSettings InputSettings::Defaults()
{
    InputSettings s;
    auto keys = [&](std::string name, std::vector<int> positive, std::vector<int> negative)
    {
        AxisBinding b;
        b.Name = std::move(name);
        b.PositiveKeys = std::move(positive);
        b.NegativeKeys = std::move(negative);
        s.Bindings.push_back(b);
    };
    auto mouse = [&](std::string name, int axis)
    {
        AxisBinding b;
        b.Name = std::move(name);
        b.Source = AxisBinding::Kind::Mouse;
        b.Axis = axis;
        b.Scale = 0.1f;
        b.DeadZone = 0.0f;
        s.Bindings.push_back(b);
    };
    // Letters must be lowercase, since key codes use the lowercase ASCII value: 'd' is 100, while
    // 'D' would be 68 and match no letter key.
    keys("Move X", {'d', KeyCode::RIGHT}, {'a', KeyCode::LEFT});
    keys("Move Y", {'w', KeyCode::UP}, {'s', KeyCode::DOWN});
    mouse("Look X", 0);
    mouse("Look Y", 1);
    // With no negative keys, the axis has a single direction.
    keys("Run", {KeyCode::LEFT_SHIFT}, {});
    keys("Jump", {KeyCode::SPACE}, {});
    keys("Jetpack", {'f'}, {});
    return s;
}
