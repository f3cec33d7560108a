/*
 * Runs the pause list of a scene: Start builds a hidden panel of buttons once, Update watches the
 * pause key and steers the list, and Open and Resume switch the paused state on and off. The
 * buttons carry operation names that DeclareFields binds to the methods here. The flag open is the
 * shared state: Open sets it together with the free cursor, the engine's menu pause and the held
 * game sounds, and Resume undoes them all. The settings screen sits on the same object and takes
 * the list's place while it is up.
 */
#include "app/PauseMenu.h"

#include "app/SettingsMenu.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/loop/Engine.h"
#include "engine/loop/SceneManager.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"

#include <functional>

namespace
{
constexpr float BUTTON_WIDTH = 260.0f;
constexpr float BUTTON_HEIGHT = 40.0f;
constexpr float BUTTON_GAP = 10.0f;

bool pauseKeyDown()
{
    return Input::GetKeyDown(KeyCode::ESCAPE) || Input::GetKeyDown(KeyCode::ControllerButton(0, 6)) ||
           Input::GetKeyDown(KeyCode::ControllerButton(1, 6));
}

// Every component of the subtree, depth first.
Component* findOfType(SceneObject& object, const std::type_index& type)
{
    // An inactive object ends the search for its whole subtree, so nothing below it is returned.
    if (!object.ActiveInHierarchy())
        return nullptr;
    // The match is on the exact type, so a component of a derived class does not count. An
    // object's own components come before those of its children.
    for (const auto& component : object.GetAllComponents())
        if (std::type_index(typeid(*component)) == type && component->IsLive())
            return component.get();
    for (const auto& child : object.GetChildren())
        if (Component* found = findOfType(*child, type))
            return found;
    return nullptr;
}
} // namespace

void PauseMenu::DeclareFields(FieldList<PauseMenu>& fields)
{
    // addButton passes these names as strings, so a name changed here must change in Start as
    // well.
    fields.Operation("Open", &PauseMenu::Open)
        .Operation("Resume", &PauseMenu::Resume)
        .Operation("Restart", &PauseMenu::Restart)
        .Operation("Settings", &PauseMenu::Settings)
        .Operation("Controls", &PauseMenu::Controls)
        .Operation("MainMenu", &PauseMenu::MainMenu)
        .Operation("Quit", &PauseMenu::Quit);
}

UIButton* PauseMenu::addButton(const std::string& label, const std::string& operation)
{
    SceneObject* object = panel->CreateChild("Pause " + label);
    auto* button = object->AddComponent<UIButton>();
    button->Label = label;
    button->Size = {BUTTON_WIDTH, BUTTON_HEIGHT};
    button->Target = ObjectHandle(Object());
    button->ComponentType = "PauseMenu";
    button->Operation = operation;
    // The order of the addButton calls is the order on the screen and the index that
    // navigation.Focus() refers to.
    buttons.push_back(button);
    return button;
}

void PauseMenu::Start()
{
    panel = Object()->CreateChild("Pause Panel");
    panel->SetActive(false);
    title = panel->CreateChild("Pause Title")->AddComponent<UIText>();
    title->Text = "Paused";
    title->FontSize = 32.0f;
    addButton("Resume", "Resume");
    addButton("Restart", "Restart");
    addButton("Settings", "Settings");
    // Decided once, when the menu starts: a hint that appears later gets no button, and Controls
    // looks it up again in case it has gone.
    if (controlsHint())
        addButton("Controls", "Controls");
    addButton("Main Menu", "MainMenu");
    addButton("Quit", "Quit");
}

void PauseMenu::layout()
{
    const Vec2 screen = Input::ScreenSize();
    const float height = static_cast<float>(buttons.size()) * (BUTTON_HEIGHT + BUTTON_GAP);
    const float left = (screen.x - BUTTON_WIDTH) * 0.5f;
    // Six buttons take 300, so on a screen 720 high they start at 210. The minimum of 60 keeps the
    // title, which sits 50 higher, on a low screen.
    float top = std::max(60.0f, (screen.y - height) * 0.5f);
    title->Position = {left + 70.0f, top - 50.0f};
    for (UIButton* button : buttons)
    {
        button->Position = {left, top};
        top += BUTTON_HEIGHT + BUTTON_GAP;
    }
}

Component* PauseMenu::controlsHint() const
{
    // Looked up by its registered name, so this code needs no ControlsHint header; an unregistered
    // type gives null.
    const ComponentType* type = ComponentRegistry::Find("ControlsHint");
    Scene* scene = Object()->GetScene();
    if (!type || !scene)
        return nullptr;
    for (SceneObject* root : scene->GetRootObjects())
        if (Component* found = findOfType(*root, type->Type))
            return found;
    return nullptr;
}

void PauseMenu::Update()
{
    SettingsMenu* settings = Object()->GetComponent<SettingsMenu>();
    const bool inSettings = settings && settings->IsOpen();
    // Escape while a binding waits for its key belongs to the settings (it keeps the old key).
    if (pauseKeyDown() && !(inSettings && settings->Capturing()))
    {
        if (!open)
            Open();
        else
            Resume();
        // The press is used up here, so the list does not also act on it in the same frame.
        return;
    }
    if (!open)
        return;
    // The settings screen steers itself; the list must not move beneath it.
    if (inSettings)
        return;
    // The settings closed themselves: the list is back.
    if (!panel->ActiveSelf())
        panel->SetActive(true);
    layout();
    const MenuNavigation::Action action = navigation.Step(buttons);
    if (action == MenuNavigation::Action::Choose)
        buttons[static_cast<size_t>(navigation.Focus())]->Click();
    else if (action == MenuNavigation::Action::Back)
        Resume();
}

void PauseMenu::Open()
{
    // A second Open would save the already freed cursor as the state to restore.
    if (open)
        return;
    open = true;
    cursorWasLocked = Input::CursorLocked();
    cursorWasVisible = Input::CursorVisible();
    Input::SetCursorLocked(false);
    Input::SetCursorVisible(true);
    if (Engine* engine = Engine::Current())
        engine->SetPaused(PauseReason::Menu, true);
    Audio::HoldGameSounds(true);
    navigation.SetFocus(0);
    layout();
    panel->SetActive(true);
    Audio::PlayInterface("menu-move");
}

void PauseMenu::Resume()
{
    if (!open)
        return;
    open = false;
    // Closed first, so that the settings give back what they hid before the game goes on.
    if (SettingsMenu* settings = Object()->GetComponent<SettingsMenu>())
        settings->Close();
    panel->SetActive(false);
    if (Engine* engine = Engine::Current())
        engine->SetPaused(PauseReason::Menu, false);
    Audio::HoldGameSounds(false);
    Input::SetCursorLocked(cursorWasLocked);
    Input::SetCursorVisible(cursorWasVisible);
}

void PauseMenu::OnDisable()
{
    // A menu that goes away with its scene leaves no pause behind (the engine also clears it on a
    // scene change).
    if (open)
    {
        if (Engine* engine = Engine::Current())
            engine->SetPaused(PauseReason::Menu, false);
        Audio::HoldGameSounds(false);
    }
    open = false;
}

void PauseMenu::Restart()
{
    // The menu is not resumed here; OnDisable lifts the pause as the scene goes.
    SceneManager::RestartScene();
}

void PauseMenu::Settings()
{
    SettingsMenu* settings = Object()->GetComponent<SettingsMenu>();
    // Added on first use and kept on this object, where Update and Resume find it by type.
    if (!settings)
        settings = Object()->AddComponent<SettingsMenu>();
    panel->SetActive(false);
    settings->Open();
}

void PauseMenu::Controls()
{
    Component* hint = controlsHint();
    const ComponentType* type = ComponentRegistry::Find("ControlsHint");
    const OperationInfo* show = type ? type->FindOperation("Show") : nullptr;
    if (!hint || !show)
    {
        Log::Warning("PauseMenu: the scene has no ControlsHint with an operation \"Show\" any more.");
        return;
    }
    // Back to the game, where the hint can be read.
    Resume();
    show->Invoke(type->Owner(*hint));
}

void PauseMenu::MainMenu()
{
    // Index 0 has to be the main menu's scene.
    SceneManager::LoadScene(0);
}

void PauseMenu::Quit()
{
    Log::Info("Quit");
    if (Engine* engine = Engine::Current())
        engine->Quit();
}
