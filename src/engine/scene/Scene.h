#pragma once

#include "engine/core/Log.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneService.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// One loaded scene: its root objects, the templates loaded from template files, its services
// (such as the physics world) and the running routines. The engine runs one scene at a time; Scene::Current()
// is it. Objects are live only while the scene runs (between Run and the scene's end). Main thread only.
class Scene
{
public:
    // An empty scene that does not run yet.
    explicit Scene(std::string name = "Scene", int index = -1);
    // Ends the scene: every object is destroyed (live components get OnDisable, all OnDestroy).
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Name in the scene list ("" for a scene made in code).
    std::string Name;
    // Index in the scene list, -1 for a scene made in code.
    int Index = -1;

    // The running scene, or null.
    static Scene* Current();

    // Makes this the current scene and its objects live (OnEnable for every live component).
    void Run();
    // Whether Run was called and the scene has not ended.
    bool IsRunning() const { return running; }

    // Adds object (a root outside any scene) as a root of this scene and returns it; live at once
    // when the scene runs. Returns null for an object that has a parent or another scene.
    SceneObject* AddRoot(std::shared_ptr<SceneObject> object);
    // Creates an empty root object.
    SceneObject* CreateObject(std::string name);
    // The root objects in order (a copy; not for hot paths).
    std::vector<SceneObject*> GetRootObjects() const;
    // The object at a '/'-separated path of names from a root ("Player/Camera"); first match on
    // each level, inactive objects included. Null when nothing matches.
    SceneObject* Find(std::string_view path) const;

    // Keeps a template (a root outside the scene that never gets calls) under its name,
    // replacing an earlier one of the same name.
    void AddTemplate(std::shared_ptr<SceneObject> object);
    // The template of that name, or null.
    SceneObject* FindTemplate(std::string_view name) const;

    // The first live component of type T in the scene (active objects only, depth first), or null.
    template <class T> T* FindObjectOfType() const
    {
        for (const auto& root : roots)
            if (root)
                if (T* found = root->GetComponentInChildren<T>(false))
                    return found;
        return nullptr;
    }
    // Every component of type T on active objects, in scene order.
    template <class T> std::vector<T*> FindObjectsOfType() const
    {
        std::vector<T*> result;
        for (const auto& root : roots)
            if (root)
            {
                auto found = root->GetComponentsInChildren<T>(false);
                result.insert(result.end(), found.begin(), found.end());
            }
        return result;
    }

    // Calls f(component) for every live component indexed as T (T declares `using IndexedAs = T;`),
    // in the order they became live (scene order for a scene loaded at once), without walking the
    // scene graph. Components that stop being live during the walk are skipped, ones that become
    // live wait for the next walk.
    template <class T, class F> void ForEachLive(F&& f) const
    {
        static_assert(IndexedInScene<T> && std::is_same_v<T, typename T::IndexedAs>,
                      "the scene lists the types that declare themselves as IndexedAs");
        index.ForEach(ComponentIndex::TypeId<typename T::IndexedAs>(),
                      [&](Component& component) { f(static_cast<T&>(component)); });
    }
    // The first live component indexed as T, or null.
    template <class T> T* FirstLive() const
    {
        T* first = nullptr;
        ForEachLive<T>(
            [&](T& component)
            {
                if (!first)
                    first = &component;
            });
        return first;
    }
    // Live components indexed as T (tests, diagnostics).
    template <class T> size_t CountLive() const
    {
        return index.Count(ComponentIndex::TypeId<typename T::IndexedAs>());
    }
    // Entries of the list of T, the holes that leaving left included (tests, diagnostics).
    template <class T> size_t ListedEntries() const
    {
        return index.Entries(ComponentIndex::TypeId<typename T::IndexedAs>());
    }

    // The scene's service of type T (a SceneServiceOf<T> made from a Scene&), created on first use.
    template <class T> T& Service()
    {
        if (T* existing = ServiceIfAny<T>())
            return *existing;
        auto made = std::make_unique<T>(*this);
        T& service = *made;
        setService(T::TypeSlot(), std::move(made));
        return service;
    }
    // The scene's service of type T when one exists, else null.
    template <class T> T* ServiceIfAny() const
    {
        const size_t slot = static_cast<size_t>(T::TypeSlot());
        return slot < services.size() ? static_cast<T*>(services[slot].get()) : nullptr;
    }
    // The first broken invariant of the scene's component lists, or "" (see MomentLists and
    // ComponentIndex). Debug and sanitizer builds check it at the end of every frame.
    std::string Validate() const;
    // Tells every service that the hierarchy under object changed.
    void NotifySubtreeMoved(SceneObject& object);

    // Per-moment dispatch, called by the engine's frame loop: pending Start calls first, then the
    // moment for every component live at the beginning of the pass whose type implements it, in
    // the order they became live. Components that stop being live during the pass are skipped;
    // ones that become live during it wait for the next pass. The cost follows the components
    // that implement the moment, not the size of the scene.
    void RunFixedUpdate();
    // The per-frame pass (as RunFixedUpdate).
    void RunUpdate();
    // The late pass, after routines (as RunFixedUpdate).
    void RunLateUpdate();
    // Resumes routines whose wait has ended at game time now.
    void ResumeRoutines(double now);
    // End of frame: carries out pending destructions and frees objects destroyed this frame.
    void EndFrame();

    // Registers a routine started by owner (used by Component::StartRoutine).
    void AddRoutine(Component& owner, Routine routine);
    // Ends the routines of owner.
    void StopRoutines(const Component& owner);
    // Number of routines still running (tests, diagnostics).
    size_t RoutineCount() const;

    // Calls one moment on component with failures caught and logged with the object as context.
    template <class F> static void Call(Component& component, F&& f);

    // Hands over the objects with transform watchers at or below them whose transform changed
    // since the last call, each once, and empties the list; destroyed ones are left out.
    void TakeMovedObjects(std::vector<std::shared_ptr<SceneObject>>& moved);

    // Live components listed for a moment (tests, diagnostics).
    size_t ListedComponents(Moment moment) const { return moments.Count(moment); }

private:
    friend class SceneProbe; // tests that break the component lists on purpose
    friend class SceneObject;
    struct RoutineEntry
    {
        ComponentHandle<Component> Owner;
        double ResumeAt = 0.0;
        Routine Body;
        bool Finished = false;
    };

    template <class F> void runPass(Moment moment, F&& call);
    void runStarts();
    void removeRoot(SceneObject& object);
    void queueDestroy(std::shared_ptr<SceneObject> object);
    void keepUntilEndOfFrame(std::shared_ptr<SceneObject> object);
    void keepUntilEndOfFrame(std::unique_ptr<Component> component);
    void destroyAll();

    bool running = false;
    std::vector<std::shared_ptr<SceneObject>> roots;
    size_t rootHoles = 0;
    std::map<std::string, std::shared_ptr<SceneObject>, std::less<>> templates;
    MomentLists moments;
    // Walks close holes, so the walking accessors above stay const for their callers.
    mutable ComponentIndex index;
    std::vector<std::weak_ptr<SceneObject>> movedObjects;
    std::vector<std::shared_ptr<SceneObject>> pendingDestroy;
    std::vector<std::shared_ptr<SceneObject>> graveyard;
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    std::vector<RoutineEntry> routines;
    // Indexed by service type slot; empty slots are null. Cleared last when the scene ends.
    std::vector<std::unique_ptr<SceneService>> services;

    void setService(int slot, std::unique_ptr<SceneService> service);
};

template <class F> void Scene::Call(Component& component, F&& f)
{
    try
    {
        f(component);
    }
    catch (const std::exception& error)
    {
        Log::Error(error.what(), component.Object());
    }
}
