/*
 * Turns the pointer into a stick deflection once per frame. TrackPointer runs track on each live
 * joystick; track grabs or releases the stick, stores the deflection through SetValue and feeds
 * the named axes from the stored value, so they receive clamped numbers. KnobPosition maps the
 * same value back to pixels.
 */
#include "engine/ui/UIJoystick.h"

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

void UIJoystick::SetValue(Vec2 deflection)
{
    value = {std::clamp(deflection.x, -1.0f, 1.0f), std::clamp(deflection.y, -1.0f, 1.0f)};
}

Vec2 UIJoystick::KnobPosition() const
{
    return {Position.x + value.x * Radius, Position.y - value.y * Radius};
}

void UIJoystick::OnDisable()
{
    // A deflection set by code, with no grab, survives disabling.
    if (grabbed)
        value = {};
    grabbed = false;
}

void UIJoystick::TrackPointer(const Scene& scene)
{
    scene.ForEachLive<UIJoystick>([](UIJoystick& joystick) { joystick.track(); });
}

void UIJoystick::track()
{
    Vec2 pointer = Input::PointerPosition();
    // Screen y grows downwards; the stick's vertical reading is positive upwards.
    Vec2 offset{pointer.x - Position.x, Position.y - pointer.y};
    // The floor keeps the division below finite when Radius is zero or negative. With Radius 60, a
    // pointer 30 pixels right of centre reads 0.5.
    float radius = Radius > 1e-3f ? Radius : 1e-3f;
    float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // Only the held state is tested, so a pointer pressed outside and dragged into the circle
    // grabs too.
    if (!Input::GetPointer())
    {
        if (grabbed)
            value = {};
        grabbed = false;
    }
    else if (!grabbed && distance <= radius)
        grabbed = true;
    if (!grabbed)
        return;
    // A finger beyond the rim holds the stick at full deflection in its direction.
    Vec2 deflection = distance > radius ? offset * (1.0f / distance) : offset * (1.0f / radius);
    SetValue(deflection);
    if (!AxisX.empty())
        Input::FeedAxis(AxisX, value.x);
    if (!AxisY.empty())
        Input::FeedAxis(AxisY, value.y);
}

void UIJoystick::DeclareFields(FieldList<UIJoystick>& fields)
{
    fields.Add("Position", &UIJoystick::Position)
        .Add("Radius", &UIJoystick::Radius)
        .Add("AxisX", &UIJoystick::AxisX)
        .Add("AxisY", &UIJoystick::AxisY);
}
