#include "culling/BlockRenderers.h"

#include <algorithm>

namespace
{
void collectBelow(const SceneObject& object, BlockRenderers::List& into)
{
    // Read in place: a list of components made for every object would cost an allocation each.
    for (const auto& component : object.GetAllComponents())
        if (auto* renderer = dynamic_cast<RenderHandle*>(component.get()))
            into.emplace_back(renderer);
    for (const auto& child : object.GetChildren())
        if (child->ActiveSelf())
            collectBelow(*child, into);
}
} // namespace

void BlockRenderers::Collect(const SceneObject& instance, List& into)
{
    collectBelow(instance, into);
}

bool BlockRenderers::RemoveFirst(List& list, const ComponentHandle<RenderHandle>& handle)
{
    auto it = std::find(list.begin(), list.end(), handle);
    if (it == list.end())
        return false;
    // Only one entry goes, and the rest keep their order.
    list.erase(it);
    return true;
}

bool BlockRenderers::destroyPendingAbove(const SceneObject& object)
{
    // Destroying a parent takes its subtree with it at the end of the frame.
    for (const SceneObject* o = object.GetParent(); o; o = o->GetParent())
        if (o->IsDestroyPending())
            return true;
    return false;
}
