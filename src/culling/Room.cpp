#include "culling/Room.h"

#include "engine/core/Random.h"
#include "engine/scene/Scene.h"

Room::Room() : Color(::Color::HSVToRGB(Random::Value(), 1.0f, 1.0f))
{
    // Rooms made by a running game start hidden: the occlusion culling shows what is seen.
    Scene* scene = Scene::Current();
    Visible = !(scene && scene->IsRunning());
}

void Room::ListOpenings()
{
    Openings.clear();
    for (const auto& portal : Portals)
        Openings.push_back(Opening::From(*portal, this));
    OpeningsOutdated = false;
}

void Room::SetVisibility(bool visible)
{
    if (!VisibilityOutdated && visible == Visible)
        return;
    Visible = visible;
    VisibilityOutdated = false;
    // A hidden room still casts its shadows into what is seen (sunlight through a window falls
    // past rooms the camera cannot see), so it is only taken out of the drawn picture.
    ShadowMode mode = visible ? ShadowMode::Normal : ShadowMode::ShadowsOnly;
    for (const auto& handle : Renderers)
        if (RenderHandle* renderer = handle.Get())
            renderer->Shadows = mode;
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
