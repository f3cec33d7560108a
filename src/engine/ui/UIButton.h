#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"

#include <string>

class Scene;

// A button of the user interface: a labelled screen rectangle (pixels from the top left) whose
// click calls a named operation of a component, as scene data sets it: the first component of
// type ComponentType on Target (the button's own object when unset), operation Operation. The
// renderer draws it; pointer clicks inside the rectangle and input scripts (by the button
// object's name) click it.
class UIButton : public ComponentOf<UIButton>
{
public:
    // The scene lists its live buttons (Scene::ForEachLive), for the interface pass and clicks.
    using IndexedAs = UIButton;
    // The text on the button.
    std::string Label;
    // Top left corner in pixels from the top left of the screen.
    Vec2 Position;
    // Width and height in pixels.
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
    // The live button on an object of that name in the scene, or null.
    static UIButton* FindByName(const Scene& scene, std::string_view name);

    static void DeclareFields(FieldList<UIButton>& fields);
};
