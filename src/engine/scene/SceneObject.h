#pragma once

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Scene;

// A node of the scene graph: name, tag, active flag, a transform relative to its parent, its
// components and its children. Parents own their children; a root is owned by whoever created
// it (a scene, a catalogue). An object whose root belongs to a running scene is live: its
// components receive the engine's calls. Main thread only, unless a caller documents otherwise.
class SceneObject : public std::enable_shared_from_this<SceneObject>
{
public:
    // A new root object with identity transform, active, tagged "Untagged".
    static std::shared_ptr<SceneObject> Create(std::string name = "Object");
    // Children lose their parent pointer; components were destroyed before (DestroyImmediate).
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // The object's name, as scene files, paths and log lines show it.
    std::string Name;
    // The tag collisions and look-ups compare ("Player", "Enemy", ...).
    std::string Tag = "Untagged";

    // Own active flag.
    bool ActiveSelf() const { return active; }
    // Active and every ancestor active.
    bool ActiveInHierarchy() const;
    // Sets the own active flag; components below that become live or stop being live get
    // OnEnable or OnDisable at once.
    void SetActive(bool value);
    // The scene this object's root belongs to, or null (templates, objects made in code).
    Scene* GetScene() const;

    // Parent object, null for a root.
    SceneObject* GetParent() const { return parent; }
    // The children in order.
    const std::vector<std::shared_ptr<SceneObject>>& GetChildren() const { return children; }
    // Moves this object under parent (null makes it a root), at the end of the child list. With
    // keepWorldTransform the world transform is kept, else the local one. An object of a scene
    // that becomes a root stays in that scene as a root; under a parent it joins the parent's
    // scene (going live or not with it). Returns the owning pointer, which the caller must keep
    // when the object becomes a root outside any scene. Reparenting under oneself or a descendant
    // is refused (returns null, nothing changes).
    std::shared_ptr<SceneObject> SetParent(SceneObject* newParent, bool keepWorldTransform = true);
    // Creates a child with the given name (live at once when this object is live).
    SceneObject* CreateChild(std::string name);
    // The first direct child with the given name, or null.
    SceneObject* FindChild(std::string_view name) const;
    // Names from the root down, joined by '/' (log context and error messages).
    std::string GetPath() const;
    // The object at the top of this object's hierarchy.
    SceneObject* GetRoot();

    // Position relative to the parent.
    Vec3 LocalPosition() const { return localPosition; }
    // Rotation relative to the parent.
    Quat LocalRotation() const { return localRotation; }
    // Scale relative to the parent.
    Vec3 LocalScale() const { return localScale; }
    // Sets the position relative to the parent; observers of this subtree see it moved.
    void SetLocalPosition(Vec3 value)
    {
        localPosition = value;
        touchTransform();
    }
    // Sets the rotation relative to the parent.
    void SetLocalRotation(Quat value)
    {
        localRotation = value;
        touchTransform();
    }
    // Sets the scale relative to the parent.
    void SetLocalScale(Vec3 value)
    {
        localScale = value;
        touchTransform();
    }
    // A stamp that grows whenever the world transform may have changed: the largest stamp of a
    // transform change of this object or an ancestor, or of a change of parent. Lets observers
    // (the physics) skip objects that did not move.
    uint64_t TransformStamp() const
    {
        uint64_t stamp = 0;
        for (const SceneObject* o = this; o; o = o->parent)
            stamp = o->transformStamp > stamp ? o->transformStamp : stamp;
        return stamp;
    }
    // Position in the world.
    Vec3 WorldPosition() const;
    // Rotation in the world.
    Quat WorldRotation() const;
    // Scale in the world; it ignores shear from rotated non-uniform parents.
    Vec3 WorldScale() const;
    // Moves the object so that its world position is value (its local position changes).
    void SetWorldPosition(Vec3 value);
    // Turns the object so that its world rotation is value (its local rotation changes).
    void SetWorldRotation(Quat value);
    // A point in this object's frame, in world coordinates.
    Vec3 TransformPoint(Vec3 local) const;
    // A world point in this object's frame.
    Vec3 InverseTransformPoint(Vec3 world) const;

    // Adds a component and returns it.
    template <class T, class... Args> T* AddComponent(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        addComponent(std::move(component));
        return raw;
    }
    // Adds an existing component (which must not be on another object) and returns it. On a live
    // object the component gets OnEnable at once and Start before its next per-frame call.
    Component* AddComponent(std::unique_ptr<Component> component)
    {
        return addComponent(std::move(component));
    }
    // Removes and destroys a component at once (OnDisable, OnDestroy). Handles to it read as none.
    // Returns false when the component is not on this object.
    bool RemoveComponent(Component* component);
    // The first component of type T (or derived), or null.
    template <class T> T* GetComponent() const
    {
        for (const auto& component : components)
            if (auto* typed = dynamic_cast<T*>(component.get()))
                return typed;
        return nullptr;
    }
    // The first component of type T on this object or its nearest ancestor that has one, or null.
    template <class T> T* GetComponentInParent() const
    {
        for (const SceneObject* o = this; o; o = o->parent)
            if (T* found = o->GetComponent<T>())
                return found;
        return nullptr;
    }
    // The first component of type T on this object or a descendant (depth first), or null.
    // Without includeInactive, inactive objects and everything below them are skipped.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (!includeInactive && !active)
            return nullptr;
        if (T* found = GetComponent<T>())
            return found;
        for (const auto& child : children)
            if (T* found = child->GetComponentInChildren<T>(includeInactive))
                return found;
        return nullptr;
    }
    // Every component of type T on this object, in order.
    template <class T> std::vector<T*> GetComponents() const
    {
        std::vector<T*> result;
        for (const auto& component : components)
            if (auto* typed = dynamic_cast<T*>(component.get()))
                result.push_back(typed);
        return result;
    }
    // Components of type T on this object and its descendants, depth first, an object before its
    // children. Without includeInactive, inactive objects and everything below them are skipped.
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const
    {
        std::vector<T*> result;
        visit(includeInactive,
              [&](const SceneObject& o)
              {
                  auto found = o.GetComponents<T>();
                  result.insert(result.end(), found.begin(), found.end());
              });
        return result;
    }
    // All components in order.
    const std::vector<std::unique_ptr<Component>>& GetAllComponents() const { return components; }

    // A deep copy of this object and its subtree (names, tags, flags, transforms, components),
    // as a new root outside any scene. References held by copied components (declared fields)
    // that point into the copied tree are redirected into the copy.
    std::shared_ptr<SceneObject> Clone() const;
    // A copy of original placed at the world position and rotation as a new root of the current
    // scene (or, with a parent, as its child), active even when the original is an inactive
    // template. Returns null, with an error logged, when no scene is running and no parent given.
    static SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                                    SceneObject* parent = nullptr);
    // Destroys this object and its subtree at the end of the current frame; at once when the
    // object is not part of a running scene. Repeated requests are ignored.
    void Destroy();
    // Destroys this object and its subtree at once: live components get OnDisable, then every
    // component OnDestroy; the object is detached from its parent. Handles to them read as none
    // from now on. Memory stays valid until the end of the frame when a scene holds the object.
    void DestroyImmediate();
    // Whether the object was destroyed (a shared pointer may keep a destroyed object alive).
    bool IsDestroyed() const { return destroyed; }
    // Whether Destroy was requested and the frame has not ended yet.
    bool IsDestroyPending() const { return destroyPending; }

    // Counts one more (or, with RemoveTransformWatcher, one fewer) observer of this object's world
    // transform. While an object or one of its descendants is watched, every change of its
    // transform puts it once into its scene's list of moved objects (Scene::TakeMovedObjects), so
    // observers of a few objects among many (the physics and its static colliders) never poll.
    void AddTransformWatcher() { addWatchersToAncestors(1); }
    // Counts one observer fewer (each AddTransformWatcher is matched by one call).
    void RemoveTransformWatcher() { addWatchersToAncestors(-1); }
    // Watchers on this object and its descendants.
    int64_t TransformWatchersBelow() const { return watchersBelow; }

private:
    friend class Scene;
    friend class Component;
    using CloneMap = std::unordered_map<const void*, void*>;

    explicit SceneObject(std::string name);
    Component* addComponent(std::unique_ptr<Component> component);
    std::shared_ptr<SceneObject> cloneInto(CloneMap& map) const;
    void remapReferences(const CloneMap& map);
    // Brings every component of the subtree in line with its liveness, calling OnEnable and
    // OnDisable on changes. parentLive: the parent is active in a running scene.
    void refreshLive(bool parentLive);
    bool parentChainLive() const;
    // Brings one component in line with its liveness (its own flag changed).
    void refreshComponent(Component& component);
    // Sets the live flag and the component's place in the scene's moment lists.
    void setLive(Component& component, bool value);
    // setLive with the OnEnable or OnDisable call that the change brings.
    void changeLive(Component& component, bool want);
    template <class F> void visit(bool includeInactive, F&& f) const
    {
        if (!includeInactive && !active)
            return;
        f(*this);
        for (const auto& child : children)
            child->visit(includeInactive, f);
    }
    void markDestroyed();
    void touchTransform()
    {
        transformStamp = ++transformClock;
        if (watchersBelow > 0 && !moveQueued)
            queueMove();
    }
    void queueMove();
    void addWatchersToAncestors(int64_t count);

    bool active = true;
    bool destroyed = false;
    bool destroyPending = false;
    SceneObject* parent = nullptr;
    // Set on roots held by a scene, with the root's place in the scene's list.
    Scene* scene = nullptr;
    size_t rootIndex = 0;
    std::vector<std::shared_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale{1, 1, 1};
    uint64_t transformStamp = 0;
    // Transform watchers on this object and below, and whether a move waits in the scene's list.
    int64_t watchersBelow = 0;
    bool moveQueued = false;
    static inline uint64_t transformClock = 0;
};

// A weak reference to a scene object that reads as none once the object is destroyed or gone.
class ObjectHandle
{
public:
    ObjectHandle() = default;
    // Refers to object (null gives the empty handle).
    ObjectHandle(SceneObject* object)
        : target(object ? object->weak_from_this() : std::weak_ptr<SceneObject>())
    {
    }

    // The object, or null when it was destroyed or never set.
    SceneObject* Get() const
    {
        auto locked = target.lock();
        return locked && !locked->IsDestroyed() ? locked.get() : nullptr;
    }
    explicit operator bool() const { return Get() != nullptr; }
    SceneObject* operator->() const { return Get(); }
    // Same referenced object (two empty handles are equal).
    bool operator==(const ObjectHandle& other) const { return Get() == other.Get(); }

private:
    std::weak_ptr<SceneObject> target;
};
