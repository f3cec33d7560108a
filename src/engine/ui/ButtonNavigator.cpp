#include "engine/ui/ButtonNavigator.h"

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"

namespace
{
constexpr float PUSH = 0.5f;

bool anyDown(std::initializer_list<int> keys)
{
    for (int key : keys)
        if (Input::GetKeyDown(key))
            return true;
    return false;
}
} // namespace

std::vector<UIButton*> ButtonNavigator::liveButtons() const
{
    std::vector<UIButton*> result;
    if (Scene* scene = Object()->GetScene())
        for (UIButton* button : scene->FindObjectsOfType<UIButton>())
            if (button->IsLive())
                result.push_back(button);
    return result;
}

UIButton* ButtonNavigator::FocusedButton() const
{
    std::vector<UIButton*> buttons = liveButtons();
    if (buttons.empty())
        return nullptr;
    int count = static_cast<int>(buttons.size());
    return buttons[static_cast<size_t>(((FocusIndex % count) + count) % count)];
}

void ButtonNavigator::Update()
{
    std::vector<UIButton*> buttons = liveButtons();
    if (buttons.empty())
        return;
    const int count = static_cast<int>(buttons.size());
    float vertical = Input::GetAxisRaw("Move Y");
    bool up = vertical >= PUSH && lastVertical < PUSH;
    bool down = vertical <= -PUSH && lastVertical > -PUSH;
    lastVertical = vertical;
    bool shift = Input::GetKey(KeyCode::LEFT_SHIFT) || Input::GetKey(KeyCode::RIGHT_SHIFT);
    if (Input::GetKeyDown(KeyCode::TAB))
        (shift ? up : down) = true;
    // Brought into range before stepping, so an index from scene data cannot overflow.
    FocusIndex = ((FocusIndex % count) + count) % count;
    if (up)
        FocusIndex = (FocusIndex + count - 1) % count;
    if (down)
        FocusIndex = (FocusIndex + 1) % count;
    if (up != down)
        Audio::PlayInterface("menu-move");
    for (int i = 0; i < count; i++)
        buttons[static_cast<size_t>(i)]->Focused = i == FocusIndex;
    if (anyDown({KeyCode::RETURN, KeyCode::SPACE, KeyCode::ControllerButton(0, 0),
                 KeyCode::ControllerButton(0, 6), KeyCode::ControllerButton(1, 0),
                 KeyCode::ControllerButton(1, 6)}))
        buttons[static_cast<size_t>(FocusIndex)]->Click();
}

void ButtonNavigator::OnDisable()
{
    for (UIButton* button : liveButtons())
        button->Focused = false;
}
