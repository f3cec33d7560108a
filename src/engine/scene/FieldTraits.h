/*
 * Converts single field values between JSON and C++ members, choosing the conversion at compile
 * time from the member's type. FieldList::Add wraps these static functions into the type-erased
 * accessors of a FieldInfo, and vectors call the traits of their element type in turn. Each Read
 * here checks and converts before it assigns, so a refused value throws SceneError and leaves the
 * field as it was. Only types that can hold references have a Remap, and its mere presence is what
 * makes FieldList::Add install one.
 */
#pragma once

#include "engine/core/SceneError.h"
#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldContext.h"
#include "engine/scene/SceneObject.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

// Declared ahead because FieldList.h includes this header and completes the class there; the
// Record concept needs no more than the name.
template <class Owner> class FieldList;

// How one configuration field type is read from scene data, written back and, for references,
// redirected when a subtree is copied. Specialised per supported type; records (structs with a
// static DeclareFields(FieldList<T>&)) and vectors of any supported type work too.
template <class T, class Enable = void> struct FieldTraits;

namespace FieldDetail
{
// The message shows both the JSON type and the value: 1 given for a bool reads "expected true or
// false, found number 1". Callers rely on this never returning and go on without an else.
[[noreturn]] inline void fail(const std::string& expected, const nlohmann::json& value)
{
    throw SceneError("expected " + expected + ", found " + std::string(value.type_name()) + " " +
                     value.dump());
}

// A number beyond the float range (1e39) would become infinite and poison positions and physics.
inline float number(const nlohmann::json& value)
{
    if (!value.is_number())
        fail("a number", value);
    double v = value.get<double>();
    if (!std::isfinite(static_cast<float>(v)))
        fail("a number within the range of a 32-bit float", value);
    return static_cast<float>(v);
}

// An integer of the range of T; larger ones would be cut to their low bits.
template <class T> T integer(const nlohmann::json& value, const std::string& expected)
{
    // A number written with a fraction, even 3.0, is a float to nlohmann::json and is refused here
    // rather than rounded.
    if (!value.is_number_integer())
        fail(expected, value);
    // Unsigned values are compared as uint64_t because 18446744073709551615 read as int64_t would
    // be -1 and pass for an int. For an int, 3000000000 takes the first branch, exceeds 2147483647
    // and fails; -1 for an unsigned 32-bit type takes the second and fails against the minimum 0.
    bool inRange = value.is_number_unsigned()
                       ? value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                       : value.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                             value.get<int64_t>() <= static_cast<int64_t>(std::numeric_limits<T>::max());
    if (!inRange)
        fail(expected + " from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                 std::to_string(std::numeric_limits<T>::max()),
             value);
    return static_cast<T>(value.is_number_unsigned() ? static_cast<int64_t>(value.get<uint64_t>())
                                                     : value.get<int64_t>());
}

// Returns exactly count floats or throws, so callers may index the result without a check of their
// own. A wrong length or a non-number is reported with the whole array, a number out of float
// range with that number alone.
inline std::vector<float> numbers(const nlohmann::json& value, size_t count, const std::string& what)
{
    if (!value.is_array() || value.size() != count)
        fail(what, value);
    std::vector<float> result;
    for (const auto& item : value)
    {
        if (!item.is_number())
            fail(what, value);
        result.push_back(number(item));
    }
    return result;
}

// Gives the text that resolve takes back. An object with a scene or a parent is named by its path;
// one with neither is taken for a template root and written as "template:" plus its name. No
// object becomes JSON null.
inline nlohmann::json referenceText(const SceneObject* object)
{
    if (!object)
        return nullptr;
    return object->GetScene() || object->GetParent() ? nlohmann::json(object->GetPath())
                                                     : nlohmann::json("template:" + object->Name);
}

// Callers deal with null before they come here, since a null value would fail the string check.
// The result needs no null test, because ResolveObject throws when nothing matches.
inline SceneObject* resolve(const nlohmann::json& value, const FieldContext& context)
{
    if (!value.is_string())
        fail("an object reference (a path or \"template:Name\") or null", value);
    return context.ResolveObject(value.get<std::string>());
}

// True for a type whose static DeclareFields accepts a FieldList of that type. It selects the
// record specialisation in FieldList.h and decides whether ComponentRegistry::Register collects
// fields at all.
template <class T>
concept Record = requires(FieldList<T>& list)
{
    T::DeclareFields(list);
};
} // namespace FieldDetail

template <> struct FieldTraits<bool>
{
    static std::string Name() { return "bool"; }
    static void Read(bool& field, const nlohmann::json& value, const FieldContext&)
    {
        if (!value.is_boolean())
            FieldDetail::fail("true or false", value);
        field = value.get<bool>();
    }
    static nlohmann::json Write(const bool& field) { return field; }
};

template <> struct FieldTraits<int>
{
    static std::string Name() { return "int"; }
    static void Read(int& field, const nlohmann::json& value, const FieldContext&)
    {
        field = FieldDetail::integer<int>(value, "an integer");
    }
    static nlohmann::json Write(const int& field) { return field; }
};

// Enumerations are written as their integer value.
template <class E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>>
{
    static std::string Name() { return "enum"; }
    static void Read(E& field, const nlohmann::json& value, const FieldContext&)
    {
        // The bound is the range of the underlying type, not the set of named enumerators: with an
        // unsigned char underneath, 255 is accepted and 256 refused.
        field = static_cast<E>(
            FieldDetail::integer<std::underlying_type_t<E>>(value, "an integer (enumeration value)"));
    }
    static nlohmann::json Write(const E& field) { return static_cast<std::underlying_type_t<E>>(field); }
};

template <> struct FieldTraits<float>
{
    static std::string Name() { return "float"; }
    static void Read(float& field, const nlohmann::json& value, const FieldContext&)
    {
        field = FieldDetail::number(value);
    }
    // JSON numbers are doubles, so the float is widened exactly: 0.1f appears in the text as
    // 0.10000000149011612 and reads back as the same float.
    static nlohmann::json Write(const float& field) { return field; }
};

template <> struct FieldTraits<std::string>
{
    static std::string Name() { return "string"; }
    static void Read(std::string& field, const nlohmann::json& value, const FieldContext&)
    {
        if (!value.is_string())
            FieldDetail::fail("a string", value);
        field = value.get<std::string>();
    }
    static nlohmann::json Write(const std::string& field) { return field; }
};

template <> struct FieldTraits<Vec2>
{
    static std::string Name() { return "Vec2"; }
    static void Read(Vec2& field, const nlohmann::json& value, const FieldContext&)
    {
        auto v = FieldDetail::numbers(value, 2, "an array of 2 numbers");
        field = {v[0], v[1]};
    }
    // The braces build a JSON array, here [x, y]; the other vector and colour types are written
    // the same way.
    static nlohmann::json Write(const Vec2& f) { return {f.x, f.y}; }
};

template <> struct FieldTraits<Vec3>
{
    static std::string Name() { return "Vec3"; }
    static void Read(Vec3& field, const nlohmann::json& value, const FieldContext&)
    {
        auto v = FieldDetail::numbers(value, 3, "an array of 3 numbers");
        field = {v[0], v[1], v[2]};
    }
    static nlohmann::json Write(const Vec3& f) { return {f.x, f.y, f.z}; }
};

template <> struct FieldTraits<Vec3i>
{
    static std::string Name() { return "Vec3i"; }
    static void Read(Vec3i& field, const nlohmann::json& value, const FieldContext&)
    {
        if (!value.is_array() || value.size() != 3)
            FieldDetail::fail("an array of 3 integers", value);
        const std::string what = "an array of 3 integers";
        field = {FieldDetail::integer<int>(value[0], what), FieldDetail::integer<int>(value[1], what),
                 FieldDetail::integer<int>(value[2], what)};
    }
    static nlohmann::json Write(const Vec3i& f) { return {f.x, f.y, f.z}; }
};

// Rotations are written as Euler angles in degrees (Quat::Euler's convention).
template <> struct FieldTraits<Quat>
{
    static std::string Name() { return "rotation"; }
    static void Read(Quat& field, const nlohmann::json& value, const FieldContext&)
    {
        auto v = FieldDetail::numbers(value, 3, "an array of 3 Euler angles in degrees");
        field = Quat::Euler(v[0], v[1], v[2]);
    }
    // The field keeps only the quaternion, so the angles are computed anew from it and not
    // remembered from what was read.
    static nlohmann::json Write(const Quat& f)
    {
        Vec3 e = f.EulerAngles();
        return {e.x, e.y, e.z};
    }
};

// Colours are [r, g, b] or [r, g, b, a].
template <> struct FieldTraits<Color>
{
    static std::string Name() { return "Color"; }
    static void Read(Color& field, const nlohmann::json& value, const FieldContext&)
    {
        // Any length but 4 is checked against 3, so 3 numbers pass with alpha 1, while 2 or 5
        // numbers, or a value that is no array, fail in numbers with the message that names both
        // lengths.
        bool four = value.is_array() && value.size() == 4;
        auto v = FieldDetail::numbers(value, four ? 4 : 3, "an array of 3 or 4 numbers");
        field = {v[0], v[1], v[2], four ? v[3] : 1.0f};
    }
    static nlohmann::json Write(const Color& f) { return {f.r, f.g, f.b, f.a}; }
};

template <> struct FieldTraits<ObjectHandle>
{
    static std::string Name() { return "object"; }
    static void Read(ObjectHandle& field, const nlohmann::json& value, const FieldContext& context)
    {
        field = value.is_null() ? ObjectHandle() : ObjectHandle(FieldDetail::resolve(value, context));
    }
    static nlohmann::json Write(const ObjectHandle& f) { return FieldDetail::referenceText(f.Get()); }
    static void Remap(ObjectHandle& f, const RemapTable& map)
    {
        // A reference to an object outside the copied subtree is not in the map and stays as it
        // is, so the copy shares that target with the original. An empty handle is left alone.
        if (auto it = map.find(f.Get()); f.Get() && it != map.end())
            f = ObjectHandle(static_cast<SceneObject*>(it->second));
    }
};

// A component reference names an object; the field refers to that object's first component of
// the field's type.
template <class T> struct FieldTraits<ComponentHandle<T>>
{
    static std::string Name() { return "component"; }
    static void Read(ComponentHandle<T>& field, const nlohmann::json& value, const FieldContext& context)
    {
        if (value.is_null())
        {
            field = {};
            return;
        }
        SceneObject* object = FieldDetail::resolve(value, context);
        T* component = object->GetComponent<T>();
        // Fails at load instead of leaving an empty handle. The value can be read as a string here
        // because resolve has already refused anything else.
        if (!component)
            throw SceneError("the object '" + value.get<std::string>() +
                             "' has no component of the type this field refers to");
        field = ComponentHandle<T>(component);
    }
    static nlohmann::json Write(const ComponentHandle<T>& f)
    {
        // The text names the object that owns the component, not the component itself; Read finds
        // the component again by its type.
        return f ? FieldDetail::referenceText(f.Get()->Object()) : nlohmann::json(nullptr);
    }
    static void Remap(ComponentHandle<T>& f, const RemapTable& map)
    {
        // The map works with untyped addresses, and a T may lie at another address than its
        // Component base. So the lookup uses the Component pointer, and the copy goes from void
        // back to Component before the cast to T.
        if (auto it = map.find(static_cast<const Component*>(f.Get())); f.Get() && it != map.end())
            f = ComponentHandle<T>(dynamic_cast<T*>(static_cast<Component*>(it->second)));
    }
};

template <class T> struct FieldTraits<std::vector<T>>
{
    static std::string Name() { return "array<" + FieldTraits<T>::Name() + ">"; }
    static void Read(std::vector<T>& field, const nlohmann::json& value, const FieldContext& context)
    {
        if (!value.is_array())
            FieldDetail::fail("an array", value);
        // Elements start from their default constructor, not from the old elements, so keys absent
        // from a record in the array take that record's defaults. The new array replaces the old
        // one whole, whatever its length was.
        std::vector<T> result(value.size());
        for (size_t i = 0; i < value.size(); i++)
        {
            try
            {
                FieldTraits<T>::Read(result[i], value[i], context);
            }
            catch (const SceneError& error)
            {
                throw SceneError("[" + std::to_string(i) + "]: " + error.what());
            }
        }
        field = std::move(result);
    }
    static nlohmann::json Write(const std::vector<T>& field)
    {
        nlohmann::json result = nlohmann::json::array();
        for (const T& item : field)
            result.push_back(FieldTraits<T>::Write(item));
        return result;
    }
    static void Remap(std::vector<T>& field, const RemapTable& map)
    {
        // This Remap exists for vectors of every element type, so FieldList::Add installs it for
        // each vector field. The inner test turns it into a no-op for elements without references,
        // such as floats, where the call would not compile.
        if constexpr (requires(T & item) { FieldTraits<T>::Remap(item, map); })
            for (T& item : field)
                FieldTraits<T>::Remap(item, map);
    }
};
