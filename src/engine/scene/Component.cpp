#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

Component::Component() : lifeToken(std::make_shared<char>(0)) {}

// A copy is a new component: it gets its own life token and starts unattached and not started.
Component::Component(const Component& other) : enabled(other.enabled), lifeToken(std::make_shared<char>(0)) {}

Component::~Component()
{
    // Normally gone from the scene's lists when it stopped being live; never leave a dangling entry.
    if (listedIn)
        listedIn->Leave(*this);
    if (indexedIn)
        indexedIn->Leave(*this);
}

void Component::SetEnabled(bool value)
{
    if (enabled == value)
        return;
    enabled = value;
    if (object)
        object->refreshComponent(*this);
}

void Component::StartRoutine(Routine routine)
{
    Scene* scene = object ? object->GetScene() : nullptr;
    if (!scene || !scene->IsRunning())
    {
        Log::Error("A routine was started on a component outside a running scene; it does not run.", object);
        return;
    }
    if (!live)
    {
        Log::Warning("A routine was started on a component that is not active; it does not run.");
        return;
    }
    scene->AddRoutine(*this, std::move(routine));
}

void Component::StopAllRoutines()
{
    if (Scene* scene = object ? object->GetScene() : nullptr)
        scene->StopRoutines(*this);
}
