#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <string>

// An on-screen joystick of the user interface: a circle in screen pixels whose deflection reads
// as two values in [-1, 1]. While live, the scene view draws it: a base disc of Radius and a
// knob at KnobPosition. A pointer held down inside the circle (a
// finger on a touch screen) grabs the stick and deflects it until lifted; code may also set the
// deflection. While grabbed, it feeds the named axes AxisX and AxisY (when set) like one more
// binding, so that walking code reading "Move X" and "Move Y" follows it. Main thread only.
class Scene;

class UIJoystick : public ComponentOf<UIJoystick>
{
public:
    // The scene lists its live joysticks (Scene::ForEachLive) for the pointer and the interface pass.
    using IndexedAs = UIJoystick;
    // Centre in pixels from the top left of the screen.
    Vec2 Position{100, 380};
    // Radius in pixels.
    float Radius = 60.0f;
    // The named axis the horizontal deflection feeds ("" feeds none).
    std::string AxisX;
    // The named axis the vertical deflection feeds ("" feeds none).
    std::string AxisY;

    // Deflection to the right, -1 to 1.
    float Horizontal() const { return value.x; }
    // Deflection upwards, -1 to 1.
    float Vertical() const { return value.y; }
    // Sets the deflection; each component is clamped to [-1, 1].
    void SetValue(Vec2 deflection);
    // Whether a held pointer has grabbed the stick.
    bool Grabbed() const { return grabbed; }
    // Centre of the knob in pixels: Position moved by the deflection times Radius (screen y grows
    // downwards), so a finger inside the circle holds the knob under it.
    Vec2 KnobPosition() const;

    // A grabbed stick lets go (deflection 0).
    void OnDisable() override;

    // Frame loop only, after the frame's input is applied: every live joystick of the scene
    // follows the pointer and feeds its axes.
    static void TrackPointer(const Scene& scene);

    static void DeclareFields(FieldList<UIJoystick>& fields);

private:
    void track();

    Vec2 value;
    bool grabbed = false;
};
