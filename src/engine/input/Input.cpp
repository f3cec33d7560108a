/*
 * Turns one device snapshot per frame into what game code polls: key edges, touch phases, pointer
 * state and named axis values. Everything sits in a single State. Configure maps axis names to
 * binding indices and discards what came before; Apply then works in a fixed order, keys first,
 * then touches, bindings, axes and overrides. FeedKey and FeedAxis add to that result afterwards,
 * and the getters report the sum until the next Apply.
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
// An axis name's readings for the current frame and the bindings that feed it. An axis created by
// an override or FeedAxis has no bindings, so it falls back to 0 at the next Apply.
struct AxisState
{
    // Indices into Settings.Bindings, which also index BindingValues and Raw.
    std::vector<size_t> Bindings;
    float Smoothed = 0.0f;
    float Raw = 0.0f;
};

struct State
{
    InputSettings Settings;
    std::vector<float> BindingValues;
    std::unordered_map<std::string, AxisState> Axes;
    // Few keys are down at a time: plain vectors, reused from frame to frame.
    std::vector<int> Held;
    std::vector<int> Pressed;
    std::vector<int> Released;
    std::vector<int> NextHeld;
    std::vector<int> PreviousHeld;
    std::vector<int> Buttons;
    std::vector<Touch> Touches;
    std::vector<Touch> NextTouches;
    std::vector<long long> Claimed;
    bool PointerWasHeld = false;
    bool TouchActive = false;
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

float deadZone(float v, float zone)
{
    float magnitude = std::fabs(v);
    if (magnitude <= zone)
        return 0.0f;
    return std::copysign(std::min(1.0f, (magnitude - zone) / (1.0f - zone)), v);
}

// The pointer leads into the map's own node, so adding axes leaves it valid, but Configure
// replaces the map. A missing name warns once, until Configure clears the remembered names.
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
bool Input::GetAnyKeyDown(std::initializer_list<int> keyCodes)
{
    for (int keyCode : keyCodes)
        if (GetKeyDown(keyCode))
            return true;
    return false;
}

bool Input::GetKeyUp(int keyCode)
{
    return contains(state().Released, keyCode);
}
bool Input::GetPointerDown()
{
    return !state().Frame.Clicks.empty();
}
// A click that starts and ends between two frames may leave PointerHeld false, so the click list
// counts as held too; GetPointerUp can then report the release one frame later.
bool Input::GetPointer()
{
    return state().Frame.PointerHeld || !state().Frame.Clicks.empty();
}
bool Input::GetPointerUp()
{
    return state().PointerWasHeld && !GetPointer();
}
int Input::TouchCount()
{
    return static_cast<int>(state().Touches.size());
}
const Touch& Input::GetTouch(int index)
{
    return state().Touches.at(static_cast<size_t>(index));
}
const Touch* Input::FindTouch(long long id)
{
    for (const Touch& touch : state().Touches)
        if (touch.Id == id)
            return &touch;
    return nullptr;
}
void Input::ClaimTouch(long long id)
{
    if (!TouchClaimed(id))
        state().Claimed.push_back(id);
}
bool Input::TouchClaimed(long long id)
{
    const std::vector<long long>& claimed = state().Claimed;
    return std::find(claimed.begin(), claimed.end(), id) != claimed.end();
}
bool Input::TouchActive()
{
    return state().TouchActive;
}
void Input::FeedKey(int keyCode)
{
    State& s = state();
    if (contains(s.Held, keyCode))
        return;
    s.Held.push_back(keyCode);
    // Apply has already marked a key that only a control held last frame as released. Since it
    // goes on being held, that mark is taken back, and PreviousHeld keeps it from counting as a
    // new press.
    std::erase(s.Released, keyCode);
    if (!contains(s.PreviousHeld, keyCode))
        s.Pressed.push_back(keyCode);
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
    // Ties keep the earlier reading: against 0.5, a fed -0.8 wins and a fed -0.5 does not.
    if (std::fabs(value) > std::fabs(axis.Smoothed))
        axis.Smoothed = value;
    if (std::fabs(value) > std::fabs(axis.Raw))
        axis.Raw = value;
}

void Input::Configure(InputSettings settings)
{
    State& s = state();
    // The screen size outlives the reset; cursor flags, claims, held keys and warned names go back
    // to their defaults.
    Vec2 screen = s.Screen;
    s = State();
    s.Screen = screen;
    s.Settings = std::move(settings);
    s.BindingValues.assign(s.Settings.Bindings.size(), 0.0f);
    for (size_t i = 0; i < s.Settings.Bindings.size(); i++)
        s.Axes[s.Settings.Bindings[i].Name].Bindings.push_back(i);
}

namespace
{
void addOnce(std::vector<int>& list, int value)
{
    if (!contains(list, value))
        list.push_back(value);
}

// Each finger of the frame gets its phase from the previous frame's: a finger seen for the first
// time began (even when it already lifted), a finger of the previous frame that the source no
// longer reports or reports lifted ended; a finger ends once, then it is gone.
void trackTouches(State& s, const InputFrame& frame)
{
    s.NextTouches.clear();
    for (const Touch& before : s.Touches)
    {
        if (before.State == Touch::Phase::Ended)
            continue;
        auto now = std::find_if(frame.Fingers.begin(), frame.Fingers.end(),
                                [&](const Finger& f) { return f.Id == before.Id; });
        Touch touch = before;
        touch.Delta = {};
        if (now != frame.Fingers.end())
        {
            touch.Delta = now->Position - before.Position;
            touch.Position = now->Position;
        }
        touch.State = now == frame.Fingers.end() || now->Lifted ? Touch::Phase::Ended
                      : touch.Delta == Vec2{}                   ? Touch::Phase::Stationary
                                                                : Touch::Phase::Moved;
        s.NextTouches.push_back(touch);
    }
    for (const Finger& finger : frame.Fingers)
    {
        bool known =
            std::any_of(s.Touches.begin(), s.Touches.end(),
                        [&](const Touch& t) { return t.Id == finger.Id && t.State != Touch::Phase::Ended; });
        // A finger that landed and lifted within one frame begins here whatever its Lifted flag
        // says; the loop above can end it in the next frame.
        if (!known)
            s.NextTouches.push_back(Touch{finger.Id, finger.Position, {}, Touch::Phase::Began});
    }
    s.Touches.swap(s.NextTouches);
    // A claim lasts as long as its finger.
    std::erase_if(s.Claimed,
                  [&](long long id) {
                      return std::none_of(s.Touches.begin(), s.Touches.end(),
                                          [&](const Touch& t) { return t.Id == id; });
                  });
}
} // namespace

void Input::Apply(const InputFrame& frame, float dt)
{
    State& s = state();
    // Must come before the frame is replaced, because GetPointer reads the stored one, which is
    // still the previous frame.
    s.PointerWasHeld = GetPointer();
    s.Frame = frame;
    // A button pressed and released within the frame counts as held for this frame.
    s.Buttons.assign(frame.ControllerButtons.begin(), frame.ControllerButtons.end());
    for (int button : frame.ButtonsWentDown)
        addOnce(s.Buttons, button);
    s.NextHeld.assign(frame.HeldKeys.begin(), frame.HeldKeys.end());
    for (int key : frame.KeysWentDown)
        addOnce(s.NextHeld, key);
    // Mapped buttons join as keys before the edges are computed, so they get presses and releases
    // like real keys.
    for (const ButtonKey& b : s.Settings.ButtonKeys)
        if (contains(s.Buttons, b.Button))
            addOnce(s.NextHeld, b.Key);
    s.Pressed.clear();
    s.Released.clear();
    // A key let go and struck again within one frame is in both held lists; its KeysWentDown entry
    // makes it count as a fresh press.
    for (int key : s.NextHeld)
        if (!contains(s.Held, key) || contains(frame.KeysWentDown, key))
            s.Pressed.push_back(key);
    for (int key : s.Held)
        if (!contains(s.NextHeld, key))
            s.Released.push_back(key);
    // After both swaps PreviousHeld has last frame's keys, Held the new ones, and NextHeld an old
    // list to overwrite. In the other order PreviousHeld would end up with the new keys.
    s.PreviousHeld.swap(s.Held);
    s.Held.swap(s.NextHeld);

    trackTouches(s, frame);
    bool fingerLanded = std::any_of(s.Touches.begin(), s.Touches.end(),
                                    [](const Touch& t) { return t.State == Touch::Phase::Began; });
    bool deviceUsed = !s.Pressed.empty() || !frame.ButtonsWentDown.empty() ||
                      std::any_of(frame.ControllerAxes.begin(), frame.ControllerAxes.end(),
                                  [](const auto& axis) { return std::fabs(axis.second) > 0.5f; });
    // Landing wins when both happen in one frame. Keys fed by on-screen controls arrive after this
    // point, so using such a control does not clear the flag.
    if (fingerLanded)
        s.TouchActive = true;
    else if (deviceUsed)
        s.TouchActive = false;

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
                // With Snap, a value of -0.6 and a target of 1 restart at 0, so Rise 3 and dt 0.1
                // give 0.3 this frame; without it the value climbs to -0.3.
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
            // Here deadZone only decides whether the motion counts. Its result is capped at 1,
            // which would flatten pixel distances, so the plain product is stored.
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
            raw[i] = value = contains(s.Buttons, b.Axis) ? b.Scale : 0.0f;
            break;
        }
    }
    for (auto& [name, axis] : s.Axes)
    {
        // Starting from 0 drops last frame's overrides and fed values. The strict comparisons
        // below let the first binding win a tie such as 1 against -1.
        axis.Smoothed = 0.0f;
        axis.Raw = 0.0f;
        for (size_t i : axis.Bindings)
        {
            if (std::fabs(s.BindingValues[i]) > std::fabs(axis.Smoothed))
                axis.Smoothed = s.BindingValues[i];
            if (std::fabs(raw[i]) > std::fabs(axis.Raw))
                axis.Raw = raw[i];
        }
    }
    for (const auto& [name, value] : frame.AxisOverrides)
    {
        // An override replaces the device reading, even with 0, and creates the axis when the name
        // is new, so findAxis then finds it without a warning.
        AxisState& axis = s.Axes[name];
        axis.Smoothed = value;
        axis.Raw = value;
    }
}
