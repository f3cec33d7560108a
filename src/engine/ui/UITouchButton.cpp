/*
 * Binds one finger id to a button and feeds the key and axis anew in each frame the finger is
 * held. The order in track matters: an ended finger is freed first, then a new one may be taken,
 * then the feeding follows, so one finger can take over in the frame another lifts.
 */
#include "engine/ui/UITouchButton.h"

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiLayout.h"

bool UITouchButton::Shown() const
{
    return Input::TouchActive();
}

ScreenRect UITouchButton::Rect() const
{
    return UiLayout::Place(Anchor, Position, Size * UiLayout::Scale());
}

void UITouchButton::OnDisable()
{
    // A finger still resting on the button does not press it again after re-enabling, since track
    // accepts touches in their Began phase.
    finger.reset();
}

void UITouchButton::TrackFingers(const Scene& scene)
{
    scene.ForEachLive<UITouchButton>([](UITouchButton& button) { button.track(); });
}

void UITouchButton::track()
{
    // The finger lifted in the previous frame: this is the frame the key reads as released.
    if (finger)
    {
        const Touch* touch = Input::FindTouch(*finger);
        if (!touch || touch->State == Touch::Phase::Ended)
            finger.reset();
    }
    if (!finger && Shown())
    {
        const ScreenRect rect = Rect();
        for (int i = 0; i < Input::TouchCount() && !finger; i++)
        {
            const Touch& touch = Input::GetTouch(i);
            if (touch.State == Touch::Phase::Began && !Input::TouchClaimed(touch.Id) &&
                rect.Contains(touch.Position))
            {
                finger = touch.Id;
                Input::ClaimTouch(touch.Id);
            }
        }
    }
    if (!finger)
        return;
    // A finger taken in this frame is not checked for Ended until the next, so even the shortest
    // tap reaches this point once.
    if (Key != 0)
        Input::FeedKey(Key);
    if (!Axis.empty())
        Input::FeedAxis(Axis, 1.0f);
}

void UITouchButton::DeclareFields(FieldList<UITouchButton>& fields)
{
    fields.Add("Label", &UITouchButton::Label)
        .Add("Anchor", &UITouchButton::Anchor)
        .Add("Position", &UITouchButton::Position)
        .Add("Size", &UITouchButton::Size)
        .Add("Key", &UITouchButton::Key)
        .Add("Axis", &UITouchButton::Axis);
}
