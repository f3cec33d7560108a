/*
 * Shows the settings as two columns of buttons and writes each change to SettingsStore at once.
 * The first Open builds a list of rows, each with a function that makes its label from the current
 * settings; value rows also have a function that steps the value, while binding rows have none and
 * wait for a key or button instead. Choices from clicks and from navigation meet in change, and a
 * waiting row is finished by capture; both alter a copy of the settings, store it and call
 * refresh. Open disables the scene's other interface elements and Close enables them again.
 */
#include "app/SettingsMenu.h"

#include "app/PauseMenu.h"
#include "app/SettingsStore.h"
#include "engine/input/ControllerButton.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ButtonNavigator.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace
{
constexpr float ROW_WIDTH = 300.0f;
constexpr float ROW_HEIGHT = 30.0f;
constexpr float ROW_GAP = 4.0f;
// Rows in the first column; the bindings and Back fill the second.
constexpr size_t FIRST_COLUMN = 11;

std::string percent(float value)
{
    // Rounded, not cut off: 0.699 shows as 70%, where a plain cast would give 69%.
    return fmt::format("{}%", static_cast<int>(std::lround(value * 100.0f)));
}

std::string onOff(bool value)
{
    return value ? "on" : "off";
}

// One step of a value along a list of choices, wrapping round.
template <class T> T cycle(T value, std::initializer_list<T> choices, int direction)
{
    std::vector<T> list(choices);
    // A value that is not in the list counts as its nearest choice before the step is taken: a
    // volume of 0.33 stands at 0.3, so one step up gives 0.4.
    auto nearest = std::min_element(
        list.begin(), list.end(),
        [&](T a, T b)
        { return std::abs(static_cast<double>(a - value)) < std::abs(static_cast<double>(b - value)); });
    const int count = static_cast<int>(list.size());
    const int index = static_cast<int>(nearest - list.begin());
    // The remainder of a negative number is negative in C++, hence the added count. With three
    // choices, a step down from index 0 gives -1, then 2, the last one.
    return list[static_cast<size_t>(((index + direction) % count + count) % count)];
}

float volumeStep(float value, int direction)
{
    // Wrapping means that a step up from full volume lands on silence, and a step down from
    // silence on full.
    return cycle(value, {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}, direction);
}

float sensitivityStep(float value, int direction)
{
    return cycle(value, {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f}, direction);
}

// What players call the two sides of the movement axes.
std::string sideName(const std::string& axis, bool positive)
{
    if (axis == "Move Y")
        return positive ? "Forward" : "Back";
    if (axis == "Move X")
        return positive ? "Right" : "Left";
    return positive ? axis : axis + " (reverse)";
}

bool inside(const SceneObject* object, const SceneObject* ancestor)
{
    // The object itself counts as inside its ancestor; a null object gives false.
    for (; object; object = object->GetParent())
        if (object == ancestor)
            return true;
    return false;
}

// The pointer leads into the settings passed in, so writing through it changes that copy only and
// it must not outlive it. Null when no binding has the axis.
GameSettings::Keys* keysOf(GameSettings& settings, const std::string& axis)
{
    for (GameSettings::Keys& keys : settings.KeyBindings)
        if (keys.Axis == axis)
            return &keys;
    return nullptr;
}

GameSettings::Button* buttonOf(GameSettings& settings, const std::string& axis)
{
    for (GameSettings::Button& button : settings.ButtonBindings)
        if (button.Axis == axis)
            return &button;
    return nullptr;
}
} // namespace

void SettingsMenu::DeclareFields(FieldList<SettingsMenu>& fields)
{
    // The buttons made in build name these operations as strings. "Back" leads to Close, and one
    // "Choose" serves all rows, which is why clickedRow has to find out which one was meant.
    fields.Operation("Open", &SettingsMenu::Open)
        .Operation("Back", &SettingsMenu::Close)
        .Operation("Choose", &SettingsMenu::Choose);
}

// Runs once, on the first Open, so the set of rows is fixed from then on; only their labels follow
// later changes. The rows must be complete before the buttons, which are made one for each row.
void SettingsMenu::build()
{
    using S = GameSettings;
    auto value = [](std::string name, auto read, auto step)
    {
        Row row;
        // Name and reader are captured by value because the row outlives this call. The settings
        // come in as an argument, so the label shows the values current at each refresh.
        row.Label = [name, read](const S& s)
        {
            return name + ": " + read(s);
        };
        row.Change = step;
        return row;
    };
    rows.push_back(value(
        "Master volume", [](const S& s) { return percent(s.MasterVolume); },
        [](S& s, int d) { s.MasterVolume = volumeStep(s.MasterVolume, d); }));
    rows.push_back(value(
        "Music volume", [](const S& s) { return percent(s.MusicVolume); },
        [](S& s, int d) { s.MusicVolume = volumeStep(s.MusicVolume, d); }));
    rows.push_back(value(
        "Effects volume", [](const S& s) { return percent(s.EffectsVolume); },
        [](S& s, int d) { s.EffectsVolume = volumeStep(s.EffectsVolume, d); }));
    // A switch ignores the direction: left and right both flip it.
    rows.push_back(value(
        "Mute", [](const S& s) { return onOff(s.Mute); }, [](S& s, int) { s.Mute = !s.Mute; }));
    rows.push_back(value(
        "Mouse sensitivity", [](const S& s) { return fmt::format("{:.2f}", s.MouseSensitivity); },
        [](S& s, int d) { s.MouseSensitivity = sensitivityStep(s.MouseSensitivity, d); }));
    rows.push_back(value(
        "Stick sensitivity", [](const S& s) { return fmt::format("{:.2f}", s.StickSensitivity); },
        [](S& s, int d) { s.StickSensitivity = sensitivityStep(s.StickSensitivity, d); }));
    rows.push_back(value(
        "Invert look", [](const S& s) { return onOff(s.InvertLook); },
        [](S& s, int) { s.InvertLook = !s.InvertLook; }));
    rows.push_back(value(
        "Shadows", [](const S& s) { return onOff(s.Shadows); }, [](S& s, int) { s.Shadows = !s.Shadows; }));
    rows.push_back(value(
        "Shadow map", [](const S& s) { return std::to_string(s.ShadowMapSize); },
        [](S& s, int d) {
            s.ShadowMapSize = cycle(s.ShadowMapSize, {512, 1024, 2048}, d);
        }));
    rows.push_back(value(
        "Anti-aliasing",
        [](const S& s)
        { return s.AntiAliasing <= 1 ? std::string("off") : fmt::format("{}x", s.AntiAliasing); },
        [](S& s, int d) {
            // A step down from 1, shown as off, wraps to 4.
            s.AntiAliasing = cycle(s.AntiAliasing, {1, 2, 4}, d);
        }));
    rows.push_back(value(
        "Render scale", [](const S& s) { return percent(s.RenderScale); },
        [](S& s, int d) {
            s.RenderScale = cycle(s.RenderScale, {0.5f, 0.75f, 1.0f}, d);
        }));
    for (const GameSettings::Keys& keys : SettingsStore::Current().KeyBindings)
        for (bool positive : {true, false})
        {
            // A side without keys gets no row. capture counts on this when it overwrites the first
            // key of the list.
            if ((positive ? keys.Positive : keys.Negative).empty())
                continue;
            Row row;
            // Change stays unset in a binding row, and that is how change tells it from a value
            // row.
            row.Axis = keys.Axis;
            row.Positive = positive;
            const std::string name = sideName(keys.Axis, positive);
            row.Label = [name, axis = keys.Axis, positive](const S& s)
            {
                // The cast only lets the shared lookup take a const object; nothing is written
                // through the result. The binding is searched by axis each time, so the label
                // follows a newly captured key.
                const GameSettings::Keys* found = keysOf(const_cast<S&>(s), axis);
                const std::vector<int>* list =
                    found ? (positive ? &found->Positive : &found->Negative) : nullptr;
                // Only the first key of a side is shown, the same one that capture replaces.
                return name + ": " +
                       (list && !list->empty() ? KeyCode::Name(list->front()) : std::string("-"));
            };
            rows.push_back(row);
        }
    for (const GameSettings::Button& button : SettingsStore::Current().ButtonBindings)
    {
        Row row;
        row.Axis = button.Axis;
        row.Gamepad = true;
        row.Label = [axis = button.Axis](const S& s)
        {
            const GameSettings::Button* found = buttonOf(const_cast<S&>(s), axis);
            return axis + " (gamepad): " + (found ? ControllerButton::Name(found->Index) : std::string("-"));
        };
        rows.push_back(row);
    }

    panel = Object()->CreateChild("Settings Panel");
    panel->SetActive(false);
    title = panel->CreateChild("Settings Title")->AddComponent<UIText>();
    title->Text = "Settings";
    title->FontSize = 32.0f;
    hint = panel->CreateChild("Settings Hint")->AddComponent<UIText>();
    hint->FontSize = 18.0f;
    // One pass more than there are rows: buttons[i] belongs to rows[i], and the last button, at
    // rows.size(), is Back. refresh, change and Update rely on this.
    for (size_t i = 0; i <= rows.size(); i++)
    {
        auto* button =
            panel->CreateChild(i < rows.size() ? "Settings Row " + std::to_string(i) : "Settings Back")
                ->AddComponent<UIButton>();
        button->Size = {ROW_WIDTH, ROW_HEIGHT};
        button->Target = ObjectHandle(Object());
        button->ComponentType = "SettingsMenu";
        button->Operation = i < rows.size() ? "Choose" : "Back";
        // A placeholder for the rows, whose labels refresh fills in before they are seen; the last
        // button keeps it.
        button->Label = "Back";
        buttons.push_back(button);
    }
}

void SettingsMenu::layout()
{
    const Vec2 screen = Input::ScreenSize();
    // The columns meet at the middle with a gap of 20: a screen 1280 wide puts them at 330 and
    // 650. On a narrow screen the left edge stops at 8.
    const float left = std::max(8.0f, screen.x * 0.5f - ROW_WIDTH - 10.0f);
    const float top = 70.0f;
    title->Position = {left, 20.0f};
    hint->Position = {left, screen.y - 28.0f};
    for (size_t i = 0; i < buttons.size(); i++)
    {
        // build adds eleven value rows, so index 11 is the first binding. A new value row needs
        // FIRST_COLUMN raised with it. Index 12 has place 1 in the second column, at 70 + 34 =
        // 104.
        const bool second = i >= FIRST_COLUMN;
        const size_t place = second ? i - FIRST_COLUMN : i;
        buttons[i]->Position = {second ? left + ROW_WIDTH + 20.0f : left,
                                top + static_cast<float>(place) * (ROW_HEIGHT + ROW_GAP)};
    }
}

void SettingsMenu::refresh()
{
    const GameSettings& settings = SettingsStore::Current();
    // waiting is -1 when no row waits, which matches no index. The Back button lies past the rows
    // and is left alone.
    for (size_t i = 0; i < rows.size(); i++)
        buttons[i]->Label = static_cast<int>(i) == waiting
                                ? sideName(rows[i].Axis, rows[i].Positive) + ": press a " +
                                      (rows[i].Gamepad ? "button" : "key") + "..."
                                : rows[i].Label(settings);
    hint->Text =
        waiting >= 0 ? "Escape keeps the old binding" : "Up and down choose, left and right or return change";
}

void SettingsMenu::hideOthers()
{
    hidden.clear();
    Scene* scene = Object()->GetScene();
    if (!scene)
        return;
    auto hide = [&](Component* component)
    {
        // Only live elements are noted, so Close does not switch on something that was already off
        // before. The panel must exist by now, as its own elements are exempt.
        if (component->IsLive() && !inside(component->Object(), panel))
        {
            component->SetEnabled(false);
            hidden.push_back(component);
        }
    };
    for (UIButton* button : scene->FindObjectsOfType<UIButton>())
        hide(button);
    for (UIText* text : scene->FindObjectsOfType<UIText>())
        hide(text);
    for (ButtonNavigator* navigator : scene->FindObjectsOfType<ButtonNavigator>())
        hide(navigator);
}

void SettingsMenu::Open()
{
    if (open)
        return;
    // Built before hideOthers, which needs the panel to tell this screen's elements from the rest.
    if (!panel)
        build();
    open = true;
    // The press that opened the screen is not also a choice on it.
    justOpened = true;
    waiting = -1;
    navigation.SetFocus(0);
    hideOthers();
    panel->SetActive(true);
    layout();
    refresh();
}

void SettingsMenu::Close()
{
    // PauseMenu::Resume calls this whether or not the screen is up, so a closed screen must do
    // nothing.
    if (!open)
        return;
    open = false;
    waiting = -1;
    panel->SetActive(false);
    // Elements destroyed while the screen was up are skipped.
    for (Component* component : hidden)
        if (!component->IsDestroyed())
            component->SetEnabled(true);
    hidden.clear();
}

// The Choose operation carries no argument, so the row is worked out from the frame's input: a
// click inside a button, or a click reported by the object's name. Without either the focused row
// is meant, which may be rows.size() for Back; change ignores that index.
size_t SettingsMenu::clickedRow() const
{
    const InputFrame& frame = Input::Frame();
    for (size_t i = 0; i < rows.size(); i++)
    {
        for (Vec2 pixel : frame.Clicks)
            if (buttons[i]->Contains(pixel))
                return i;
        for (const std::string& name : frame.ButtonClicks)
            if (buttons[i]->Object()->Name == name)
                return i;
    }
    return static_cast<size_t>(navigation.Focus());
}

void SettingsMenu::Choose()
{
    // A click steps forward only; stepping back needs the navigation's Left.
    change(clickedRow(), +1);
}

void SettingsMenu::change(size_t row, int direction)
{
    if (row >= rows.size())
        return;
    if (!rows[row].Change)
    {
        waiting = static_cast<int>(row);
        refresh();
        return;
    }
    // The step works on a copy, and nothing takes effect until the copy goes to the store.
    GameSettings settings = SettingsStore::Current();
    rows[row].Change(settings, direction);
    SettingsStore::Change(settings);
    refresh();
}

void SettingsMenu::capture()
{
    // Called only while waiting holds a row's index; at -1 this would read outside the list.
    const Row& row = rows[static_cast<size_t>(waiting)];
    // Tested before the key list, so Escape cancels and cannot itself become a binding.
    if (Input::GetKeyDown(KeyCode::ESCAPE))
    {
        waiting = -1;
        refresh();
        return;
    }
    const InputFrame& frame = Input::Frame();
    GameSettings settings = SettingsStore::Current();
    bool taken = false;
    if (row.Gamepad)
    {
        // The frame's presses, also one released again within the frame.
        for (int index : frame.ButtonsWentDown)
            if (GameSettings::Button* button = buttonOf(settings, row.Axis))
            {
                button->Index = index;
                taken = true;
                break;
            }
    }
    else
        for (int key : frame.KeysWentDown)
            if (!KeyCode::IsControllerButton(key))
                if (GameSettings::Keys* keys = keysOf(settings, row.Axis))
                {
                    std::vector<int>& list = row.Positive ? keys->Positive : keys->Negative;
                    // Further keys bound to the same side stay as they are: of two keys, only the
                    // first is replaced.
                    list.front() = key;
                    taken = true;
                    break;
                }
    // Without a fitting press the row keeps waiting into the next frame.
    if (!taken)
        return;
    // Cleared before refresh, which would otherwise show the prompt again.
    waiting = -1;
    SettingsStore::Change(settings);
    refresh();
}

void SettingsMenu::Update()
{
    if (!open)
        return;
    // Placed anew each frame, so the columns follow a resized window.
    layout();
    if (justOpened)
    {
        justOpened = false;
        return;
    }
    // A row chosen further down starts capturing in the next Update, so the press that chose it is
    // not taken as the new binding.
    if (waiting >= 0)
    {
        capture();
        return;
    }
    // In the pause menu Escape resumes the game; elsewhere it goes back.
    if (Input::GetKeyDown(KeyCode::ESCAPE) && !Object()->GetComponent<PauseMenu>())
    {
        Close();
        return;
    }
    const MenuNavigation::Action action = navigation.Step(buttons);
    const size_t focus = static_cast<size_t>(navigation.Focus());
    if (action == MenuNavigation::Action::Choose)
    {
        if (focus == rows.size())
            Close();
        else
            change(focus, +1);
    }
    else if (action == MenuNavigation::Action::Back)
        Close();
    else if (action == MenuNavigation::Action::Left || action == MenuNavigation::Action::Right)
        change(focus, action == MenuNavigation::Action::Left ? -1 : +1);
}
