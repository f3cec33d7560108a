#pragma once

#include "engine/scene/FieldContext.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

// One declared configuration field: its name in scene data, its type's name, and access to the
// member through an untyped owner pointer (a component or a record).
struct FieldInfo
{
    // The field's key in scene data.
    std::string Name;
    // Readable type ("float", "object", "array<record>").
    std::string TypeName;
    // Reads the field from scene data; throws SceneError (without location) on a bad value.
    std::function<void(void* owner, const nlohmann::json& value, const FieldContext& context)> Read;
    // The field's current value as scene data.
    std::function<nlohmann::json(const void* owner)> Write;
    // Redirects references into a copied subtree; empty for fields that hold no reference.
    std::function<void(void* owner, const RemapTable& map)> Remap;
};
