#pragma once

#include "app/GameSettings.h"
#include "app/MenuNavigation.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <functional>
#include <string>
#include <vector>

class UIButton;
class UIText;

// The Settings screen: one row a setting (volumes, mute, sensitivities, inverted look, shadows,
// shadow map size, anti-aliasing, render scale, then the keys and gamepad buttons of the game's
// axes) and Back. Up and down choose a row; left and right, or choosing it (return, A, a click or
// a tap), change its value; a binding row waits for the next key or gamepad button (Escape keeps
// the old one). Every change is applied and saved at once (SettingsStore). Reached from the main
// menu (its operation "Open") and the pause menu. Main thread only.
class SettingsMenu : public ComponentOf<SettingsMenu>
{
public:
    // Whether the screen is showing.
    bool IsOpen() const { return open; }
    // Whether a binding row waits for a key or button (Escape then keeps the old binding).
    bool Capturing() const { return waiting >= 0; }

    // Steers the rows while open; waits for a key or button for a binding row.
    void Update() override;

    // Shows the screen (the operation "Open").
    void Open();
    // Hides it (the operation "Back").
    void Close();
    // Changes the row of the clicked button (its operation "Choose").
    void Choose();

    static void DeclareFields(FieldList<SettingsMenu>& fields);

private:
    struct Row
    {
        std::function<std::string(const GameSettings&)> Label;
        // Changes the value a step in direction (+1 or -1); null for a binding row.
        std::function<void(GameSettings&, int direction)> Change;
        // A binding row: the axis and which side (keys) or the gamepad button.
        std::string Axis;
        bool Positive = true;
        bool Gamepad = false;
    };

    void build();
    void layout();
    void refresh();
    void change(size_t row, int direction);
    // Waiting for a key or button: takes the first one pressed this frame.
    void capture();
    // The row of the button this frame's click or tap hit, else the focused row.
    size_t clickedRow() const;
    void hideOthers();

    SceneObject* panel = nullptr;
    UIText* title = nullptr;
    UIText* hint = nullptr;
    std::vector<Row> rows;
    // One button a row, then Back.
    std::vector<UIButton*> buttons;
    MenuNavigation navigation;
    bool open = false;
    bool justOpened = false;
    // The row waiting for a key or button, or -1.
    int waiting = -1;
    // The scene's other interface elements and menu steering, hidden while the screen shows.
    std::vector<Component*> hidden;
};
