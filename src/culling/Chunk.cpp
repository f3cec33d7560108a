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

size_t Chunk::find(Vec3i position) const
{
    for (size_t i = 0; i < held.size(); i++)
        if (held[i].Position == position)
            return i;
    return held.size();
}

void Chunk::AddBlock(const Slot& slot)
{
    SceneObject* instance = slot.Instance.Get();
    if (!instance)
        return;
    // A block registered again at the same position replaces the one before it.
    RemoveBlock(slot);
    size_t first = Renderers.size();
    BlockRenderers::Collect(*instance, Renderers);
    held.push_back({slot.Position, static_cast<uint32_t>(Renderers.size() - first)});
    // The new renderers keep the mode they were made with, so the chunk no longer has one state.
    ExteriorBlocksVisible = true;
    Instances.emplace_back(instance);
    instance->SetActive(inRenderRange);
}

void Chunk::RemoveBlock(const Slot& slot)
{
    size_t index = find(slot.Position);
    if (index == held.size())
        return;
    size_t first = 0;
    for (size_t i = 0; i < index; i++)
        first += held[i].RendererCount;
    auto begin = Renderers.begin() + static_cast<std::ptrdiff_t>(first);
    Renderers.erase(begin, begin + held[index].RendererCount);
    // The entry goes with the block: a later removal at this position, of an interior block or of
    // a block that was never added, must not take renderers of other blocks with it.
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(index));
    Instances.erase(Instances.begin() + static_cast<std::ptrdiff_t>(index));
    if (Instances.empty())
    {
        // The chunk's last block left (its blocks were released far behind the player): its
        // storage goes too, and the chunk keeps only its range state until blocks come back.
        std::vector<ObjectHandle>().swap(Instances);
        BlockRenderers::List().swap(Renderers);
        std::vector<HeldBlock>().swap(held);
    }
}
