/*
 * Follows one finger and feeds its motion, not its position, to two axes, so a resting finger
 * feeds 0. The finger is claimed when it lands and kept by id, so it may leave the area while
 * dragging; the rectangle matters just for the landing.
 */
#include "engine/ui/UITouchLook.h"

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiLayout.h"

ScreenRect UITouchLook::Rect() const
{
    const ScreenRect safe = UiLayout::SafeArea();
    // With a safe area at (0, 20) of size 800 by 400, the default From and To give the corners
    // (400, 20) and (800, 420).
    const Vec2 min{safe.Min.x + From.x * safe.Size.x, safe.Min.y + From.y * safe.Size.y};
    const Vec2 max{safe.Min.x + To.x * safe.Size.x, safe.Min.y + To.y * safe.Size.y};
    return {min, max - min};
}

void UITouchLook::OnDisable()
{
    finger.reset();
}

void UITouchLook::TrackFingers(const Scene& scene)
{
    scene.ForEachLive<UITouchLook>([](UITouchLook& look) { look.track(); });
}

void UITouchLook::track()
{
    const Touch* touch = finger ? Input::FindTouch(*finger) : nullptr;
    // Dropping a finger that is no longer listed keeps touch non-null whenever finger is set; the
    // search below sets both together.
    if (finger && !touch)
        finger.reset();
    if (!finger && Input::TouchActive())
    {
        const ScreenRect rect = Rect();
        for (int i = 0; i < Input::TouchCount() && !finger; i++)
        {
            const Touch& candidate = Input::GetTouch(i);
            if (candidate.State == Touch::Phase::Began && !Input::TouchClaimed(candidate.Id) &&
                rect.Contains(candidate.Position))
            {
                finger = candidate.Id;
                touch = &candidate;
                Input::ClaimTouch(candidate.Id);
            }
        }
    }
    if (!finger)
        return;
    // Screen y grows downwards; the axis is positive upwards, as the mouse's.
    if (!AxisX.empty())
        Input::FeedAxis(AxisX, touch->Delta.x * Scale);
    // At the default Scale, a drag of 20 pixels up has Delta.y -20 and feeds 2.
    if (!AxisY.empty())
        Input::FeedAxis(AxisY, -touch->Delta.y * Scale);
    // The end is checked after feeding, so the motion of the frame in which the finger lifts still
    // counts.
    if (touch->State == Touch::Phase::Ended)
        finger.reset();
}

void UITouchLook::DeclareFields(FieldList<UITouchLook>& fields)
{
    fields.Add("From", &UITouchLook::From)
        .Add("To", &UITouchLook::To)
        .Add("Scale", &UITouchLook::Scale)
        .Add("AxisX", &UITouchLook::AxisX)
        .Add("AxisY", &UITouchLook::AxisY);
}
