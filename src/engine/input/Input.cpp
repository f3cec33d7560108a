/*
 * Turns each frame's device report into named axis values and key edges, kept in one static state
 * that the query functions read. Configure installs the bindings and groups them by axis name.
 * Apply then works out held, pressed and released keys, updates the value of each binding and lets
 * the strongest one set its axis. FeedAxis can raise an axis after that, but the next Apply
 * recomputes it.
 */
#include "engine/input/Input.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>

namespace
{
struct AxisState
{
    // Indices into Settings.Bindings and BindingValues; empty for an axis known only from an
    // override or FeedAxis.
    std::vector<size_t> Bindings;
    float Smoothed = 0.0f;
    float Raw = 0.0f;
};

struct State
{
    InputSettings Settings;
    // Runs parallel to Settings.Bindings and survives between frames, because key bindings ramp
    // from their previous value.
    std::vector<float> BindingValues;
    std::unordered_map<std::string, AxisState> Axes;
    // Few keys are down at a time: plain vectors, reused from frame to frame.
    std::vector<int> Held;
    std::vector<int> Pressed;
    std::vector<int> Released;
    std::vector<int> NextHeld;
    std::vector<float> Raw;
    std::set<std::string, std::less<>> WarnedNames;
    InputFrame Frame;
    Vec2 Screen{640, 480};
    bool Locked = false;
    bool Visible = true;
};

State& state()
{
    static State s;
    return s;
}

bool contains(const std::vector<int>& keys, int key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Cuts readings up to zone to 0 and stretches the rest, so the output starts from 0 instead of
// jumping: with zone 0.2, -0.6 becomes -(0.6 - 0.2) / 0.8 = -0.5. The zone must stay below 1, or
// the divisor reaches 0.
float deadZone(float v, float zone)
{
    float magnitude = std::fabs(v);
    if (magnitude <= zone)
        return 0.0f;
    return std::copysign(std::min(1.0f, (magnitude - zone) / (1.0f - zone)), v);
}

const AxisState* findAxis(std::string_view name)
{
    State& s = state();
    auto it = s.Axes.find(std::string(name));
    if (it != s.Axes.end())
        return &it->second;
    if (!s.WarnedNames.contains(name))
    {
        s.WarnedNames.emplace(name);
        Log::Warning("Input axis '" + std::string(name) + "' is not set up; it reads 0.");
    }
    return nullptr;
}
} // namespace

float Input::GetAxis(std::string_view name)
{
    const AxisState* axis = findAxis(name);
    return axis ? axis->Smoothed : 0.0f;
}

float Input::GetAxisRaw(std::string_view name)
{
    const AxisState* axis = findAxis(name);
    return axis ? axis->Raw : 0.0f;
}

bool Input::GetKey(int keyCode)
{
    return contains(state().Held, keyCode);
}
bool Input::GetKeyDown(int keyCode)
{
    return contains(state().Pressed, keyCode);
}
bool Input::GetKeyUp(int keyCode)
{
    return contains(state().Released, keyCode);
}
bool Input::GetPointerDown()
{
    // Reads the frame's click events, not a change in PointerHeld, so a press and release within
    // one frame still counts.
    return !state().Frame.Clicks.empty();
}
bool Input::GetPointer()
{
    return state().Frame.PointerHeld;
}
Vec2 Input::PointerPosition()
{
    return state().Frame.PointerPosition;
}
Vec2 Input::ScreenSize()
{
    return state().Screen;
}
void Input::SetScreenSize(Vec2 size)
{
    state().Screen = size;
}
void Input::SetCursorLocked(bool locked)
{
    state().Locked = locked;
}
bool Input::CursorLocked()
{
    return state().Locked;
}
void Input::SetCursorVisible(bool visible)
{
    state().Visible = visible;
}
bool Input::CursorVisible()
{
    return state().Visible;
}
const InputFrame& Input::Frame()
{
    return state().Frame;
}

void Input::FeedAxis(std::string_view name, float value)
{
    auto it = state().Axes.find(std::string(name));
    AxisState& axis = it != state().Axes.end() ? it->second : state().Axes[std::string(name)];
    if (std::fabs(value) > std::fabs(axis.Smoothed))
        axis.Smoothed = value;
    if (std::fabs(value) > std::fabs(axis.Raw))
        axis.Raw = value;
}

void Input::Configure(InputSettings settings)
{
    State& s = state();
    Vec2 screen = s.Screen;
    // Resets the cursor flags and the warned names too; only the screen size is carried over. A
    // key held across this call counts as pressed again in the next Apply.
    s = State();
    s.Screen = screen;
    s.Settings = std::move(settings);
    s.BindingValues.assign(s.Settings.Bindings.size(), 0.0f);
    for (size_t i = 0; i < s.Settings.Bindings.size(); i++)
        s.Axes[s.Settings.Bindings[i].Name].Bindings.push_back(i);
}

void Input::Apply(const InputFrame& frame, float dt)
{
    State& s = state();
    s.Frame = frame;
    s.NextHeld.assign(frame.HeldKeys.begin(), frame.HeldKeys.end());
    // Mapped keys join the list before the edges are computed, so they act like real keys. While
    // the keyboard or another button still holds the same key, letting go of one raises no
    // release.
    for (const ButtonKey& b : s.Settings.ButtonKeys)
        if (contains(frame.ControllerButtons, b.Button) && !contains(s.NextHeld, b.Key))
            s.NextHeld.push_back(b.Key);
    s.Pressed.clear();
    s.Released.clear();
    for (int key : s.NextHeld)
        if (!contains(s.Held, key))
            s.Pressed.push_back(key);
    for (int key : s.Held)
        if (!contains(s.NextHeld, key))
            s.Released.push_back(key);
    // Must follow both edge loops, which need the old list, and precede the bindings, whose key
    // tests read Held.
    s.Held.swap(s.NextHeld);

    std::vector<float>& raw = s.Raw;
    raw.assign(s.Settings.Bindings.size(), 0.0f);
    for (size_t i = 0; i < s.Settings.Bindings.size(); i++)
    {
        const AxisBinding& b = s.Settings.Bindings[i];
        float& value = s.BindingValues[i];
        switch (b.Source)
        {
        case AxisBinding::Kind::Keys:
        {
            auto anyHeld = [&](const std::vector<int>& keys)
            {
                return std::any_of(keys.begin(), keys.end(), [&](int k) { return contains(s.Held, k); });
            };
            float target = (anyHeld(b.PositiveKeys) ? 1.0f : 0.0f) - (anyHeld(b.NegativeKeys) ? 1.0f : 0.0f);
            raw[i] = target;
            if (target != 0.0f)
            {
                // With Snap, a reversal starts from 0 instead of unwinding first: from 0.5 towards
                // -1 with a step of 0.3, the value becomes -0.3 rather than 0.2.
                if (b.Snap && value * target < 0.0f)
                    value = 0.0f;
                value = target > 0.0f ? std::min(target, value + b.Rise * dt)
                                      : std::max(target, value - b.Rise * dt);
            }
            else
                value =
                    value > 0.0f ? std::max(0.0f, value - b.Fall * dt) : std::min(0.0f, value + b.Fall * dt);
            // Values inside the dead zone settle at exactly 0.
            if (std::fabs(value) < b.DeadZone)
                value = 0.0f;
            break;
        }
        case AxisBinding::Kind::Mouse:
        {
            // Screen y grows downwards; the axis is positive upwards.
            float delta = b.Axis == 0 ? frame.MouseDelta.x : -frame.MouseDelta.y;
            // The dead zone only decides whether motion counts; the result is neither stretched
            // nor clamped, so 30 pixels at scale 0.1 read 3.
            raw[i] = value = deadZone(delta * b.Scale, b.DeadZone) == 0.0f ? 0.0f : delta * b.Scale;
            break;
        }
        case AxisBinding::Kind::Controller:
        {
            auto it = frame.ControllerAxes.find(b.Axis);
            float reading = it == frame.ControllerAxes.end() ? 0.0f : it->second * b.Scale;
            raw[i] = value = deadZone(reading, b.DeadZone);
            break;
        }
        case AxisBinding::Kind::ControllerButton:
            raw[i] = value = contains(frame.ControllerButtons, b.Axis) ? b.Scale : 0.0f;
            break;
        }
    }
    for (auto& [name, axis] : s.Axes)
    {
        axis.Smoothed = 0.0f;
        axis.Raw = 0.0f;
        for (size_t i : axis.Bindings)
        {
            // The strict comparison keeps the earlier binding on a tie. Smoothed and raw are
            // chosen separately, so they may come from different bindings.
            if (std::fabs(s.BindingValues[i]) > std::fabs(axis.Smoothed))
                axis.Smoothed = s.BindingValues[i];
            if (std::fabs(raw[i]) > std::fabs(axis.Raw))
                axis.Raw = raw[i];
        }
    }
    // Runs last so that an override wins even over a stronger binding. Binding values keep moving
    // underneath, and the axis returns to them once the override is gone.
    for (const auto& [name, value] : frame.AxisOverrides)
    {
        AxisState& axis = s.Axes[name];
        axis.Smoothed = value;
        axis.Raw = value;
    }
}
