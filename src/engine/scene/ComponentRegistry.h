#pragma once

#include "engine/scene/ComponentType.h"

#include <typeindex>
#include <vector>

// Every component type that scene data can name. Registering a type is one line,
// `ComponentRegistry::Register<Spawn>("Spawn");`, where Spawn is default-constructible and may
// declare its fields in a static DeclareFields(FieldList<Spawn>&). Registration happens on the
// main thread before scenes load; lookups are then read-only.
class ComponentRegistry
{
public:
    // Registers T under name (replacing an earlier registration of the same name or type).
    template <class T> static const ComponentType& Register(std::string name)
    {
        static_assert(std::is_base_of_v<Component, T>, "a component type must derive from Component");
        ComponentType type;
        type.Name = std::move(name);
        type.Type = typeid(T);
        type.Create = []
        {
            return std::make_unique<T>();
        };
        type.Owner = [](Component& c) -> void*
        {
            return static_cast<T*>(&c);
        };
        if constexpr (FieldDetail::Record<T>)
        {
            FieldList<T> list;
            T::DeclareFields(list);
            type.Fields = std::move(list.Fields);
            type.Operations = std::move(list.Operations);
        }
        return add(std::move(type));
    }
    // The type registered under name, or null.
    static const ComponentType* Find(std::string_view name);
    // The registration of the dynamic type, or null for unregistered types.
    static const ComponentType* Find(const std::type_info& type);
    // Every registered type in order of registration.
    static std::vector<const ComponentType*> All();

private:
    static const ComponentType& add(ComponentType type);
};
