/*
 * Keeps a tree of objects and decides which of their components are live, that is, receive engine
 * calls. A component is live while it is enabled and not destroyed, its object and all ancestors
 * are active, and the root's scene is running. Changes to flags, parents or components end in a
 * comparison of that condition with the stored live flag, and a difference leads through setLive
 * to OnEnable or OnDisable. These callbacks may change the tree again, so state is written before
 * they run. World transforms are computed from the parent chain on each call, with no cache.
 */
#include "engine/scene/SceneObject.h"

#include "engine/core/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cassert>

namespace
{
// Log entries about an object carry its path. Installed while the program starts, before any
// thread logs: every program that makes scene objects links this file.
const bool LOG_NAMES_OBJECTS_BY_PATH = []
{
    Log::SetContextNamer([](const SceneObject* object) { return object->GetPath(); });
    return true;
}();
} // namespace

std::shared_ptr<SceneObject> SceneObject::Create(std::string name)
{
    // The constructor is private, so make_shared cannot reach it. Ownership by a shared_ptr from
    // the start is what makes shared_from_this and weak_from_this work later.
    return std::shared_ptr<SceneObject>(new SceneObject(std::move(name)));
}

SceneObject::SceneObject(std::string name) : Name(std::move(name)) {}

SceneObject::~SceneObject()
{
    // A child can outlive its parent through another shared pointer, and its raw parent pointer
    // would then dangle.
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

void SceneObject::SetActive(bool value)
{
    if (active == value)
        return;
    // The flag is stored first because refreshLive reads it; parentChainLive looks only at the
    // ancestors.
    active = value;
    refreshLive(parentChainLive());
}

Scene* SceneObject::GetScene() const
{
    // Only a root carries the scene pointer, so a child has to climb to find it.
    const SceneObject* o = this;
    while (o->parent)
        o = o->parent;
    return o->scene;
}

bool SceneObject::parentChainLive() const
{
    if (!parent)
        return scene && scene->IsRunning();
    // A destroyed ancestor shows in the direct parent's flag because markDestroyed passes through
    // the whole subtree.
    return parent->ActiveInHierarchy() && !parent->destroyed && parent->GetScene() &&
           parent->GetScene()->IsRunning();
}

void SceneObject::refreshLive(bool parentLive)
{
    // Callbacks may change the hierarchy under us; liveness is therefore re-read before every
    // component and child instead of trusting parentLive beyond the first.
    bool first = true;
    auto selfLive = [&]
    {
        bool p = first ? parentLive : parentChainLive();
        first = false;
        return p && active && !destroyed;
    };
    // Index and size are read anew on each pass: a callback may add a component, and the vector's
    // reallocation would break iterators.
    for (size_t i = 0; i < components.size(); i++)
    {
        Component* c = components[i].get();
        bool want = selfLive() && c->enabled && !c->destroyed;
        if (want != c->live)
            changeLive(*c, want);
    }
    for (size_t i = 0; i < children.size(); i++)
    {
        // The shared pointer keeps the child alive even if a callback detaches it during its own
        // refresh.
        std::shared_ptr<SceneObject> child = children[i];
        child->refreshLive(selfLive());
    }
}

void SceneObject::refreshComponent(Component& component)
{
    bool want = component.enabled && !component.destroyed && active && !destroyed && parentChainLive();
    if (want != component.live)
        changeLive(component, want);
}

void SceneObject::setLive(Component& component, bool value)
{
    component.live = value;
    if (value)
    {
        // Stays set after the component stops being live; removal and destruction call OnDestroy
        // only on components that were live at some time.
        component.everLive = true;
        if (Scene* owner = GetScene())
        {
            owner->moments.Join(component);
            owner->index.Join(component);
        }
    }
    else
    {
        // Leaving goes through the lists the component itself remembers, not through GetScene,
        // because after a reparenting the object may already belong elsewhere.
        if (component.listedIn)
            component.listedIn->Leave(component);
        if (component.indexedIn)
            component.indexedIn->Leave(component);
    }
}

void SceneObject::changeLive(Component& component, bool want)
{
    // The flag changes before the callback, so a nested refresh from within OnEnable or OnDisable
    // finds nothing to change and does not call it a second time.
    setLive(component, want);
    if (want)
        Scene::Call(component, [](Component& x) { x.OnEnable(); });
    else
    {
        Scene::Call(component, [](Component& x) { x.OnDisable(); });
        // Routines end with their object's activity, not with the component's own flag.
        if (!active || destroyed || !ActiveInHierarchy() || component.destroyed)
            component.StopAllRoutines();
    }
}

std::shared_ptr<SceneObject> SceneObject::SetParent(SceneObject* newParent, bool keepWorldTransform)
{
    // The walk starts at newParent itself, so passing this object is refused as well as passing a
    // descendant.
    for (SceneObject* p = newParent; p; p = p->parent)
        if (p == this)
            return nullptr;
    // Erasing the entry in the old parent's list may drop the last other owner; self keeps the
    // object alive until it is handed on or returned.
    std::shared_ptr<SceneObject> self = shared_from_this();
    // World values and the old scene depend on the present parent chain, so they are read before
    // anything is unlinked.
    Vec3 worldPosition = WorldPosition();
    Quat worldRotation = WorldRotation();
    Vec3 worldScale = WorldScale();
    Scene* oldScene = GetScene();
    if (parent)
    {
        auto& siblings = parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), self));
    }
    else if (scene)
        scene->removeRoot(*this);
    // Watchers below move with the subtree from the old ancestors to the new ones.
    int64_t watched = watchersBelow;
    for (SceneObject* p = parent; p && watched; p = p->parent)
        p->watchersBelow -= watched;
    parent = newParent;
    for (SceneObject* p = parent; p && watched; p = p->parent)
        p->watchersBelow += watched;
    // A new parent can change the world transform even though the local values stay the same, so a
    // new stamp is taken here.
    touchTransform();
    if (parent)
        parent->children.push_back(self);
    else if (oldScene && !destroyed)
        oldScene->AddRoot(self); // a detached object stays in its scene as a root
    if (keepWorldTransform)
    {
        SetWorldPosition(worldPosition);
        SetWorldRotation(worldRotation);
        Vec3 parentScale = parent ? parent->WorldScale() : Vec3{1, 1, 1};
        auto safeDivide = [](float a, float b)
        {
            // World scale 6 under parent scale 2 gives local 3. Under parent scale 0 no local
            // value can restore the 6, and the world value itself is stored.
            return b != 0.0f ? a / b : a;
        };
        localScale = {safeDivide(worldScale.x, parentScale.x), safeDivide(worldScale.y, parentScale.y),
                      safeDivide(worldScale.z, parentScale.z)};
    }
    if (!destroyed)
    {
        // Runs after the pose is restored, so OnEnable sees the object at its final place.
        refreshLive(parentChainLive());
        // A collider may now belong to another body: the physics looks at the moved subtree again.
        if (Scene* now = GetScene())
            now->NotifySubtreeMoved(*this);
    }
    return self;
}

void SceneObject::addWatchersToAncestors(int64_t count)
{
    // The count includes the object itself, so touchTransform needs to look only at its own
    // watchersBelow to know whether anyone below is interested.
    for (SceneObject* o = this; o; o = o->parent)
    {
        o->watchersBelow += count;
        assert(o->watchersBelow >= 0);
    }
}

void SceneObject::queueMove()
{
    if (destroyed)
        return;
    if (Scene* owner = GetScene())
    {
        // Set only when a scene takes the entry; outside a scene it stays false and a later move
        // tries again. While set, further moves add no second entry.
        moveQueued = true;
        owner->movedObjects.push_back(weak_from_this());
    }
}

SceneObject* SceneObject::CreateChild(std::string name)
{
    auto child = Create(std::move(name));
    child->parent = this;
    children.push_back(child);
    child->refreshLive(child->parentChainLive());
    return child.get();
}

SceneObject* SceneObject::FindChild(std::string_view name) const
{
    for (const auto& child : children)
        if (child->Name == name)
            return child.get();
    return nullptr;
}

std::string SceneObject::GetPath() const
{
    // Built by recursion to the root, for example "Level/Door/Handle". Siblings with equal names
    // share a path, so it does not identify an object.
    return parent ? parent->GetPath() + "/" + Name : Name;
}

SceneObject* SceneObject::GetRoot()
{
    SceneObject* o = this;
    while (o->parent)
        o = o->parent;
    return o;
}

Vec3 SceneObject::WorldPosition() const
{
    // The parent's TransformPoint asks for the parent's own world position, so the recursion
    // climbs to the root.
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
    touchTransform();
}

void SceneObject::SetWorldRotation(Quat value)
{
    // Solves parentWorld * local = value for local, which is why the inverse stands on the left.
    localRotation = parent ? parent->WorldRotation().Inverse() * value : value;
    touchTransform();
}

Vec3 SceneObject::TransformPoint(Vec3 local) const
{
    // Order is scale, rotate, translate. With position (10,0,0), no rotation and scale 2, the
    // local point (1,0,0) becomes (12,0,0).
    return WorldRotation() * Vec3::Scale(WorldScale(), local) + WorldPosition();
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const
{
    // Undoes TransformPoint in reverse order: translation, rotation, then scale.
    Vec3 p = WorldRotation().Inverse() * (world - WorldPosition());
    Vec3 s = WorldScale();
    auto safeDivide = [](float a, float b)
    {
        // An axis of scale 0 maps every local coordinate to the same place, so there is no inverse
        // and 0 is returned for it.
        return b != 0.0f ? a / b : 0.0f;
    };
    return {safeDivide(p.x, s.x), safeDivide(p.y, s.y), safeDivide(p.z, s.z)};
}

Component* SceneObject::addComponent(std::unique_ptr<Component> component)
{
    assert(component && component->object == nullptr);
    component->object = this;
    components.push_back(std::move(component));
    // The component lives on the heap, so this pointer survives a reallocation of the vector when
    // OnEnable adds more components.
    Component* added = components.back().get();
    bool want = !destroyed && added->enabled && active && parentChainLive();
    if (want)
    {
        setLive(*added, true);
        Scene::Call(*added, [](Component& x) { x.OnEnable(); });
    }
    return added;
}

bool SceneObject::RemoveComponent(Component* component)
{
    auto it = std::find_if(components.begin(), components.end(),
                           [&](const std::unique_ptr<Component>& c) { return c.get() == component; });
    if (it == components.end())
        return false;
    // Taken out of the list before the callbacks run, so look-ups made from OnDisable or OnDestroy
    // no longer find it.
    std::unique_ptr<Component> owned = std::move(*it);
    components.erase(it);
    owned->destroyed = true;
    if (owned->live)
    {
        setLive(*owned, false);
        Scene::Call(*owned, [](Component& x) { x.OnDisable(); });
    }
    owned->StopAllRoutines();
    if (owned->everLive)
        Scene::Call(*owned, [](Component& x) { x.OnDestroy(); });
    // The frame loop may still hold the component in this pass's list: keep it until the frame ends.
    Scene* owner = GetScene();
    // Without a scene, the component is freed when this function returns.
    if (owner)
        owner->keepUntilEndOfFrame(std::move(owned));
    return true;
}

std::shared_ptr<SceneObject> SceneObject::Clone() const
{
    CloneMap map;
    auto copy = cloneInto(map);
    // References are redirected in a second pass, once the map is complete, because a component
    // may point to an object that is copied after it.
    copy->remapReferences(map);
    return copy;
}

std::shared_ptr<SceneObject> SceneObject::cloneInto(CloneMap& map) const
{
    auto copy = Create(Name);
    map[this] = copy.get();
    copy->Tag = Tag;
    copy->active = active;
    copy->localPosition = localPosition;
    copy->localRotation = localRotation;
    copy->localScale = localScale;
    for (const auto& component : components)
    {
        // The copy has no parent or scene yet, so adding a component here triggers no OnEnable.
        Component* added = copy->addComponent(component->Clone());
        map[component.get()] = added;
    }
    for (const auto& child : children)
    {
        auto childCopy = child->cloneInto(map);
        childCopy->parent = copy.get();
        copy->children.push_back(std::move(childCopy));
    }
    return copy;
}

void SceneObject::remapReferences(const CloneMap& map)
{
    for (const auto& component : components)
    {
        // typeid yields the dynamic type only for an expression of polymorphic type, hence the
        // reference. A component type without a registry entry is skipped.
        Component& candidate = *component;
        if (const ComponentType* type = ComponentRegistry::Find(typeid(candidate)))
            type->RemapReferences(candidate, map);
    }
    for (const auto& child : children)
        child->remapReferences(map);
}

SceneObject* SceneObject::Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                                      SceneObject* parent)
{
    Scene* target = parent ? parent->GetScene() : Scene::Current();
    if (!parent && !target)
    {
        Log::Error("Instantiate: no scene is running; the copy of '" + original.Name + "' was not made.");
        return nullptr;
    }
    std::shared_ptr<SceneObject> copy = original.Clone();
    copy->active = true;
    // The pose is set before the copy joins the hierarchy, so that it goes live where it belongs
    // and nothing observes a move.
    if (parent)
    {
        copy->localPosition = parent->InverseTransformPoint(position);
        copy->localRotation = parent->WorldRotation().Inverse() * rotation;
    }
    else
    {
        copy->localPosition = position;
        copy->localRotation = rotation;
    }
    // The pose fields were written directly, without the setters, so the stamp is taken by hand.
    copy->touchTransform();
    // Read before the move below empties copy.
    SceneObject* raw = copy.get();
    if (parent)
        copy->SetParent(parent, false);
    else
        target->AddRoot(std::move(copy));
    return raw;
}

void SceneObject::Destroy()
{
    if (destroyed || destroyPending)
        return;
    Scene* owner = GetScene();
    if (!owner || !owner->IsRunning())
    {
        DestroyImmediate();
        return;
    }
    destroyPending = true;
    // The queue receives a shared pointer, so the object lasts until its turn even if it is
    // detached meanwhile.
    owner->queueDestroy(shared_from_this());
}

void SceneObject::DestroyImmediate()
{
    if (destroyed)
        return;
    std::shared_ptr<SceneObject> self = shared_from_this();
    // Read before detaching, after which the climb to the root would no longer reach the scene.
    Scene* owner = GetScene();
    markDestroyed();
    // Marked first, so that no OnDisable below can bring anything of the subtree back to life.
    refreshLive(false);
    // Inactive objects are visited too, since their components may have been live earlier and are
    // then owed OnDestroy.
    visit(true,
          [](const SceneObject& o)
          {
              for (const auto& component : o.components)
                  if (component->everLive)
                      Scene::Call(*component,
                                  [](Component& x)
                                  {
                                      x.StopAllRoutines();
                                      x.OnDestroy();
                                  });
          });
    if (parent)
    {
        // Only the ancestors lose the count; the destroyed object keeps its own, so its watchers
        // can still be removed one by one.
        for (SceneObject* p = parent; p && watchersBelow; p = p->parent)
            p->watchersBelow -= watchersBelow;
        auto& siblings = parent->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), self));
        parent = nullptr;
    }
    else if (scene)
        scene->removeRoot(*this);
    if (owner)
        owner->keepUntilEndOfFrame(std::move(self));
}

void SceneObject::markDestroyed()
{
    destroyed = true;
    for (auto& component : components)
        component->destroyed = true;
    for (auto& child : children)
        child->markDestroyed();
}
