#include "culling/Room.h"

#include "engine/core/Random.h"
#include "engine/scene/Scene.h"

Room::Room() : Color(::Color::HSVToRGB(Random::Value(), 1.0f, 1.0f))
{
    // Rooms made by a running game start hidden: the occlusion culling shows what is seen.
    Scene* scene = Scene::Current();
    Visible = !(scene && scene->IsRunning());
}

void Room::SetVisibility(bool visible)
{
    if (!VisibilityOutdated && visible == Visible)
        return;
    Visible = visible;
    VisibilityOutdated = false;
    for (const auto& handle : Renderers)
        if (RenderHandle* renderer = handle.Get())
            BlockRenderers::SetEnabled(*renderer, visible);
}

void Room::SetBlocksActive(bool active) const
{
    for (const RoomSlot& slot : Slots)
    {
        SceneObject* instance = slot.Instance.Get();
        if (BlockRenderers::Switchable(instance))
            instance->SetActive(active);
    }
}
