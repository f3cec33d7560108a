/*
 * Keeps the process-wide table that turns a type name from scene data, or a C++ type, into the
 * means to create a component and to read, write and remap its fields. Entries sit in one static
 * list with a hash index by C++ type beside it, and add keeps the two in step. Field access goes
 * through type-erased functions that take the pointer made by Owner.
 */
#include "engine/scene/ComponentRegistry.h"

#include <deque>
#include <unordered_map>

namespace
{
// A deque keeps references to registered types valid while more are added.
std::deque<ComponentType>& types()
{
    static std::deque<ComponentType> list;
    return list;
}

// The registered types by their C++ type: every copied component looks its type up, and a walk
// over the list compares type names one by one.
std::unordered_map<std::type_index, const ComponentType*>& byType()
{
    static std::unordered_map<std::type_index, const ComponentType*> index;
    return index;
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

// Keys are read in nlohmann::json's sorted key order, not in declaration order. A throw leaves the
// fields read before it already changed.
void ComponentType::ReadFields(Component& component, const nlohmann::json& value, const FieldContext& context,
                               std::initializer_list<std::string_view> keysToSkip) const
{
    if (!value.is_object())
        FieldDetail::fail("an object", value);
    // The accessors cast this void pointer straight back to the registered class, so it must come
    // from Owner: the Component base may lie at another address.
    void* owner = Owner(component);
    for (auto it = value.begin(); it != value.end(); ++it)
    {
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
            // Each level adds its own prefix, so a bad third element reads "field 'points': [2]:
            // expected a number, ...".
            throw SceneError("field '" + it.key() + "': " + error.what());
        }
    }
}

nlohmann::json ComponentType::WriteFields(const Component& component) const
{
    nlohmann::json result = nlohmann::json::object();
    const void* owner = Owner(const_cast<Component&>(component));
    for (const FieldInfo& field : Fields)
        result[field.Name] = field.Write(owner);
    return result;
}

void ComponentType::RemapReferences(Component& component, const RemapTable& map) const
{
    void* owner = Owner(component);
    // Fields without references have an empty Remap, and calling an empty std::function throws.
    for (const FieldInfo& field : Fields)
        if (field.Remap)
            field.Remap(owner, map);
}

const ComponentType& ComponentRegistry::add(ComponentType type)
{
    for (ComponentType& existing : types())
        if (existing.Name == type.Name || existing.Type == type.Type)
        {
            // The old key must go while existing still holds it; after the move it would be lost
            // and stay mapped to an entry for another class. Assigning in place keeps earlier
            // pointers to the entry valid.
            byType().erase(existing.Type);
            existing = std::move(type);
            byType()[existing.Type] = &existing;
            return existing;
        }
    types().push_back(std::move(type));
    byType()[types().back().Type] = &types().back();
    return types().back();
}

const ComponentType* ComponentRegistry::Find(std::string_view name)
{
    for (const ComponentType& type : types())
        if (type.Name == name)
            return &type;
    return nullptr;
}

// Matches the exact class: one derived from a registered class yields null unless it is registered
// too.
const ComponentType* ComponentRegistry::Find(const std::type_info& type)
{
    auto found = byType().find(std::type_index(type));
    return found == byType().end() ? nullptr : found->second;
}

std::vector<const ComponentType*> ComponentRegistry::All()
{
    std::vector<const ComponentType*> result;
    for (const ComponentType& type : types())
        result.push_back(&type);
    return result;
}
