#pragma once

#include "engine/render/RenderHandle.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/SceneObject.h"

#include <vector>

// Weak lists of the renderers of built blocks, as the culling collects and switches them.
// Every list may hold handles of renderers that are gone; all operations skip those. Main thread.
class BlockRenderers
{
public:
    using List = std::vector<ComponentHandle<RenderHandle>>;

    // Appends the render handles of instance and of its descendants whose own active flag is set,
    // depth first. The instance's own flag is not asked: a block deactivated by the range culling
    // still lists its renderers.
    static void Collect(const SceneObject& instance, List& into);
    // Removes the first handle in list that refers to the same renderer as handle (a dead handle
    // removes one dead handle); returns whether one was removed.
    static bool RemoveFirst(List& list, const ComponentHandle<RenderHandle>& handle);
    // Whether an object can still be switched: it exists and is not about to be destroyed.
    static bool Switchable(const SceneObject* object)
    {
        return object && !object->IsDestroyed() && !object->IsDestroyPending() &&
               !destroyPendingAbove(*object);
    }

private:
    static bool destroyPendingAbove(const SceneObject& object);
};
