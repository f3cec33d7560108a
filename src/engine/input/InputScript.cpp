#include "engine/input/InputScript.h"

#include "engine/core/JsonFile.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/SceneError.h"

#include <algorithm>

namespace
{
int readKey(const nlohmann::json& value, const std::string& place)
{
    int code = value.is_number_integer() ? value.get<int>()
               : value.is_string()       ? KeyCode::FromName(value.get<std::string>())
                                         : KeyCode::NONE;
    if (code == KeyCode::NONE)
        throw SceneError(place + "'" + value.dump() + "' is not a key name or key code");
    return code;
}

Vec2 readPair(const nlohmann::json& value, const std::string& place)
{
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        throw SceneError(place + "expected an array of 2 numbers, found " + value.dump());
    return {value[0].get<float>(), value[1].get<float>()};
}
} // namespace

InputScript InputScript::Load(const std::filesystem::path& file)
{
    return Parse(ReadJsonFile(file), file.string());
}

InputScript InputScript::Parse(const nlohmann::json& data, const std::string& file)
{
    if (!data.is_object() || !data.contains("events") || !data["events"].is_array())
        throw SceneError(file + ": expected an object with an array \"events\"");
    InputScript script;
    const auto& events = data["events"];
    for (size_t i = 0; i < events.size(); i++)
    {
        const auto& e = events[i];
        std::string place = file + ": event " + std::to_string(i) + ": ";
        if (!e.is_object())
            throw SceneError(place + "expected an object");
        Event event;
        if (e.contains("frame"))
        {
            if (!e["frame"].is_number_integer() || e["frame"].get<long>() < 0)
                throw SceneError(place + "field 'frame': expected a frame number of at least 0");
            event.Frame = e["frame"].get<long>();
        }
        if (e.contains("time"))
        {
            if (!e["time"].is_number() || e["time"].get<double>() < 0.0)
                throw SceneError(place + "field 'time': expected seconds of at least 0");
            event.Time = e["time"].get<double>();
        }
        if (event.Frame.has_value() == event.Time.has_value())
            throw SceneError(place + "give exactly one of 'frame' and 'time'");
        int kinds = 0;
        for (auto it = e.begin(); it != e.end(); ++it)
        {
            const std::string& key = it.key();
            const auto& value = it.value();
            std::string at = place + "field '" + key + "': ";
            if (key == "frame" || key == "time" || key == "value")
                continue;
            kinds++;
            if (key == "axis")
            {
                if (!value.is_string())
                    throw SceneError(at + "expected an axis name");
                event.Type = Event::Kind::Axis;
                event.Name = value.get<std::string>();
                if (!e.contains("value") || !(e["value"].is_number() || e["value"].is_null()))
                    throw SceneError(place + "field 'value': expected a number, or null to release the axis");
                if (e["value"].is_number())
                    event.Value = e["value"].get<float>();
            }
            else if (key == "keyDown" || key == "keyUp" || key == "press")
            {
                event.Type = key == "keyDown" ? Event::Kind::KeyDown
                             : key == "keyUp" ? Event::Kind::KeyUp
                                              : Event::Kind::Press;
                event.Key = readKey(value, at);
            }
            else if (key == "mouse")
            {
                event.Type = Event::Kind::Mouse;
                event.Position = readPair(value, at);
            }
            else if (key == "pointer")
            {
                event.Type = Event::Kind::Pointer;
                event.Position = readPair(value, at);
            }
            else if (key == "click")
            {
                event.Type = Event::Kind::Click;
                event.Position = readPair(value, at);
            }
            else if (key == "clickButton")
            {
                if (!value.is_string())
                    throw SceneError(at + "expected a button name");
                event.Type = Event::Kind::ClickButton;
                event.Name = value.get<std::string>();
            }
            else if (key == "controller")
            {
                Vec2 pair = readPair(value, at);
                if (pair.x < 0.0f || pair.x != static_cast<float>(static_cast<int>(pair.x)))
                    throw SceneError(at + "expected [axis index, value]");
                event.Type = Event::Kind::Controller;
                event.Index = static_cast<int>(pair.x);
                event.Value = pair.y;
            }
            else if (key == "touch")
            {
                // A position holds the pointer down there; null lifts it.
                event.Type = Event::Kind::Touch;
                if (!value.is_null())
                {
                    event.Position = readPair(value, at);
                    event.Value = 1.0f;
                }
            }
            else if (key == "quit")
            {
                if (value != true)
                    throw SceneError(at + "expected true");
                event.Type = Event::Kind::Quit;
            }
            else
                throw SceneError(at + "no such field");
        }
        if (kinds != 1)
            throw SceneError(place +
                             "give exactly one of axis, keyDown, keyUp, press, mouse, pointer, click, "
                             "clickButton, controller, touch, quit");
        script.Events.push_back(std::move(event));
    }
    script.done.assign(script.Events.size(), false);
    return script;
}

void InputScript::Poll(long frame, double time, InputFrame& state)
{
    auto release = [&](int key)
    {
        std::erase(state.HeldKeys, key);
    };
    auto hold = [&](int key)
    {
        if (std::find(state.HeldKeys.begin(), state.HeldKeys.end(), key) == state.HeldKeys.end())
            state.HeldKeys.push_back(key);
    };
    for (int key : releaseNextFrame)
        release(key);
    releaseNextFrame.clear();
    done.resize(Events.size(), false);
    for (size_t i = 0; i < Events.size(); i++)
    {
        const Event& e = Events[i];
        if (done[i])
            continue;
        bool due = e.Frame ? *e.Frame <= frame : *e.Time <= time + 1e-9;
        if (!due)
            continue;
        done[i] = true;
        switch (e.Type)
        {
        case Event::Kind::Axis:
            if (e.Value)
                state.AxisOverrides[e.Name] = *e.Value;
            else
                state.AxisOverrides.erase(e.Name);
            break;
        case Event::Kind::KeyDown:
            hold(e.Key);
            break;
        case Event::Kind::KeyUp:
            release(e.Key);
            break;
        case Event::Kind::Press:
            hold(e.Key);
            releaseNextFrame.push_back(e.Key);
            break;
        case Event::Kind::Mouse:
            state.MouseDelta = state.MouseDelta + e.Position;
            break;
        case Event::Kind::Pointer:
            state.PointerPosition = e.Position;
            break;
        case Event::Kind::Click:
            state.PointerPosition = e.Position;
            state.Clicks.push_back(e.Position);
            break;
        case Event::Kind::ClickButton:
            state.ButtonClicks.push_back(e.Name);
            break;
        case Event::Kind::Controller:
            state.ControllerAxes[e.Index] = e.Value.value_or(0.0f);
            break;
        case Event::Kind::Touch:
            state.PointerHeld = e.Value.has_value();
            if (state.PointerHeld)
                state.PointerPosition = e.Position;
            break;
        case Event::Kind::Quit:
            state.Quit = true;
            break;
        }
    }
}
