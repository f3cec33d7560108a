#pragma once

class SceneObject;

// A subsystem attached to one scene that lives as long as the scene's objects (the physics world
// is one). The scene knows services only through this interface, so a layer built on the scene
// can keep per-scene state without the scene knowing it. Main thread only.
class SceneService
{
public:
    virtual ~SceneService() = default;

    // The hierarchy under object changed (it was reparented); called after the move.
    virtual void SubtreeMoved(SceneObject& object) = 0;

protected:
    // A small number per service type, the service's slot in its scene.
    static int NextTypeSlot()
    {
        static int next = 0;
        return next++;
    }
    template <class T> friend class SceneServiceOf;
};

// Base of a concrete service type T: gives it its slot among the scene's services.
template <class T> class SceneServiceOf : public SceneService
{
public:
    // The slot of T in every scene.
    static int TypeSlot()
    {
        static const int slot = NextTypeSlot();
        return slot;
    }
};
