/*
 * Keeps a tree of objects in which a parent shares ownership of its children and each child points
 * back with a plain pointer. Only local position, rotation and scale are stored; world values are
 * worked out on demand by recursing up to the root, so moving a parent moves its whole subtree
 * without any update. Code that changes the tree must keep the child list and the back pointer in
 * step.
 */
#include "engine/SceneObject.h"

#include <algorithm>
#include <cassert>

std::shared_ptr<SceneObject> SceneObject::Create(std::string name)
{
    return std::shared_ptr<SceneObject>(new SceneObject(std::move(name)));
}

SceneObject::SceneObject(std::string name) : Name(std::move(name)) {}

// A child that is still held elsewhere outlives its parent and becomes a root; clearing the
// pointer keeps it from dangling.
SceneObject::~SceneObject()
{
    for (auto& child : children)
        child->parent = nullptr;
}

bool SceneObject::ActiveInHierarchy() const
{
    for (const SceneObject* o = this; o; o = o->parent)
        if (!o->active)
            return false;
    return true;
}

std::shared_ptr<SceneObject> SceneObject::SetParent(SceneObject* newParent, bool keepWorldTransform)
{
    // Refuses a parent that is this object or lies below it, since that would close a loop and the
    // walks up the tree would never end.
    for (SceneObject* p = newParent; p; p = p->parent)
        if (p == this)
            return nullptr;
    // Keeps the object alive once the old parent's list lets go of it. With a null new parent the
    // returned pointer may be the only owner left.
    std::shared_ptr<SceneObject> self = shared_from_this();
    // World values are read before the parent changes, because they are computed through it.
    Vec3 worldPosition = WorldPosition();
    Quat worldRotation = WorldRotation();
    Vec3 worldScale = WorldScale();
    if (parent)
    {
        auto& siblings = parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), self));
    }
    parent = newParent;
    if (parent)
        parent->children.push_back(self);
    if (keepWorldTransform)
    {
        SetWorldPosition(worldPosition);
        SetWorldRotation(worldRotation);
        Vec3 parentScale = parent ? parent->WorldScale() : Vec3{1, 1, 1};
        auto safeDivide = [](float a, float b) { return b != 0.0f ? a / b : a; };
        // A world scale of 2 under a parent scale of 4 gives a local 0.5; where the parent's scale
        // is 0, the world value is stored as it is.
        localScale = {safeDivide(worldScale.x, parentScale.x), safeDivide(worldScale.y, parentScale.y),
                      safeDivide(worldScale.z, parentScale.z)};
    }
    return self;
}

SceneObject* SceneObject::CreateChild(std::string name)
{
    auto child = Create(std::move(name));
    child->parent = this;
    children.push_back(child);
    return child.get();
}

// Looks at direct children only; the first match wins when names repeat.
SceneObject* SceneObject::FindChild(std::string_view name) const
{
    for (const auto& child : children)
        if (child->Name == name)
            return child.get();
    return nullptr;
}

std::string SceneObject::GetPath() const { return parent ? parent->GetPath() + "/" + Name : Name; }

SceneObject* SceneObject::GetRoot()
{
    SceneObject* o = this;
    while (o->parent)
        o = o->parent;
    return o;
}

Vec3 SceneObject::WorldPosition() const
{
    return parent ? parent->TransformPoint(localPosition) : localPosition;
}

Quat SceneObject::WorldRotation() const
{
    return parent ? parent->WorldRotation() * localRotation : localRotation;
}

Vec3 SceneObject::WorldScale() const
{
    return parent ? Vec3::Scale(parent->WorldScale(), localScale) : localScale;
}

void SceneObject::SetWorldPosition(Vec3 value)
{
    localPosition = parent ? parent->InverseTransformPoint(value) : value;
}

void SceneObject::SetWorldRotation(Quat value)
{
    // Solves parent * local = value for local, so the inverse must stand on the left.
    localRotation = parent ? parent->WorldRotation().Inverse() * value : value;
}

Vec3 SceneObject::TransformPoint(Vec3 local) const
{
    // Scale comes first, then rotation, then translation; InverseTransformPoint undoes them in the
    // opposite order.
    return WorldRotation() * Vec3::Scale(WorldScale(), local) + WorldPosition();
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const
{
    Vec3 p = WorldRotation().Inverse() * (world - WorldPosition());
    Vec3 s = WorldScale();
    // An axis scaled to 0 has no inverse, so its coordinate becomes 0.
    auto safeDivide = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDivide(p.x, s.x), safeDivide(p.y, s.y), safeDivide(p.z, s.z)};
}

Component* SceneObject::addComponent(std::unique_ptr<Component> component)
{
    // A component has one owner for life; clones pass because copying leaves their owner null.
    assert(component && component->object == nullptr);
    component->object = this;
    components.push_back(std::move(component));
    return components.back().get();
}

// Copies the whole subtree, components included. The copy has no parent, so the caller places it
// and must hold the returned pointer.
std::shared_ptr<SceneObject> SceneObject::Clone() const
{
    auto copy = Create(Name);
    copy->Tag = Tag;
    copy->active = active;
    copy->localPosition = localPosition;
    copy->localRotation = localRotation;
    copy->localScale = localScale;
    for (const auto& component : components)
        copy->addComponent(component->Clone());
    for (const auto& child : children)
    {
        auto childCopy = child->Clone();
        childCopy->parent = copy.get();
        copy->children.push_back(std::move(childCopy));
    }
    return copy;
}

void SceneObject::DestroyImmediate()
{
    // Marks the whole subtree before detaching, because dropping the parent's reference may free
    // this object; nothing may touch it after SetParent.
    markDestroyed();
    if (parent)
        SetParent(nullptr, false);
}

void SceneObject::markDestroyed()
{
    destroyed = true;
    for (auto& child : children)
        child->markDestroyed();
}
