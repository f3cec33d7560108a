/*
 * Ties a stick's deflection to one holder, kept in grabbedBy as a finger id or MOUSE. Each frame
 * track finds where the holder is, lets go if it has gone, looks for a new one, and then turns the
 * holder's offset from the centre into the value it feeds to the axes. A stick without a holder
 * feeds nothing, even if code has set its value.
 */
#include "engine/ui/UIJoystick.h"

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// The mouse pointer's stand-in for a finger id.
constexpr long long MOUSE = LLONG_MIN;
} // namespace

void UIJoystick::SetValue(Vec2 deflection)
{
    value = {std::clamp(deflection.x, -1.0f, 1.0f), std::clamp(deflection.y, -1.0f, 1.0f)};
}

bool UIJoystick::Shown() const
{
    return !TouchOnly || Input::TouchActive();
}

Vec2 UIJoystick::Centre() const
{
    return UiLayout::Point(Anchor, Position);
}

float UIJoystick::ScreenRadius() const
{
    return Radius * UiLayout::Scale();
}

Vec2 UIJoystick::KnobPosition() const
{
    const Vec2 centre = Centre();
    return {centre.x + value.x * ScreenRadius(), centre.y - value.y * ScreenRadius()};
}

void UIJoystick::OnDisable()
{
    release();
}

void UIJoystick::release()
{
    // Just a grabbed stick is zeroed, so a deflection set by code on a free stick survives
    // OnDisable.
    if (grabbedBy)
        value = {};
    grabbedBy.reset();
}

void UIJoystick::TrackPointer(const Scene& scene)
{
    scene.ForEachLive<UIJoystick>([](UIJoystick& joystick) { joystick.track(); });
}

void UIJoystick::track()
{
    const Vec2 centre = Centre();
    // The floor keeps the division by radius below valid when the radius comes out as 0.
    const float radius = std::max(ScreenRadius(), 1e-3f);
    auto inside = [&](Vec2 p)
    {
        const Vec2 d = p - centre;
        return d.x * d.x + d.y * d.y <= radius * radius;
    };
    // Where the grabbing finger or pointer is now; none once it has let go.
    std::optional<Vec2> holder;
    // An empty grabbedBy compares unequal to MOUSE, so a free stick falls through both branches
    // and holder stays empty.
    if (grabbedBy == MOUSE)
    {
        if (Input::GetPointer())
            holder = Input::PointerPosition();
    }
    else if (grabbedBy)
    {
        const Touch* touch = Input::FindTouch(*grabbedBy);
        if (touch && touch->State != Touch::Phase::Ended)
            holder = touch->Position;
    }
    // Letting go comes before the search, so another finger can grab the stick in the same frame.
    // From here on a set grabbedBy implies a set holder, which the dereference below relies on.
    if (grabbedBy && !holder)
        release();
    // Shown limits new grabs; a stick already held keeps following its holder.
    if (!grabbedBy && Shown())
    {
        for (int i = 0; i < Input::TouchCount() && !grabbedBy; i++)
        {
            const Touch& touch = Input::GetTouch(i);
            // Requiring Began means a finger that slides in from outside does not grab the stick.
            if (touch.State == Touch::Phase::Began && !Input::TouchClaimed(touch.Id) &&
                inside(touch.Position))
            {
                grabbedBy = touch.Id;
                holder = touch.Position;
                Input::ClaimTouch(touch.Id);
            }
        }
        // Fingers are tried first. The pointer has no test for a fresh press, so dragging it into
        // the circle while held grabs the stick too.
        if (!grabbedBy && !TouchOnly && Input::GetPointer() && inside(Input::PointerPosition()))
        {
            grabbedBy = MOUSE;
            holder = Input::PointerPosition();
        }
    }
    if (!grabbedBy)
        return;
    // Screen y grows downwards; the stick's vertical reading is positive upwards.
    const Vec2 offset{holder->x - centre.x, centre.y - holder->y};
    // With radius 60, an offset of (30, 0) reads (0.5, 0), while (120, 160) has distance 200 and
    // reads (0.6, 0.8), a vector of length 1.
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // A finger beyond the rim holds the stick at full deflection in its direction.
    SetValue(distance > radius ? offset * (1.0f / distance) : offset * (1.0f / radius));
    if (!AxisX.empty())
        Input::FeedAxis(AxisX, value.x);
    if (!AxisY.empty())
        Input::FeedAxis(AxisY, value.y);
}

void UIJoystick::DeclareFields(FieldList<UIJoystick>& fields)
{
    fields.Add("Anchor", &UIJoystick::Anchor)
        .Add("Position", &UIJoystick::Position)
        .Add("Radius", &UIJoystick::Radius)
        .Add("AxisX", &UIJoystick::AxisX)
        .Add("AxisY", &UIJoystick::AxisY)
        .Add("TouchOnly", &UIJoystick::TouchOnly);
}
