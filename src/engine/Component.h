#pragma once

#include <memory>

class SceneObject;

// Base of every behaviour and data holder that lives on a scene object. A component belongs to
// exactly one object once added; copies (templates being instantiated) start without one.
class Component
{
public:
    virtual ~Component() = default;

    // The scene object carrying this component; null before it is added to one.
    SceneObject* Object() const { return object; }
    // A new component with the same configuration, not yet on any object.
    virtual std::unique_ptr<Component> Clone() const = 0;

protected:
    Component() = default;
    Component(const Component&) : object(nullptr) {}
    Component& operator=(const Component&) { return *this; }

private:
    friend class SceneObject;
    SceneObject* object = nullptr;
};

// Supplies Clone() through Derived's copy constructor: `class Spinner : public ComponentOf<Spinner>`.
template <class Derived, class Base = Component> class ComponentOf : public Base
{
public:
    std::unique_ptr<Component> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};
