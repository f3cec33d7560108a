#include "culling/Chunk.h"

#include "culling/Portal.h"
#include "culling/Room.h"
#include "solver/Slot.h"

#include <algorithm>

Chunk::Chunk(Box bounds) : Bounds(bounds) {}

void Chunk::SetInRenderRange(bool value)
{
    inRenderRange = value;
    for (const ObjectHandle& handle : Instances)
    {
        SceneObject* instance = handle.Get();
        if (BlockRenderers::Switchable(instance))
            instance->SetActive(value);
    }
    for (const auto& room : Rooms)
        room->SetBlocksActive(value);
}

void Chunk::SetExteriorVisibility(bool value)
{
    if (value == ExteriorBlocksVisible)
        return;
    ShadowMode mode = value ? ShadowMode::Normal : ShadowMode::ShadowsOnly;
    for (const auto& handle : Renderers)
        if (RenderHandle* renderer = handle.Get())
            renderer->Shadows = mode;
    ExteriorBlocksVisible = value;
}

void Chunk::ListOpenings()
{
    Openings.clear();
    for (const auto& portal : Portals)
        if ((portal->Room1 != nullptr) != (portal->Room2 != nullptr))
            Openings.push_back(Opening::From(*portal, nullptr));
    // A chunk far behind the player loses its portals for good: its storage goes with them.
    if (Openings.empty())
        std::vector<Opening>().swap(Openings);
    OpeningsOutdated = false;
}

void Chunk::SetRoomVisibility(bool value)
{
    for (const auto& room : Rooms)
        room->SetVisibility(value);
}

void Chunk::AddBlock(const Slot& slot)
{
    SceneObject* instance = slot.Instance.Get();
    if (!instance)
        return;
    // A block registered again at the same position replaces the one before it.
    RemoveBlock(slot);
    BlockRenderers::List& captured = renderersByPosition[slot.Position];
    BlockRenderers::Collect(*instance, captured);
    Renderers.insert(Renderers.end(), captured.begin(), captured.end());
    // The new renderers keep the mode they were made with, so the chunk no longer has one state.
    ExteriorBlocksVisible = true;
    Instances.emplace_back(instance);
    instanceByPosition[slot.Position] = ObjectHandle(instance);
    instance->SetActive(inRenderRange);
}

void Chunk::RemoveBlock(const Slot& slot)
{
    auto found = renderersByPosition.find(slot.Position);
    if (found == renderersByPosition.end())
        return;
    for (const auto& handle : found->second)
        BlockRenderers::RemoveFirst(Renderers, handle);
    // The entry goes with the block: a later removal at this position, of an interior block or of
    // a block that was never added, must not take renderers of other blocks with it.
    renderersByPosition.erase(found);
    auto instance = instanceByPosition.find(slot.Position);
    if (instance != instanceByPosition.end())
    {
        auto it = std::find(Instances.begin(), Instances.end(), instance->second);
        if (it != Instances.end())
            Instances.erase(it);
        instanceByPosition.erase(instance);
    }
    if (Instances.empty())
    {
        // The chunk's last block left (its blocks were released far behind the player): its
        // storage goes too, and the chunk keeps only its range state until blocks come back.
        std::vector<ObjectHandle>().swap(Instances);
        BlockRenderers::List().swap(Renderers);
        decltype(renderersByPosition)().swap(renderersByPosition);
        decltype(instanceByPosition)().swap(instanceByPosition);
    }
}
