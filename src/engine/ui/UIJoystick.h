#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <optional>
#include <string>

class Scene;

// An on-screen joystick of the user interface: a circle placed by an anchor (UiLayout) whose
// deflection reads as two values in [-1, 1]. While shown, the scene view draws it: a base disc of
// Radius and a knob at KnobPosition. A finger that lands inside the circle grabs the stick and
// deflects it until lifted (each stick follows its own finger, so several work at once); a stick
// that is not TouchOnly also follows the mouse pointer held down inside it. Code may also set
// the deflection. While grabbed, it feeds the named axes AxisX and AxisY (when set) like one more
// binding, so that walking code reading "Move X" and "Move Y" follows it. Main thread only.
class UIJoystick : public ComponentOf<UIJoystick>
{
public:
    // The scene lists its live joysticks (Scene::ForEachLive) for the pointer and the interface pass.
    using IndexedAs = UIJoystick;
    // Where it is anchored: fractions of the safe area, (0, 0) top left (UiLayout).
    Vec2 Anchor;
    // Centre in interface units from the anchor point.
    Vec2 Position{100, 380};
    // Radius in interface units.
    float Radius = 60.0f;
    // The named axis the horizontal deflection feeds ("" feeds none).
    std::string AxisX;
    // The named axis the vertical deflection feeds ("" feeds none).
    std::string AxisY;
    // Shown and working only while the player uses the touch screen (Input::TouchActive), and
    // then for fingers only.
    bool TouchOnly = false;

    // Deflection to the right, -1 to 1.
    float Horizontal() const { return value.x; }
    // Deflection upwards, -1 to 1.
    float Vertical() const { return value.y; }
    // Sets the deflection; each component is clamped to [-1, 1].
    void SetValue(Vec2 deflection);
    // Whether a finger or the held pointer has grabbed the stick.
    bool Grabbed() const { return grabbedBy.has_value(); }
    // Whether the stick is drawn and takes fingers now.
    bool Shown() const;
    // Centre on the screen in pixels.
    Vec2 Centre() const;
    // Radius on the screen in pixels.
    float ScreenRadius() const;
    // Centre of the knob in pixels: the centre moved by the deflection times the radius (screen y
    // grows downwards), so a finger inside the circle holds the knob under it.
    Vec2 KnobPosition() const;

    // A grabbed stick lets go (deflection 0).
    void OnDisable() override;

    // Frame loop only, after the frame's input is applied: every live joystick of the scene
    // follows its finger or the pointer and feeds its axes (TouchControls::Track calls it).
    static void TrackPointer(const Scene& scene);

    static void DeclareFields(FieldList<UIJoystick>& fields);

private:
    void track();
    void release();

    Vec2 value;
    // The finger's id, or MOUSE for the pointer.
    std::optional<long long> grabbedBy;
};
