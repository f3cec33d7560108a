/*
 * Keeps the program's table of component types and uses each type's field list to move values
 * between components and JSON. Types enter through add and are looked up by name or C++ type with
 * a linear scan. The field methods first turn the component into the pointer that the field
 * functions expect, through Owner, and then work on that.
 */
#include "engine/scene/ComponentRegistry.h"

#include <deque>
#include <unordered_map>

namespace
{
// A deque keeps references to registered types valid while more are added.
std::deque<ComponentType>& types()
{
    // Built on the first call, so a type can be registered during static initialisation whatever
    // order the source files are initialised in.
    static std::deque<ComponentType> list;
    return list;
}
} // namespace

const FieldInfo* ComponentType::FindField(std::string_view name) const
{
    for (const FieldInfo& field : Fields)
        if (field.Name == name)
            return &field;
    return nullptr;
}

const OperationInfo* ComponentType::FindOperation(std::string_view name) const
{
    for (const OperationInfo& operation : Operations)
        if (operation.Name == name)
            return &operation;
    return nullptr;
}

void ComponentType::ReadFields(Component& component, const nlohmann::json& value, const FieldContext& context,
                               std::initializer_list<std::string_view> keysToSkip) const
{
    if (!value.is_object())
        FieldDetail::fail("an object", value);
    void* owner = Owner(component);
    // The loop follows the keys in the data, not the type's fields: a field without a key keeps
    // its value. Fields are set one by one, so those read before a failing key stay changed.
    for (auto it = value.begin(); it != value.end(); ++it)
    {
        // Tested before the lookup, so a skipped key need not name a field.
        if (std::find(keysToSkip.begin(), keysToSkip.end(), it.key()) != keysToSkip.end())
            continue;
        const FieldInfo* field = FindField(it.key());
        if (!field)
            throw SceneError("field '" + it.key() + "': " + Name + " has no such field");
        try
        {
            field->Read(owner, it.value(), context);
        }
        catch (const SceneError& error)
        {
            // Adds the key to the message, since the inner error need not say which field it came
            // from.
            throw SceneError("field '" + it.key() + "': " + error.what());
        }
    }
}

nlohmann::json ComponentType::WriteFields(const Component& component) const
{
    nlohmann::json result = nlohmann::json::object();
    // Owner takes a mutable component, hence the cast; the result is held as const, as writing out
    // only reads.
    const void* owner = Owner(const_cast<Component&>(component));
    for (const FieldInfo& field : Fields)
        result[field.Name] = field.Write(owner);
    return result;
}

void ComponentType::RemapReferences(Component& component, const RemapTable& map) const
{
    void* owner = Owner(component);
    // Fields without a Remap function are left as they are.
    for (const FieldInfo& field : Fields)
        if (field.Remap)
            field.Remap(owner, map);
}

const ComponentType& ComponentRegistry::add(ComponentType type)
{
    for (ComponentType& existing : types())
        if (existing.Name == type.Name || existing.Type == type.Type)
        {
            // Assigned in place, so pointers handed out earlier stay valid and show the new
            // description. A match on either the name or the C++ type is enough to replace an
            // entry.
            existing = std::move(type);
            return existing;
        }
    types().push_back(std::move(type));
    return types().back();
}

const ComponentType* ComponentRegistry::Find(std::string_view name)
{
    for (const ComponentType& type : types())
        if (type.Name == name)
            return &type;
    return nullptr;
}

const ComponentType* ComponentRegistry::Find(const std::type_info& type)
{
    for (const ComponentType& t : types())
        if (t.Type == std::type_index(type))
            return &t;
    return nullptr;
}

std::vector<const ComponentType*> ComponentRegistry::All()
{
    // Pointers follow registration order; a replaced type keeps its old place.
    std::vector<const ComponentType*> result;
    for (const ComponentType& type : types())
        result.push_back(&type);
    return result;
}
