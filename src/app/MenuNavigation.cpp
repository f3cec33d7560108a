#include "app/MenuNavigation.h"

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/ui/UIButton.h"

#include <initializer_list>

namespace
{
// The stick counts as one step per push: it must come back below this before the next one.
constexpr float PUSH = 0.5f;

// A push of the axis past PUSH this frame, or one of the keys.
int pushed(float value, float& last, int negativeKey, int positiveKey)
{
    int step = 0;
    if ((value >= PUSH && last < PUSH) || Input::GetKeyDown(positiveKey))
        step = 1;
    else if ((value <= -PUSH && last > -PUSH) || Input::GetKeyDown(negativeKey))
        step = -1;
    last = value;
    return step;
}
} // namespace

MenuNavigation::Action MenuNavigation::Step(std::span<UIButton* const> buttons)
{
    if (buttons.empty())
        return Action::None;
    const int count = static_cast<int>(buttons.size());
    // Arrow keys count once: through the key or through "Move Y" when it is bound to them.
    const int vertical = pushed(Input::GetAxisRaw("Move Y"), lastVertical, KeyCode::DOWN, KeyCode::UP);
    const int horizontal = pushed(Input::GetAxisRaw("Move X"), lastHorizontal, KeyCode::LEFT, KeyCode::RIGHT);
    focus = ((focus % count) + count) % count;
    if (vertical != 0)
    {
        focus = (focus - vertical + count) % count;
        Audio::PlayInterface("menu-move");
    }
    for (int i = 0; i < count; i++)
        buttons[static_cast<size_t>(i)]->Focused = i == focus;
    if (Input::GetAnyKeyDown({KeyCode::RETURN, KeyCode::SPACE, KeyCode::ControllerButton(0, 0),
                              KeyCode::ControllerButton(1, 0)}))
        return Action::Choose;
    if (Input::GetAnyKeyDown({KeyCode::ControllerButton(0, 1), KeyCode::ControllerButton(1, 1)}))
        return Action::Back;
    if (horizontal != 0)
        return horizontal < 0 ? Action::Left : Action::Right;
    return Action::None;
}
