#pragma once

#include "engine/scene/ComponentIndex.h"
#include "engine/scene/MomentLists.h"

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

class SceneObject;
class Scene;
class Collider;
struct Collision;
class Routine;

// Base of every behaviour and data holder that lives on a scene object. A component belongs to
// exactly one object once added; copies (templates being instantiated) start without one.
//
// The engine calls the virtual moments below while the component is live: enabled, its object
// active in the hierarchy, and the object part of the running scene. Main thread only.
class Component
{
public:
    virtual ~Component();

    // The scene object carrying this component; null before it is added to one.
    SceneObject* Object() const { return object; }
    // A new component with the same configuration, not yet on any object.
    virtual std::unique_ptr<Component> Clone() const = 0;

    // Once, before the first per-frame, per-physics-step or late call the component receives.
    virtual void Start() {}
    // Each time the component becomes live (enabled, object active, object in the running scene).
    virtual void OnEnable() {}
    // Each time the component stops being live, also just before it is destroyed.
    virtual void OnDisable() {}
    // Once per rendered frame.
    virtual void Update() {}
    // Once per physics step, before the step.
    virtual void FixedUpdate() {}
    // Once per rendered frame, after every other per-frame step of the frame.
    virtual void LateUpdate() {}
    // When one of the object's solid colliders (or a collider of its body) starts touching another.
    virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
    // When another collider enters a trigger collider of this object, or this object's collider
    // enters another's trigger; other is the other collider.
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    // When the pointer button goes down over one of the object's colliders.
    virtual void OnMouseDown() {}
    // Once, when the component or its object is destroyed (after OnDisable); only for components
    // that were live at some point.
    virtual void OnDestroy() {}

    // The component's own enabled flag.
    bool Enabled() const { return enabled; }
    // Sets the own enabled flag; OnEnable or OnDisable follow at once when liveness changes.
    // Touches this component only (no walk of the object's subtree), so it is cheap enough to
    // call thousands of times a frame.
    void SetEnabled(bool value);
    // Whether the engine calls the component now (enabled, active, in the running scene).
    bool IsLive() const { return live; }
    // Whether the component was removed or its object destroyed.
    bool IsDestroyed() const { return destroyed; }
    // Whether Start has run.
    bool HasStarted() const { return started; }

    // Runs routine until its first wait, then resumes it after each wait until it ends. The
    // routine ends early when the object is deactivated or destroyed. Needs a running scene;
    // without one the routine is dropped with an error.
    void StartRoutine(Routine routine);
    // Ends every routine this component started.
    void StopAllRoutines();

protected:
    Component();
    Component(const Component& other);
    Component& operator=(const Component&) { return *this; }

    // Bits of implementedMoments().
    static constexpr unsigned momentBit(Moment moment) { return 1u << static_cast<unsigned>(moment); }
    static constexpr unsigned ALL_MOMENTS = 0xFu;
    // No place in a list; also the type of components the scene does not index.
    static constexpr uint32_t NO_SLOT = UINT32_MAX;

private:
    friend class SceneObject;
    friend class Scene;
    friend class MomentLists;
    friend class ComponentIndex;
    template <class T> friend class ComponentHandle;

    // The per-step, per-frame and late moments the type implements; only those lists take the
    // component. A type that does not tell is listed for every moment.
    virtual unsigned implementedMoments() const { return ALL_MOMENTS; }
    // The scene's list by type that takes the component (ComponentIndex), NO_SLOT for none.
    virtual uint32_t indexedType() const { return NO_SLOT; }

    SceneObject* object = nullptr;
    bool enabled = true;
    bool live = false;
    bool started = false;
    bool destroyed = false;
    bool everLive = false;
    // The scene lists this live component is in, and its place in each.
    MomentLists* listedIn = nullptr;
    std::array<uint32_t, MOMENT_COUNT> momentSlots{NO_SLOT, NO_SLOT, NO_SLOT, NO_SLOT};
    // The scene's list by type this live component is in, and its place there.
    ComponentIndex* indexedIn = nullptr;
    uint32_t indexSlot = NO_SLOT;
    // When the component first joined a scene's list by type (0: never); keeps its place there.
    uint64_t joinOrder = 0;
    // Expires with the component; handles watch it.
    std::shared_ptr<char> lifeToken;
};

// Whether T takes a moment from Component unchanged: the name resolves to Component's own member
// function. An override, a hidden or an inaccessible one does not satisfy it and counts as
// implemented.
template <class T>
concept InheritsFixedUpdate = std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
template <class T>
concept InheritsUpdate = std::is_same_v<decltype(&T::Update), void (Component::*)()>;
template <class T>
concept InheritsLateUpdate = std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
// Whether the scene lists T's live components by type: T or a base declares `using IndexedAs = ...`.
template <class T>
concept IndexedInScene = requires
{
    typename T::IndexedAs;
};

// Supplies Clone() through Derived's copy constructor: `class Spinner : public ComponentOf<Spinner>`,
// and tells the scene which moments Derived implements, so that components without a per-frame
// moment cost no frame time at all.
template <class Derived, class Base = Component> class ComponentOf : public Base
{
public:
    std::unique_ptr<Component> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

private:
    unsigned implementedMoments() const override
    {
        unsigned moments = Component::momentBit(Moment::Start);
        if constexpr (!InheritsFixedUpdate<Derived>)
            moments |= Component::momentBit(Moment::FixedUpdate);
        if constexpr (!InheritsUpdate<Derived>)
            moments |= Component::momentBit(Moment::Update);
        if constexpr (!InheritsLateUpdate<Derived>)
            moments |= Component::momentBit(Moment::LateUpdate);
        return moments;
    }
    uint32_t indexedType() const override
    {
        if constexpr (IndexedInScene<Derived>)
            return ComponentIndex::TypeId<typename Derived::IndexedAs>();
        else
            return Component::NO_SLOT;
    }
};
