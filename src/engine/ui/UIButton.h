#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ScreenRect.h"

#include <string>

class Scene;

// A button of the user interface: a labelled rectangle placed by an anchor (UiLayout) whose
// click calls a named operation of a component, as scene data sets it: the first component of
// type ComponentType on Target (the button's own object when unset), operation Operation. The
// renderer draws it; pointer clicks and taps inside the rectangle and input scripts (by the
// button object's name) click it.
class UIButton : public ComponentOf<UIButton>
{
public:
    // The scene lists its live buttons (Scene::ForEachLive), for the interface pass and clicks.
    using IndexedAs = UIButton;
    // The text on the button.
    std::string Label;
    // Where it is anchored: fractions of the safe area, (0, 0) top left (UiLayout).
    Vec2 Anchor;
    // Offset in interface units from the anchor (with the default anchor: the top-left corner).
    Vec2 Position;
    // Width and height in interface units.
    Vec2 Size{160, 40};
    // The object whose component is called; the button's own object when unset.
    ObjectHandle Target;
    // Registered type name of the component to call (scene data: "Component").
    std::string ComponentType;
    // Name of the declared operation to call.
    std::string Operation;
    // Whether keyboard or gamepad focus is on this button (a ButtonNavigator sets it); the
    // renderer marks the focused button.
    bool Focused = false;

    // Calls the operation. Logs an error naming the button when the target, component or
    // operation does not exist; returns whether the operation ran.
    bool Click();
    // Whether a screen position lies inside the rectangle.
    bool Contains(Vec2 pixel) const;
    // Where the button is on the screen now, in pixels.
    ScreenRect Rect() const;
    // The live button on an object of that name in the scene, or null.
    static UIButton* FindByName(const Scene& scene, std::string_view name);

    static void DeclareFields(FieldList<UIButton>& fields);
};
