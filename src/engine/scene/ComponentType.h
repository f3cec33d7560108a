#pragma once

#include "engine/scene/FieldList.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

// A registered component type: its name in scene data, how to create one, and its declared
// fields and operations, reached through an untyped pointer to the component.
class ComponentType
{
public:
    // The type's name in scene data.
    std::string Name;
    // The C++ type.
    std::type_index Type = typeid(void);
    // A new component with its constructor's defaults.
    std::function<std::unique_ptr<Component>()> Create;
    // The component as the pointer its field accessors expect.
    std::function<void*(Component&)> Owner;
    // Declared configuration fields, in declaration order.
    std::vector<FieldInfo> Fields;
    // Declared operations.
    std::vector<OperationInfo> Operations;

    // The field of that name, or null.
    const FieldInfo* FindField(std::string_view name) const;
    // The operation of that name, or null.
    const OperationInfo* FindOperation(std::string_view name) const;
    // Reads every key of value into component (except keysToSkip); absent keys keep their values.
    // Throws SceneError naming the field on an unknown key or a bad value.
    void ReadFields(Component& component, const nlohmann::json& value, const FieldContext& context,
                    std::initializer_list<std::string_view> keysToSkip = {}) const;
    // Every declared field with its current value.
    nlohmann::json WriteFields(const Component& component) const;
    // Redirects the component's references into a copied subtree.
    void RemapReferences(Component& component, const RemapTable& map) const;
};
