/*
 * Reads a JSON timeline of input events and plays it into an InputFrame in place of a real device.
 * Parse checks the text and builds the Events list, and Load does the same for a file on disk.
 * Poll, called once per frame, applies the events that have come due and marks them in done so
 * that they do not fire again. Held keys, axis values and fingers stay in the InputFrame until a
 * later event changes them, while presses, clicks and mouse motion rely on the caller having run
 * InputFrame::BeginFrame first.
 */
#include "engine/input/InputScript.h"

#include "engine/core/JsonFieldReader.h"
#include "engine/core/JsonFile.h"
#include "engine/core/SceneError.h"
#include "engine/input/KeyCode.h"

#include <algorithm>
#include <climits>

using Json = JsonFieldReader::Json;

namespace
{
// The error text for "controller" events spells out 255 as well, so the two must change together.
constexpr int MAX_CONTROLLER_AXIS = 255;

// Takes a key as a name or as an integer code. Values of another type become NONE and so share the
// failure of an unknown name: "M" gives 109, while 1.5 and the code 0 are both rejected, 0 because
// it is NONE itself.
int readKey(const JsonFieldReader& reader, const Json& value, const std::string& place,
            const std::string& field)
{
    int code = value.is_string()           ? KeyCode::FromName(value.get<std::string>())
               : value.is_number_integer() ? reader.Int(value, place, field, INT_MIN, INT_MAX,
                                                        "expected a key code (a 32-bit integer)")
                                           : KeyCode::NONE;
    if (code == KeyCode::NONE)
        reader.Fail(place, field, "not a key name or key code, " + JsonFieldReader::Found(value));
    return code;
}

// Errors in an element carry its index, so a bad second number of "mouse" is reported as field
// "mouse[1]".
Vec2 readPair(const JsonFieldReader& reader, const Json& value, const std::string& place,
              const std::string& field)
{
    if (!value.is_array() || value.size() != 2)
        reader.Fail(place, field, "expected an array of 2 numbers, " + JsonFieldReader::Found(value));
    return {reader.Float(value[0], place, field + "[0]"), reader.Float(value[1], place, field + "[1]")};
}

// Handed to the JsonFieldReader as its way to fail, so that format errors surface as SceneError.
[[noreturn]] void raiseSceneError(const std::string& message)
{
    throw SceneError(message);
}
} // namespace

InputScript InputScript::Load(const std::filesystem::path& file)
{
    // The path serves as the label for both steps, so a read error and a format error name the
    // file in the same way.
    std::string label = file.string();
    try
    {
        return Parse(ReadTextFile(file, label), label);
    }
    catch (const JsonError& error)
    {
        throw SceneError(error.what());
    }
}

// Works in two stages: the text must first be valid JSON, then the fields are checked event by
// event. Nothing is returned unless the whole script passes.
InputScript InputScript::Parse(std::string_view text, const std::string& file)
{
    Json data;
    try
    {
        data = ParseJsonText<Json>(text, file);
    }
    catch (const JsonError& error)
    {
        throw SceneError(error.what());
    }
    JsonFieldReader reader(file, raiseSceneError);
    reader.Object(data, "", "");
    const Json& events = reader.Array(reader.Require(data, "events", "", ""), "", "events");
    InputScript script;
    for (size_t i = 0; i < events.size(); i++)
    {
        const Json& e = events[i];
        // Events are counted from 0 in error messages, so "event 2" is the third in the file.
        std::string place = "event " + std::to_string(i);
        reader.Object(e, place, "");
        Event event;
        if (e.contains("frame"))
        {
            int64_t frame = reader.Int64(e["frame"], place, "frame");
            if (frame < 0)
                reader.Fail(place, "frame",
                            "expected a frame number of at least 0, " + JsonFieldReader::Found(e["frame"]));
            event.Frame = static_cast<long>(frame);
        }
        if (e.contains("time"))
        {
            double time = reader.Number(e["time"], place, "time");
            if (time < 0.0)
                reader.Fail(place, "time",
                            "expected seconds of at least 0, " + JsonFieldReader::Found(e["time"]));
            event.Time = time;
        }
        // Equal answers mean that both were given or neither was. Poll depends on this check,
        // because it reads Time without testing it whenever Frame is empty.
        if (event.Frame.has_value() == event.Time.has_value())
            reader.Fail(place, "", "give exactly one of \"frame\" and \"time\"");
        // Counts the fields that say what the event does. An event with just "frame" ends at 0 and
        // one with "keyDown" and "quit" at 2, and both fail after the loop.
        int kinds = 0;
        for (auto it = e.begin(); it != e.end(); ++it)
        {
            const std::string& key = it.key();
            const Json& value = it.value();
            // These fields accompany a kind and are not one themselves. "value" is read by the
            // "axis" branch through e, so the order in which the fields come up does not matter.
            if (key == "frame" || key == "time" || key == "value")
                continue;
            kinds++;
            if (key == "axis")
            {
                event.Type = Event::Kind::Axis;
                event.Name = reader.String(value, place, key);
                if (!e.contains("value") || !(e["value"].is_number() || e["value"].is_null()))
                    reader.Fail(place, "value", "expected a number, or null to release the axis");
                // With null, Value stays empty and Poll removes the override. That differs from 0,
                // which pins the axis at 0.
                if (e["value"].is_number())
                    event.Value = reader.Float(e["value"], place, "value");
            }
            else if (key == "keyDown" || key == "keyUp" || key == "press")
            {
                event.Type = key == "keyDown" ? Event::Kind::KeyDown
                             : key == "keyUp" ? Event::Kind::KeyUp
                                              : Event::Kind::Press;
                event.Key = readKey(reader, value, place, key);
            }
            else if (key == "mouse" || key == "pointer" || key == "click")
            {
                event.Type = key == "mouse"     ? Event::Kind::Mouse
                             : key == "pointer" ? Event::Kind::Pointer
                                                : Event::Kind::Click;
                event.Position = readPair(reader, value, place, key);
            }
            else if (key == "clickButton")
            {
                event.Type = Event::Kind::ClickButton;
                event.Name = reader.String(value, place, key);
            }
            else if (key == "controller")
            {
                if (!value.is_array() || value.size() != 2)
                    reader.Fail(place, key, "expected [axis index, value], " + JsonFieldReader::Found(value));
                event.Type = Event::Kind::Controller;
                // For [1, -0.5] the event gets Index 1 and Value -0.5. The range check is what
                // makes the later cast of Index to int lossless.
                event.Index = reader.Int(value[0], place, key + "[0]", 0, MAX_CONTROLLER_AXIS,
                                         "expected an axis index from 0 to 255");
                event.Value = reader.Float(value[1], place, key + "[1]");
            }
            else if (key == "touch")
            {
                // A position holds the pointer down there; null lifts it.
                event.Type = Event::Kind::Touch;
                if (!value.is_null())
                {
                    event.Position = readPair(reader, value, place, key);
                    // Only a marker: Poll asks whether Value is set and does not read the 1.
                    event.Value = 1.0f;
                }
            }
            else if (key == "fingerDown" || key == "fingerMove" || key == "fingerUp")
            {
                if (!value.is_array() || value.size() != 3)
                    reader.Fail(place, key, "expected [finger id, x, y], " + JsonFieldReader::Found(value));
                event.Type = key == "fingerDown"   ? Event::Kind::FingerDown
                             : key == "fingerMove" ? Event::Kind::FingerMove
                                                   : Event::Kind::FingerUp;
                // Finger ids are read with 64 bits to match Finger::Id, unlike the axis index
                // above.
                event.Index = reader.Int64(value[0], place, key + "[0]");
                event.Position = {reader.Float(value[1], place, key + "[1]"),
                                  reader.Float(value[2], place, key + "[2]")};
            }
            else if (key == "quit")
            {
                // A "quit" of false is an error and not a way to switch the event off.
                if (value != true)
                    reader.Fail(place, key, "expected true, " + JsonFieldReader::Found(value));
                event.Type = Event::Kind::Quit;
            }
            else
                reader.Fail(place, key, "no such field");
        }
        if (kinds != 1)
            reader.Fail(
                place, "",
                "give exactly one of axis, keyDown, keyUp, press, mouse, pointer, click, clickButton, "
                "controller, touch, fingerDown, fingerMove, fingerUp, quit");
        script.Events.push_back(std::move(event));
    }
    // Flag i belongs to event i, so the two lists must keep the same order.
    script.done.assign(script.Events.size(), false);
    return script;
}

namespace
{
// Keeps the list free of duplicates and in the order of first arrival.
void addOnce(std::vector<int>& list, int value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// A controller button held through its key ("pad a") also counts as the controller's button, as
// SDL's controller events do.
int controllerButton(int key)
{
    // The second controller's buttons come out 32 higher: ControllerButton(1, 0) is
    // CONTROLLER_BUTTON + 32, which gives 32 here. SdlInputSource numbers them the same way.
    return key - KeyCode::CONTROLLER_BUTTON;
}
} // namespace

// Goes through the whole list on each call. Events that come due in the same frame are applied in
// list order, not sorted by time: if 0.5 s stands before 0.2 s and the frame starts at 0.6 s, the
// 0.5 s event goes first.
void InputScript::Poll(long frame, double time, InputFrame& state)
{
    // Lets go of a key in both views, as a key and as a controller button. Releasing a key that is
    // not held changes nothing.
    auto release = [&](int key)
    {
        std::erase(state.HeldKeys, key);
        if (KeyCode::IsControllerButton(key))
            std::erase(state.ControllerButtons, controllerButton(key));
    };
    // Records the press as a frame event only and leaves the held lists alone, which is what Press
    // needs.
    auto wentDown = [&](int key)
    {
        addOnce(state.KeysWentDown, key);
        if (KeyCode::IsControllerButton(key))
            addOnce(state.ButtonsWentDown, controllerButton(key));
    };
    // A keyDown for a key that is already held returns early, so it does not count as a new press.
    auto hold = [&](int key)
    {
        if (std::find(state.HeldKeys.begin(), state.HeldKeys.end(), key) != state.HeldKeys.end())
            return;
        state.HeldKeys.push_back(key);
        wentDown(key);
        if (KeyCode::IsControllerButton(key))
            addOnce(state.ControllerButtons, controllerButton(key));
    };
    // Finds the finger that is still down under this id. Lifted entries stay in the list until the
    // next BeginFrame, and skipping them lets an id land again within the frame in which it was
    // lifted.
    auto finger = [&](long long id)
    {
        return std::find_if(state.Fingers.begin(), state.Fingers.end(),
                            [&](const Finger& f) { return f.Id == id && !f.Lifted; });
    };
    // Events is public and may be filled without Parse. Resizing gives added events a fresh flag
    // and keeps the flags of those already played.
    done.resize(Events.size(), false);
    for (size_t i = 0; i < Events.size(); i++)
    {
        const Event& e = Events[i];
        if (done[i])
            continue;
        // The small allowance absorbs rounding in a summed clock: ten steps of 0.1 add up to
        // 0.9999999999999999, and an event at 1.0 is still due then. An event built by hand must
        // set Frame or Time.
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
            // Down and up again within the frame.
            release(e.Key);
            // Bypasses hold, so the key appears in KeysWentDown but not in HeldKeys. If an earlier
            // keyDown was holding it, it ends up released.
            wentDown(e.Key);
            break;
        case Event::Kind::Mouse:
            // Motions add up within a frame: [3, 0] and [2, 1] together give (5, 1).
            state.MouseDelta = state.MouseDelta + e.Position;
            break;
        case Event::Kind::Pointer:
            state.PointerPosition = e.Position;
            break;
        case Event::Kind::Click:
            // A click moves the pointer but leaves PointerHeld as it is; holding is the job of
            // "touch".
            state.PointerPosition = e.Position;
            state.Clicks.push_back(e.Position);
            break;
        case Event::Kind::ClickButton:
            state.ButtonClicks.push_back(e.Name);
            break;
        case Event::Kind::Controller:
            state.ControllerAxes[static_cast<int>(e.Index)] = e.Value.value_or(0.0f);
            break;
        case Event::Kind::Touch:
            // Lifting keeps the last PointerPosition, so a reader can still see where the touch
            // ended.
            state.PointerHeld = e.Value.has_value();
            if (state.PointerHeld)
                state.PointerPosition = e.Position;
            break;
        case Event::Kind::FingerDown:
            // Landing an id that is already down is ignored, which keeps one live entry per id.
            if (finger(e.Index) == state.Fingers.end())
                state.Fingers.push_back(Finger{e.Index, e.Position, false});
            break;
        case Event::Kind::FingerMove:
        case Event::Kind::FingerUp:
            // Moves and lifts of a finger that is not down are ignored. A lift also sets the final
            // position, and the entry stays for the rest of the frame so that readers can notice
            // it.
            if (auto f = finger(e.Index); f != state.Fingers.end())
            {
                f->Position = e.Position;
                f->Lifted = e.Type == Event::Kind::FingerUp;
            }
            break;
        case Event::Kind::Quit:
            state.Quit = true;
            break;
        }
    }
}
