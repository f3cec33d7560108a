#pragma once

#include "app/MenuNavigation.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <string>
#include <vector>

class UIButton;
class UIText;

// The way out of a scene: Escape, the gamepad's Start (or the on-screen pause button, which
// presses Escape) opens a list of Resume, Restart, Settings, Controls (only when the scene has a
// ControlsHint; it calls the hint's operation "Show"), Main Menu and Quit, chosen with the arrows
// or the stick and return or A, or by a click or tap. While it is open game time stands still
// (the engine's menu pause) and the cursor is free; resuming takes the cursor back as it was.
// Escape or Start again resumes (from the settings too); the gamepad's B backs out. The game adds one to
// every scene but the main menu. Main thread only.
class PauseMenu : public ComponentOf<PauseMenu>
{
public:
    // Whether the menu (or the settings opened from it) is open.
    bool IsOpen() const { return open; }

    // Builds the (hidden) list of entries.
    void Start() override;
    // The pause key, and the list's steering while open.
    void Update() override;
    // Gone with its scene, it leaves no pause behind.
    void OnDisable() override;

    // The operations of its buttons.
    void Open();
    void Resume();
    void Restart();
    void Settings();
    void Controls();
    void MainMenu();
    void Quit();

    static void DeclareFields(FieldList<PauseMenu>& fields);

private:
    UIButton* addButton(const std::string& label, const std::string& operation);
    // The scene's ControlsHint component, or null.
    Component* controlsHint() const;
    void layout();

    SceneObject* panel = nullptr;
    UIText* title = nullptr;
    std::vector<UIButton*> buttons;
    MenuNavigation navigation;
    bool open = false;
    bool cursorWasLocked = false;
    bool cursorWasVisible = true;
};
