#include "engine/scene/Scene.h"

#include "engine/core/DebugChecks.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cassert>

namespace
{
Scene* currentScene = nullptr;
}

Scene::Scene(std::string name, int index) : Name(std::move(name)), Index(index) {}

Scene::~Scene()
{
    destroyAll();
    if (currentScene == this)
        currentScene = nullptr;
}

Scene* Scene::Current()
{
    return currentScene;
}

void Scene::Run()
{
    currentScene = this;
    if (running)
        return;
    running = true;
    for (size_t i = 0; i < roots.size(); i++)
        if (std::shared_ptr<SceneObject> root = roots[i])
            root->refreshLive(true);
}

SceneObject* Scene::AddRoot(std::shared_ptr<SceneObject> object)
{
    if (!object || object->parent || object->scene || object->destroyed)
        return nullptr;
    object->scene = this;
    object->rootIndex = roots.size();
    roots.push_back(object);
    if (running)
        object->refreshLive(true);
    return object.get();
}

SceneObject* Scene::CreateObject(std::string name)
{
    return AddRoot(SceneObject::Create(std::move(name)));
}

std::vector<SceneObject*> Scene::GetRootObjects() const
{
    std::vector<SceneObject*> result;
    for (const auto& root : roots)
        if (root)
            result.push_back(root.get());
    return result;
}

SceneObject* Scene::Find(std::string_view path) const
{
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    SceneObject* found = nullptr;
    for (const auto& root : roots)
        if (root && root->Name == first)
        {
            found = root.get();
            break;
        }
    while (found && slash != std::string_view::npos)
    {
        path = path.substr(slash + 1);
        slash = path.find('/');
        found = found->FindChild(path.substr(0, slash));
    }
    return found;
}

void Scene::AddTemplate(std::shared_ptr<SceneObject> object)
{
    assert(object && !object->parent);
    std::string name = object->Name;
    templates[name] = std::move(object);
}

SceneObject* Scene::FindTemplate(std::string_view name) const
{
    auto it = templates.find(name);
    return it == templates.end() ? nullptr : it->second.get();
}

void Scene::setService(int slot, std::unique_ptr<SceneService> service)
{
    if (services.size() <= static_cast<size_t>(slot))
        services.resize(static_cast<size_t>(slot) + 1);
    services[static_cast<size_t>(slot)] = std::move(service);
}

void Scene::NotifySubtreeMoved(SceneObject& object)
{
    for (const std::unique_ptr<SceneService>& service : services)
        if (service)
            service->SubtreeMoved(object);
}

void Scene::TakeMovedObjects(std::vector<std::shared_ptr<SceneObject>>& moved)
{
    for (const std::weak_ptr<SceneObject>& entry : movedObjects)
        if (std::shared_ptr<SceneObject> object = entry.lock())
        {
            object->moveQueued = false;
            if (!object->destroyed)
                moved.push_back(std::move(object));
        }
    movedObjects.clear();
}

void Scene::removeRoot(SceneObject& object)
{
    assert(object.scene == this && object.rootIndex < roots.size() &&
           roots[object.rootIndex].get() == &object);
    // The slot is left empty and compacted at the end of the frame, so that a pass walking the
    // roots keeps its place and removal stays O(1).
    roots[object.rootIndex].reset();
    object.scene = nullptr;
    rootHoles++;
}

void Scene::runStarts()
{
    // Only the components that became live since the last pass are here; ones that become live
    // during these calls wait for the next pass.
    size_t count = moments.Size(Moment::Start);
    for (size_t i = 0; i < count; i++)
        if (Component* c = moments.At(Moment::Start, i))
        {
            moments.LeaveStart(*c);
            if (c->live && !c->started)
            {
                c->started = true;
                Call(*c, [](Component& x) { x.Start(); });
            }
        }
    moments.Compact(Moment::Start);
}

template <class F> void Scene::runPass(Moment moment, F&& call)
{
    moments.Compact(moment);
    // The members at the beginning of the pass; later ones are appended beyond this count.
    size_t count = moments.Size(moment);
    runStarts();
    for (size_t i = 0; i < count; i++)
        if (Component* c = moments.At(moment, i))
            Call(*c, call);
}

void Scene::RunFixedUpdate()
{
    runPass(Moment::FixedUpdate, [](Component& x) { x.FixedUpdate(); });
}

void Scene::RunUpdate()
{
    runPass(Moment::Update, [](Component& x) { x.Update(); });
}

void Scene::RunLateUpdate()
{
    runPass(Moment::LateUpdate, [](Component& x) { x.LateUpdate(); });
}

void Scene::AddRoutine(Component& owner, Routine routine)
{
    // A routine runs up to its first wait right away, as part of the call that started it.
    try
    {
        routine.Resume();
    }
    catch (const std::exception& error)
    {
        Log::Error(std::string("A routine failed: ") + error.what(), owner.Object());
        return;
    }
    if (routine.Done())
        return;
    RoutineEntry entry;
    entry.Owner = ComponentHandle<Component>(&owner);
    entry.ResumeAt = Time::TimeSinceStart() + std::max(0.0f, routine.RequestedWait());
    entry.Body = std::move(routine);
    routines.push_back(std::move(entry));
}

void Scene::StopRoutines(const Component& owner)
{
    for (RoutineEntry& entry : routines)
        if (entry.Owner.Get() == &owner || !entry.Owner)
            entry.Finished = true;
}

size_t Scene::RoutineCount() const
{
    return std::count_if(routines.begin(), routines.end(), [](const RoutineEntry& e) { return !e.Finished; });
}

void Scene::ResumeRoutines(double now)
{
    // Routines started while this pass runs are appended and wait for a later frame; entries
    // are re-read by index because appending may move them.
    size_t count = routines.size();
    for (size_t i = 0; i < count; i++)
    {
        if (routines[i].Finished)
            continue;
        Component* owner = routines[i].Owner.Get();
        if (!owner || !owner->Object() || !owner->Object()->ActiveInHierarchy())
        {
            routines[i].Finished = true;
            continue;
        }
        // A wait of zero ends in the next frame: the routine never resumes in the frame it waited.
        // The tolerance absorbs the rounding of summed frame times (50 frames of 0.02 s are 1 s).
        if (routines[i].ResumeAt > now + 1e-6)
            continue;
        Routine body = std::move(routines[i].Body);
        try
        {
            body.Resume();
        }
        catch (const std::exception& error)
        {
            Log::Error(std::string("A routine failed: ") + error.what(), owner->Object());
            routines[i].Finished = true;
            continue;
        }
        if (routines[i].Finished || body.Done())
        {
            routines[i].Finished = true;
            continue;
        }
        routines[i].ResumeAt = now + std::max(0.0f, body.RequestedWait());
        routines[i].Body = std::move(body);
    }
    std::erase_if(routines, [](const RoutineEntry& e) { return e.Finished; });
}

void Scene::queueDestroy(std::shared_ptr<SceneObject> object)
{
    pendingDestroy.push_back(std::move(object));
}

void Scene::keepUntilEndOfFrame(std::shared_ptr<SceneObject> object)
{
    graveyard.push_back(std::move(object));
}

void Scene::keepUntilEndOfFrame(std::unique_ptr<Component> component)
{
    componentGraveyard.push_back(std::move(component));
}

void Scene::EndFrame()
{
    // OnDestroy may ask for more destruction: keep going until nothing is pending.
    while (!pendingDestroy.empty())
    {
        std::vector<std::shared_ptr<SceneObject>> batch;
        batch.swap(pendingDestroy);
        for (auto& object : batch)
        {
            object->destroyPending = false;
            object->DestroyImmediate();
        }
    }
    graveyard.clear();
    componentGraveyard.clear();
    if (rootHoles > 0)
    {
        std::erase(roots, nullptr);
        for (size_t i = 0; i < roots.size(); i++)
            roots[i]->rootIndex = i;
        rootHoles = 0;
    }
    if (DebugChecks::Enabled())
        DebugChecks::Check("the component lists of scene '" + Name + "'", Validate());
}

std::string Scene::Validate() const
{
    std::string fault = moments.Validate();
    return fault.empty() ? index.Validate() : fault;
}

void Scene::destroyAll()
{
    // Not running any more first: objects that OnDisable or OnDestroy create now never go live,
    // so nothing registers with a service (the physics world) that is about to go.
    running = false;
    for (size_t i = 0; i < roots.size(); i++)
        if (std::shared_ptr<SceneObject> root = roots[i])
            root->DestroyImmediate();
    routines.clear();
    // Objects that left for another scene must be able to report their moves there.
    for (const std::weak_ptr<SceneObject>& entry : movedObjects)
        if (std::shared_ptr<SceneObject> object = entry.lock())
            object->moveQueued = false;
    movedObjects.clear();
    pendingDestroy.clear();
    graveyard.clear();
    componentGraveyard.clear();
    roots.clear();
    templates.clear();
    services.clear();
}
