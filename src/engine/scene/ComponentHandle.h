#pragma once

#include "engine/scene/Component.h"

#include <memory>

// A weak reference to a component that reads as none once the component is removed or its
// object destroyed. T may be Component itself. Main thread only.
template <class T> class ComponentHandle
{
public:
    ComponentHandle() = default;
    // Refers to component (null gives the empty handle).
    ComponentHandle(T* component)
        : target(component),
          token(component ? static_cast<const Component*>(component)->lifeToken : std::shared_ptr<char>())
    {
    }

    // The component, or null when it is gone or was never set.
    T* Get() const
    {
        if (token.expired())
            return nullptr;
        return static_cast<const Component*>(target)->destroyed ? nullptr : target;
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    // Same referenced component (both empty counts as equal).
    bool operator==(const ComponentHandle& other) const { return Get() == other.Get(); }

private:
    T* target = nullptr;
    std::weak_ptr<char> token;
};
