#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"
#include "engine/ui/ScreenRect.h"

#include <optional>
#include <string>

class Scene;

// Looking by dragging: a finger that lands inside Area (and on no other control) turns the view
// as the mouse does, its motion in pixels times Scale feeding AxisX (right positive) and AxisY (up
// positive) for as long as it stays down. Nothing is drawn. Works only while the player uses the
// touch screen (Input::TouchActive). Main thread only.
class UITouchLook : public ComponentOf<UITouchLook>
{
public:
    // The scene lists its live look areas (Scene::ForEachLive) for the fingers.
    using IndexedAs = UITouchLook;
    // The area as fractions of the safe area: left, top, right, bottom (the right half by default).
    Vec2 From{0.5f, 0.0f};
    Vec2 To{1.0f, 1.0f};
    // Axis reading per pixel of motion (the mouse's scale in the input settings).
    float Scale = 0.1f;
    // The named axes fed ("" feeds none).
    std::string AxisX = "Look X";
    std::string AxisY = "Look Y";

    // Whether a finger drags the view now.
    bool Dragging() const { return finger.has_value(); }
    // The area on the screen now, in pixels.
    ScreenRect Rect() const;
    // Lets go of its finger.
    void OnDisable() override;

    // Frame loop only, after the on-screen buttons and sticks took their fingers (TouchControls::Track).
    static void TrackFingers(const Scene& scene);

    static void DeclareFields(FieldList<UITouchLook>& fields);

private:
    void track();

    std::optional<long long> finger;
};
