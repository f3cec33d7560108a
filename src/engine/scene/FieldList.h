#pragma once

#include "engine/scene/FieldInfo.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/OperationInfo.h"

#include <functional>
#include <string>
#include <vector>

// The declaration of a type's configuration fields and operations, written once per type in
// its static DeclareFields(FieldList<T>& fields):
//     fields.Add("fSpeed", &AccelerateTowards::fSpeed).Add("transTowards", &AccelerateTowards::transTowards);
template <class Owner> class FieldList
{
public:
    // Declares a field stored in member (of Owner or one of its bases), named name in scene data.
    template <class V, class Base>
    requires std::is_base_of_v<Base, Owner> FieldList& Add(std::string name, V Base::*member)
    {
        FieldInfo info;
        info.Name = std::move(name);
        info.TypeName = FieldTraits<V>::Name();
        info.Read = [member](void* owner, const nlohmann::json& value, const FieldContext& context)
        {
            FieldTraits<V>::Read(static_cast<Owner*>(owner)->*member, value, context);
        };
        info.Write = [member](const void* owner)
        {
            return FieldTraits<V>::Write(static_cast<const Owner*>(owner)->*member);
        };
        if constexpr (requires(V & v, const RemapTable& map) { FieldTraits<V>::Remap(v, map); })
            info.Remap = [member](void* owner, const RemapTable& map)
            {
                FieldTraits<V>::Remap(static_cast<Owner*>(owner)->*member, map);
            };
        Fields.push_back(std::move(info));
        return *this;
    }
    // Declares a field whose read values must satisfy valid; others are refused with a SceneError
    // saying the requirement ("must be at least 0") and the value found.
    template <class V, class Base>
    requires std::is_base_of_v<Base, Owner> FieldList& Add(std::string name, V Base::*member,
                                                           bool (*valid)(const V&), const char* requirement)
    {
        Add(std::move(name), member);
        Fields.back().Read = [member, valid, requirement](void* owner, const nlohmann::json& value,
                                                          const FieldContext& context)
        {
            V read = static_cast<Owner*>(owner)->*member;
            FieldTraits<V>::Read(read, value, context);
            if (!valid(read))
                throw SceneError(std::string(requirement) + ", found " + value.dump());
            static_cast<Owner*>(owner)->*member = std::move(read);
        };
        return *this;
    }
    // Declares an operation that scene data can invoke by name.
    FieldList& Operation(std::string name, void (Owner::*function)())
    {
        Operations.push_back({std::move(name), [function](void* owner)
                              {
                                  (static_cast<Owner*>(owner)->*function)();
                              }});
        return *this;
    }
    // The field of that name, or null.
    const FieldInfo* Find(std::string_view name) const
    {
        for (const FieldInfo& field : Fields)
            if (field.Name == name)
                return &field;
        return nullptr;
    }

    std::vector<FieldInfo> Fields;
    std::vector<OperationInfo> Operations;
};

// Requirements for checked fields.
namespace FieldRule
{
inline bool NonNegative(const float& v)
{
    return v >= 0.0f;
}
inline bool NonNegativeVec3(const Vec3& v)
{
    return v.x >= 0.0f && v.y >= 0.0f && v.z >= 0.0f;
}
constexpr const char* NON_NEGATIVE = "must be at least 0";
} // namespace FieldRule

namespace FieldDetail
{
// Reads an object of scene data into a record or component through its field list: unknown keys
// are errors, absent keys keep the constructor's values. keysToSkip are handled by the caller.
template <class Owner>
void readFields(const FieldList<Owner>& list, void* owner, const nlohmann::json& value,
                const FieldContext& context, std::initializer_list<std::string_view> keysToSkip = {})
{
    if (!value.is_object())
        fail("an object", value);
    for (auto it = value.begin(); it != value.end(); ++it)
    {
        if (std::find(keysToSkip.begin(), keysToSkip.end(), it.key()) != keysToSkip.end())
            continue;
        const FieldInfo* field = list.Find(it.key());
        if (!field)
            throw SceneError("field '" + it.key() + "': no such field");
        try
        {
            field->Read(owner, it.value(), context);
        }
        catch (const SceneError& error)
        {
            throw SceneError("field '" + it.key() + "': " + error.what());
        }
    }
}
} // namespace FieldDetail

// Records: plain structs that declare their fields, written as JSON objects.
template <FieldDetail::Record T> struct FieldTraits<T, void>
{
    static const FieldList<T>& List()
    {
        static const FieldList<T> list = []
        {
            FieldList<T> l;
            T::DeclareFields(l);
            return l;
        }();
        return list;
    }
    static std::string Name() { return "record"; }
    static void Read(T& field, const nlohmann::json& value, const FieldContext& context)
    {
        T result = field;
        FieldDetail::readFields(List(), &result, value, context);
        field = std::move(result);
    }
    static nlohmann::json Write(const T& field)
    {
        nlohmann::json result = nlohmann::json::object();
        for (const FieldInfo& info : List().Fields)
            result[info.Name] = info.Write(&field);
        return result;
    }
    static void Remap(T& field, const RemapTable& map)
    {
        for (const FieldInfo& info : List().Fields)
            if (info.Remap)
                info.Remap(&field, map);
    }
};
