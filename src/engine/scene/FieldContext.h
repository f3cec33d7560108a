#pragma once

#include <string>
#include <unordered_map>

class SceneObject;

// Maps originals to copies while a subtree is cloned (objects and components alike).
using RemapTable = std::unordered_map<const void*, void*>;

// What field readers need from the loader: turning a reference text into an object. Object
// references are '/'-separated paths of names from a scene root ("Player/Camera") or
// "template:Name" for a template loaded from a template file. Throws SceneError (message without
// the location, which the loader adds) when nothing matches.
class FieldContext
{
public:
    virtual ~FieldContext() = default;
    // The object the reference names; never null (throws instead).
    virtual SceneObject* ResolveObject(const std::string& reference) const = 0;
};
