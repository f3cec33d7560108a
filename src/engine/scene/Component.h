#pragma once

#include <memory>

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

private:
    friend class SceneObject;
    friend class Scene;
    template <class T> friend class ComponentHandle;

    SceneObject* object = nullptr;
    bool enabled = true;
    bool live = false;
    bool started = false;
    bool destroyed = false;
    bool everLive = false;
    // Expires with the component; handles watch it.
    std::shared_ptr<char> lifeToken;
};

// Supplies Clone() through Derived's copy constructor: `class Spinner : public ComponentOf<Spinner>`.
template <class Derived, class Base = Component> class ComponentOf : public Base
{
public:
    std::unique_ptr<Component> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};
