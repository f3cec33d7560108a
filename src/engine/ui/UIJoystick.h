#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <algorithm>

// An on-screen joystick of the user interface: a circle in screen pixels whose deflection reads
// as two values in [-1, 1]. The renderer draws it; touch input (or code) sets the deflection.
class UIJoystick : public ComponentOf<UIJoystick>
{
public:
    // Centre in pixels from the top left of the screen.
    Vec2 Position{100, 380};
    // Radius in pixels.
    float Radius = 60.0f;

    // Deflection to the right, -1 to 1.
    float Horizontal() const { return value.x; }
    // Deflection upwards, -1 to 1.
    float Vertical() const { return value.y; }
    // Sets the deflection; each component is clamped to [-1, 1].
    void SetValue(Vec2 deflection)
    {
        value = {std::clamp(deflection.x, -1.0f, 1.0f), std::clamp(deflection.y, -1.0f, 1.0f)};
    }

    static void DeclareFields(FieldList<UIJoystick>& fields)
    {
        fields.Add("Position", &UIJoystick::Position).Add("Radius", &UIJoystick::Radius);
    }

private:
    Vec2 value;
};
