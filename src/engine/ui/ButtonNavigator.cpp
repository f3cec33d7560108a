/*
 * Rebuilds the list of live buttons on each call and treats FocusIndex as a position in it, so no
 * button pointer is kept between frames. Update turns stick pushes and Tab into index steps, then
 * writes the Focused flags, and handles the click keys last, so a move and a click in one frame
 * act on the newly focused button. With no live button Update returns early and leaves FocusIndex
 * and the remembered stick readings as they were.
 */
#include "engine/ui/ButtonNavigator.h"

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
constexpr float PUSH = 0.5f;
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
    // The second remainder handles negative indices: with 3 buttons, -1 % 3 is -1, adding 3 gives
    // 2, and 2 % 3 is 2. FocusIndex itself stays as it is; Update is what normalises it.
    return buttons[static_cast<size_t>(((FocusIndex % count) + count) % count)];
}

int ButtonNavigator::besideIndex(const std::vector<UIButton*>& buttons, int from, int step)
{
    // Where the buttons stand on the screen: their Position is an offset from their anchor.
    const Vec2 at = buttons[static_cast<size_t>(from)]->Rect().Min;
    // The column's left edge: the nearest one on that side, or, past the last column, the farthest
    // one on the other side.
    std::optional<float> next, wrapped;
    // dx is the distance in the direction of step, so one test serves both sides; edges within
    // half a pixel count as the same column. With left edges 100, 300 and 500, from 300 and step
    // 1, 500 gives dx 200 and becomes next. From 500 there is no next, and wrapped takes 100 (dx
    // -400) over 300 (dx -200).
    for (UIButton* button : buttons)
    {
        const float x = button->Rect().Min.x;
        float dx = (x - at.x) * static_cast<float>(step);
        if (dx > 0.5f && (!next || dx < (*next - at.x) * static_cast<float>(step)))
            next = x;
        if (dx < -0.5f && (!wrapped || dx < (*wrapped - at.x) * static_cast<float>(step)))
            wrapped = x;
    }
    std::optional<float> column = next ? next : wrapped;
    // A menu with a single column has nowhere to go sideways, so the focus stays.
    if (!column)
        return from;
    int best = from;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < buttons.size(); i++)
    {
        const Vec2 min = buttons[i]->Rect().Min;
        if (std::fabs(min.x - *column) > 0.5f)
            continue;
        float distance = std::fabs(min.y - at.y);
        // The strict comparison lets the earlier button win when two are equally near in height.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void ButtonNavigator::Update()
{
    std::vector<UIButton*> buttons = liveButtons();
    if (buttons.empty())
        return;
    const int count = static_cast<int>(buttons.size());
    float vertical = Input::GetAxisRaw("Move Y");
    // A push counts in the frame that crosses the threshold: readings of 0.3, 0.6 and 0.9 step
    // once, at 0.6. The last reading must be stored after both tests.
    bool up = vertical >= PUSH && lastVertical < PUSH;
    bool down = vertical <= -PUSH && lastVertical > -PUSH;
    lastVertical = vertical;
    float horizontal = Input::GetAxisRaw("Move X");
    bool right = horizontal >= PUSH && lastHorizontal < PUSH;
    bool left = horizontal <= -PUSH && lastHorizontal > -PUSH;
    lastHorizontal = horizontal;
    bool shift = Input::GetKey(KeyCode::LEFT_SHIFT) || Input::GetKey(KeyCode::RIGHT_SHIFT);
    if (Input::GetKeyDown(KeyCode::TAB))
        (shift ? up : down) = true;
    // Brought into range before stepping, so an index from scene data cannot overflow.
    FocusIndex = ((FocusIndex % count) + count) % count;
    if (up)
        FocusIndex = (FocusIndex + count - 1) % count;
    if (down)
        FocusIndex = (FocusIndex + 1) % count;
    if (left != right)
        FocusIndex = besideIndex(buttons, FocusIndex, right ? 1 : -1);
    // A stick push up and Tab down in one frame undo each other, so by themselves they make no
    // sound.
    if (up != down || left != right)
        Audio::PlayInterface("menu-move");
    for (int i = 0; i < count; i++)
        buttons[static_cast<size_t>(i)]->Focused = i == FocusIndex;
    // Clicking comes last because the operation may change the scene, and the pointers in buttons
    // are not used after it.
    if (Input::GetAnyKeyDown({KeyCode::RETURN, KeyCode::SPACE, KeyCode::ControllerButton(0, 0),
                              KeyCode::ControllerButton(0, 6), KeyCode::ControllerButton(1, 0),
                              KeyCode::ControllerButton(1, 6)}))
        buttons[static_cast<size_t>(FocusIndex)]->Click();
}

void ButtonNavigator::OnDisable()
{
    // Otherwise a button would stay marked as focused with no navigator updating it.
    for (UIButton* button : liveButtons())
        button->Focused = false;
}
