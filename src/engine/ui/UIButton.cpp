/*
 * Resolves a click from names to a call: target object, registered type, operation, then the
 * component instance on the target. A lookup that fails logs one error and returns false before
 * any sound or call. Rect works out the rectangle anew each time and Contains tests against it, so
 * hits follow the current layout.
 */
#include "engine/ui/UIButton.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiLayout.h"

bool UIButton::Click()
{
    SceneObject* target = Target ? Target.Get() : Object();
    auto fail = [&](const std::string& what)
    {
        Log::Error("Button '" + (Object() ? Object()->GetPath() : std::string()) + "': " + what, Object());
        return false;
    };
    if (!target)
        return fail("its target object is gone");
    // The leading :: is needed because inside this class ComponentType names the string member.
    const ::ComponentType* type = ComponentRegistry::Find(ComponentType);
    if (!type)
        return fail("unknown component type '" + ComponentType + "'");
    const OperationInfo* operation = type->FindOperation(Operation);
    if (!operation)
        return fail(ComponentType + " has no operation '" + Operation + "'");
    for (const auto& component : target->GetAllComponents())
    {
        Component& candidate = *component;
        // The match is on the exact dynamic type, so a component of a class derived from the named
        // one is passed over.
        if (std::type_index(typeid(candidate)) == type->Type)
        {
            Audio::PlayInterface("menu-choose");
            // The loop must end right after this call, as the operation may change the component
            // list being walked.
            operation->Invoke(type->Owner(candidate));
            return true;
        }
    }
    return fail("the object '" + target->GetPath() + "' has no " + ComponentType);
}

bool UIButton::Contains(Vec2 pixel) const
{
    return Rect().Contains(pixel);
}

ScreenRect UIButton::Rect() const
{
    return UiLayout::Place(Anchor, Position, Size * UiLayout::Scale());
}

UIButton* UIButton::FindByName(const Scene& scene, std::string_view name)
{
    // When several live buttons share the name, the first in the scene's order wins.
    for (UIButton* button : scene.FindObjectsOfType<UIButton>())
        if (button->IsLive() && button->Object()->Name == name)
            return button;
    return nullptr;
}

void UIButton::DeclareFields(FieldList<UIButton>& fields)
{
    fields.Add("Label", &UIButton::Label)
        .Add("Anchor", &UIButton::Anchor)
        .Add("Position", &UIButton::Position)
        .Add("Size", &UIButton::Size)
        .Add("Target", &UIButton::Target)
        .Add("Component", &UIButton::ComponentType)
        .Add("Operation", &UIButton::Operation);
}
