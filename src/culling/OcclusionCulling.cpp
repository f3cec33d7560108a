#include "culling/OcclusionCulling.h"

#include "culling/CullingData.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

void OcclusionCulling::OnEnable()
{
    cullingData = ComponentHandle<CullingData>(Object()->GetComponent<CullingData>());
}

void OcclusionCulling::OnDisable()
{
    CullingData* data = cullingData.Get();
    // At the end of a scene every block is on its way out; there is nothing to draw again.
    if (!data || Object()->IsDestroyed() || Object()->IsDestroyPending())
        return;
    for (Chunk* chunk : data->ChunksInRange)
    {
        chunk->SetExteriorVisibility(true);
        chunk->SetRoomVisibility(true);
    }
}

void OcclusionCulling::LateUpdate()
{
    Cull();
}

bool OcclusionCulling::passesCamera(const Box& box) const
{
    return Plane::TestPlanesBox(cameraFrustumPlanes, box);
}

void OcclusionCulling::show(Room& room)
{
    if (!room.Visible)
        stats.RoomsShown++;
    room.SetVisibility(true);
}

void OcclusionCulling::Cull()
{
    CameraHandle* camera = Camera.Get();
    if (!camera)
    {
        if (!warnedNoCamera)
            Log::Warning("OcclusionCulling on '" + (Object() ? Object()->GetPath() : std::string("?")) +
                         "' has no Camera; nothing is culled.");
        warnedNoCamera = true;
        return;
    }
    CullingData* data = cullingData.Get();
    if (!data && Object())
        data = (cullingData = ComponentHandle<CullingData>(Object()->GetComponent<CullingData>())).Get();
    if (!data || !data->Initialized())
    {
        if (!warnedNotReady)
            Log::Warning("OcclusionCulling on '" + (Object() ? Object()->GetPath() : std::string("?")) +
                         "' found no initialised CullingData; nothing is culled until the map exists.");
        warnedNotReady = true;
        return;
    }

    stats = {};
    stats.ChunksInRange = static_cast<int>(data->ChunksInRange.size());
    cameraFrustumPlanes = camera->GetFrustumPlanes();
    cameraPosition = camera->Position();
    pathLength = 0;
    std::shared_ptr<Room> room = data->GetRoom(data->GetMapPosition(cameraPosition));
    stats.CameraInRoom = room != nullptr;
    for (Chunk* chunk : data->ChunksInRange)
    {
        chunk->SetRoomVisibility(false);
        chunk->SetExteriorVisibility(!room);
    }
    if (!room)
    {
        ShowOutside({});
        return;
    }
    show(*room);
    // A copy of the handles is not needed: the walk changes visibility only, never the lists.
    for (const auto& portal : room->Portals)
    {
        // A portal the camera stands in (a doorway) counts even when its box is behind the near
        // plane.
        if (!passesCamera(portal->Bounds) && !portal->Bounds.Contains(cameraPosition))
            continue;
        if (portal->FacesCamera(room.get(), cameraPosition))
            showPortal(*portal, false);
    }
}

void OcclusionCulling::showPortal(const Portal& portal, bool insideOnly)
{
    // Entering a portal again with the same flag would repeat the very same steps for ever.
    for (int i = 0; i < pathLength; i++)
        if (path[i].Entered == &portal && path[i].InsideOnly == insideOnly)
            return;
    if (pathLength == MAX_DEPTH)
    {
        stats.DepthCut = true;
        if (!warnedDepth)
            Log::Warning("OcclusionCulling: a portal walk reached " + std::to_string(MAX_DEPTH) +
                         " steps and was cut off there.");
        warnedDepth = true;
        return;
    }
    path[pathLength++] = {&portal, insideOnly};
    stats.PortalsEntered++;

    std::array<Plane, 5> planes = portal.GetFrustumPlanes(cameraPosition);
    std::shared_ptr<Room> room = portal.Follow(cameraPosition);
    if (room)
    {
        show(*room);
        for (const auto& next : room->Portals)
        {
            if (next.get() == &portal || !next->FacesCamera(room.get(), cameraPosition))
                continue;
            if (!Plane::TestPlanesBox(planes, next->Bounds) || !passesCamera(next->Bounds))
                continue;
            showPortal(*next, insideOnly);
        }
    }
    else if (!insideOnly)
        ShowOutside(planes);
    pathLength--;
}

void OcclusionCulling::ShowOutside(std::span<const Plane> frustumPlanes)
{
    CullingData* data = cullingData.Get();
    if (!data)
        return;
    bool narrowed = !frustumPlanes.empty();
    for (Chunk* chunk : data->ChunksInRange)
    {
        if (narrowed && !Plane::TestPlanesBox(frustumPlanes, chunk->Bounds))
            continue;
        if (!passesCamera(chunk->Bounds))
            continue;
        chunk->SetExteriorVisibility(true);
        for (const auto& portal : chunk->Portals)
        {
            std::shared_ptr<Room> room1 = portal->Room1.lock();
            std::shared_ptr<Room> room2 = portal->Room2.lock();
            if (!room1 == !room2)
                continue;
            if (narrowed && !Plane::TestPlanesBox(frustumPlanes, portal->Bounds))
                continue;
            if (!passesCamera(portal->Bounds) || !portal->FacesCamera(cameraPosition))
                continue;
            show(room1 ? *room1 : *room2);
            showPortal(*portal, true);
        }
    }
}

void OcclusionCulling::DeclareFields(FieldList<OcclusionCulling>& fields)
{
    fields.Add("Camera", &OcclusionCulling::Camera);
}
