#include "engine/input/InputSettings.h"

#include "engine/core/JsonFile.h"
#include "engine/input/ControllerButton.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/SceneError.h"

namespace
{
std::vector<int> readKeys(const nlohmann::json& value, const std::string& place)
{
    std::vector<int> keys;
    auto one = [&](const nlohmann::json& item)
    {
        int code = item.is_number_integer() ? item.get<int>()
                   : item.is_string()       ? KeyCode::FromName(item.get<std::string>())
                                            : KeyCode::NONE;
        if (code == KeyCode::NONE)
            throw SceneError(place + "'" + item.dump() + "' is not a key name or key code");
        keys.push_back(code);
    };
    if (value.is_array())
        for (const auto& item : value)
            one(item);
    else
        one(value);
    return keys;
}

int readButton(const nlohmann::json& value, const std::string& place)
{
    int button = value.is_number_integer() ? value.get<int>()
                 : value.is_string()       ? ControllerButton::FromName(value.get<std::string>())
                                           : ControllerButton::NONE;
    if (button < 0)
        throw SceneError(place + "'" + value.dump() + "' is not a controller button name or index");
    return button;
}

float readNumber(const nlohmann::json& value, const std::string& place)
{
    if (!value.is_number())
        throw SceneError(place + "expected a number, found " + value.dump());
    return value.get<float>();
}
} // namespace

InputSettings InputSettings::Load(const std::filesystem::path& file)
{
    nlohmann::json root = ReadJsonFile(file);
    if (!root.is_object() || !root.contains("axes") || !root["axes"].is_array())
        throw SceneError(file.string() + ": expected an object with an array \"axes\"");
    InputSettings settings;
    if (root.contains("buttonKeys"))
    {
        const auto& list = root["buttonKeys"];
        if (!list.is_array())
            throw SceneError(file.string() + ": \"buttonKeys\" must be an array");
        for (size_t i = 0; i < list.size(); i++)
        {
            std::string place = file.string() + ": button key " + std::to_string(i) + ": ";
            const auto& data = list[i];
            if (!data.is_object() || !data.contains("button") || !data.contains("key") || data.size() != 2 ||
                data["key"].is_array())
                throw SceneError(place + "expected an object with exactly \"button\" and one \"key\"");
            settings.ButtonKeys.push_back({readButton(data["button"], place + "field 'button': "),
                                           readKeys(data["key"], place + "field 'key': ")[0]});
        }
    }
    const auto& axes = root["axes"];
    for (size_t i = 0; i < axes.size(); i++)
    {
        const auto& data = axes[i];
        std::string place = file.string() + ": axis " + std::to_string(i) + ": ";
        if (!data.is_object() || !data.contains("name") || !data["name"].is_string())
            throw SceneError(place + "expected an object with a string \"name\"");
        AxisBinding b;
        b.Name = data["name"].get<std::string>();
        place = file.string() + ": axis " + std::to_string(i) + " ('" + b.Name + "'): ";
        bool keys = data.contains("positive") || data.contains("negative");
        bool mouse = data.contains("mouse");
        bool controller = data.contains("controllerAxis");
        bool button = data.contains("controllerButton");
        if (keys + mouse + controller + button != 1)
            throw SceneError(place + "give exactly one of \"positive\"/\"negative\" keys, \"mouse\", "
                                     "\"controllerAxis\" or \"controllerButton\"");
        for (auto it = data.begin(); it != data.end(); ++it)
        {
            const std::string& key = it.key();
            std::string at = place + "field '" + key + "': ";
            if (key == "name")
                continue;
            else if (key == "positive")
                b.PositiveKeys = readKeys(it.value(), at);
            else if (key == "negative")
                b.NegativeKeys = readKeys(it.value(), at);
            else if (key == "mouse")
            {
                if (it.value() != "x" && it.value() != "y")
                    throw SceneError(at + "expected \"x\" or \"y\"");
                b.Source = AxisBinding::Kind::Mouse;
                b.Axis = it.value() == "x" ? 0 : 1;
                b.DeadZone = 0.0f;
            }
            else if (key == "controllerAxis")
            {
                if (!it.value().is_number_integer() || it.value().get<int>() < 0)
                    throw SceneError(at + "expected an axis index (an integer of at least 0)");
                b.Source = AxisBinding::Kind::Controller;
                b.Axis = it.value().get<int>();
            }
            else if (key == "controllerButton")
            {
                b.Source = AxisBinding::Kind::ControllerButton;
                b.Axis = readButton(it.value(), at);
                b.DeadZone = 0.0f;
            }
            else if (key == "rise")
                b.Rise = readNumber(it.value(), at);
            else if (key == "fall")
                b.Fall = readNumber(it.value(), at);
            else if (key == "scale")
                b.Scale = readNumber(it.value(), at);
            else if (key == "deadZone")
            {
                b.DeadZone = readNumber(it.value(), at);
                if (b.DeadZone < 0.0f || b.DeadZone >= 1.0f)
                    throw SceneError(at + "the dead zone must lie in [0, 1)");
            }
            else if (key == "snap")
            {
                if (!it.value().is_boolean())
                    throw SceneError(at + "expected true or false");
                b.Snap = it.value().get<bool>();
            }
            else
                throw SceneError(at + "no such field");
        }
        settings.Bindings.push_back(std::move(b));
    }
    return settings;
}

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
    keys("Move X", {'d', KeyCode::RIGHT}, {'a', KeyCode::LEFT});
    keys("Move Y", {'w', KeyCode::UP}, {'s', KeyCode::DOWN});
    mouse("Look X", 0);
    mouse("Look Y", 1);
    keys("Run", {KeyCode::LEFT_SHIFT}, {});
    keys("Jump", {KeyCode::SPACE}, {});
    keys("Jetpack", {'f'}, {});
    return s;
}
