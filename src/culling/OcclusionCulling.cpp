#include "culling/OcclusionCulling.h"

#include "culling/CullingData.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace
{
// The unit vectors of the direction indices LEFT, DOWN, BACK, RIGHT, UP, FORWARD.
constexpr Vec3 UNITS[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The calling thread's processor time, which a busy machine stretches far less than wall time;
// 0 where the platform does not tell.
double threadCpuMilliseconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0.0;
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Closer to a portal's plane than this, the camera counts as standing in the opening.
constexpr float IN_OPENING = 1e-3f;

// Asks for what a step through each opening reads first (the portal's walk marks, the marks of
// the room beyond), all before the first step: portals and rooms lie scattered over memory, and
// waiting for each in turn would be most of the pass.
void readAhead(std::span<const Opening> openings)
{
    for (const Opening& opening : openings)
    {
        __builtin_prefetch(&opening.Of->WalkedInPass);
        if (opening.Beyond)
            __builtin_prefetch(&opening.Beyond->ShownInPass);
    }
}

} // namespace

void OcclusionCulling::OnEnable()
{
    cullingData = ComponentHandle<CullingData>(Object()->GetComponent<CullingData>());
    if (CullingData* data = cullingData.Get())
        data->HideNewRooms = true;
}

void OcclusionCulling::OnDisable()
{
    CullingData* data = cullingData.Get();
    // No pass will show the rooms built from now on: they start drawn.
    if (data)
        data->HideNewRooms = false;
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

inline bool OcclusionCulling::inView(const Opening& opening) const
{
    // A portal the camera stands in (a doorway) counts even when its box lies behind the near
    // plane, from inside as from outside.
    return cameraView.PassesFace(opening.Center, opening.Direction) ||
           opening.Bounds().Contains(cameraPosition);
}

void OcclusionCulling::show(Room& room)
{
    if (room.ShownInPass != pass)
    {
        stats.RoomsShown++;
        room.ShownInPass = pass;
    }
    room.SetVisibility(true);
}

void OcclusionCulling::listOnward(Room& room)
{
    if (room.ListedInPass == pass)
        return;
    room.ListedInPass = pass;
    // The room's portals are read in line, from its list of openings; a portal itself is read
    // only once a walk enters it.
    if (room.OpeningsOutdated)
        room.ListOpenings();
    room.FirstOnward = static_cast<uint32_t>(onward.size());
    room.OnwardInside = 0;
    for (const Opening& opening : room.Openings)
        if ((onSide(opening) || inOpening(opening)) && inView(opening))
        {
            onward.push_back(opening);
            room.OnwardInside += opening.Inside ? 1 : 0;
        }
    room.Onward = static_cast<uint32_t>(onward.size()) - room.FirstOnward;
    readAhead(std::span<const Opening>(onward).subspan(room.FirstOnward));
}

inline bool OcclusionCulling::onSide(const Opening& opening) const
{
    // Direction d points from Position1 to Position2; d + 3 the other way.
    Vec3 towards = UNITS[opening.Side1 ? opening.Direction + 3 : opening.Direction];
    return Vec3::Dot(opening.Center - cameraPosition, towards) < 0.0f;
}

inline bool OcclusionCulling::inOpening(const Opening& opening) const
{
    Vec3 offset = opening.Center - cameraPosition;
    float across = opening.Direction == 0 ? offset.x : opening.Direction == 1 ? offset.y : offset.z;
    return std::fabs(across) < IN_OPENING && opening.Bounds().Contains(cameraPosition);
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

    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMilliseconds();
    stats = {};
    stats.ChunksInRange = static_cast<int>(data->ChunksInRange.size());
    cameraFrustumPlanes = camera->GetFrustumPlanes();
    // Every chunk has the same size; the tests take a shorter way for boxes of it.
    chunkBoxSize = data->ChunksInRange.empty() ? Vec3{} : data->ChunksInRange.front()->Bounds.Size;
    cameraView = ViewVolume(cameraFrustumPlanes, chunkBoxSize);
    cameraPosition = camera->Position();
    pathLength = 0;
    onward.clear();
    pass = ++passCounter;
    walk(*data);
    stats.CpuMilliseconds = threadCpuMilliseconds() - cpuStart;
    stats.Milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void OcclusionCulling::walk(CullingData& data)
{
    // Everything in range is hidden and then what is seen shown again, but the renderers are
    // switched only where the outcome differs from what they show: the walk marks what it shows
    // (switching on what was off), and the end of the pass hides what it did not mark. A room that
    // stays in view is thus not switched off and on every frame.
    std::shared_ptr<Room> room = data.GetRoom(data.GetMapPosition(cameraPosition));
    stats.CameraInRoom = room != nullptr;
    if (!room)
    {
        for (Chunk* chunk : data.ChunksInRange)
            chunk->SetExteriorVisibility(true);
        ShowOutside({});
    }
    else
    {
        show(*room);
        listOnward(*room);
        // Read by index: the steps list the portals of the rooms they enter after these.
        for (uint32_t i = 0; i < room->Onward; i++)
            showPortal(onward[room->FirstOnward + i], false);
    }
    for (Chunk* chunk : data.ChunksInRange)
    {
        for (const auto& listed : chunk->Rooms)
            if (listed->ShownInPass != pass)
                listed->SetVisibility(false);
        if (room && chunk->ExteriorShownInPass != pass)
            chunk->SetExteriorVisibility(false);
    }
}

void OcclusionCulling::showPortal(const Opening opening, bool insideOnly)
{
    const Portal& portal = *opening.Of;
    // What lies beyond a portal depends on the portal, the camera and the flag alone, so a portal
    // entered once in this pass with the same flag has shown all it can (and entering it again on
    // its own path would repeat the same steps for ever). A camera standing in the opening is the
    // exception: the room beyond is the one not come from, so only the path is checked then.
    const bool standing = inOpening(opening);
    uint64_t& walked = portal.WalkedInPass[insideOnly ? 1 : 0];
    if (!standing && walked == pass)
        return;
    for (int i = 0; i < pathLength; i++)
        if (path[i].Entered == &portal && path[i].InsideOnly == insideOnly)
            return;
    if (pathLength == MAX_DEPTH || stats.PortalsEntered >= PortalBudget)
    {
        stats.WalkCut = true;
        showUnwalked(opening, insideOnly);
        return;
    }
    path[pathLength++] = {&portal, insideOnly};
    if (!standing)
        walked = pass;
    stats.PortalsEntered++;

    // A camera standing in the opening sees the whole side it faces: the room beyond is the one
    // not come from, and only the camera's own view limits what lies behind it. The view through
    // the opening is worked out only once a portal beyond needs it.
    std::array<Plane, 5> planes{};
    bool planesMade = standing;
    auto narrowed = [&]() -> std::span<const Plane>
    {
        if (!planesMade)
        {
            planes = portal.GetFrustumPlanes(cameraPosition);
            planesMade = true;
        }
        return standing ? std::span<const Plane>() : std::span<const Plane>(planes);
    };
    ViewVolume through;
    bool throughMade = standing;
    // Openings are listed from the side the walk comes from, so the room beyond is the one not
    // come from; the camera is on that side too, or stands in the opening.
    if (Room* room = opening.Beyond)
    {
        show(*room);
        listOnward(*room);
        // A walk from outside never leads out again: only portals to other rooms can show more.
        for (uint32_t i = 0; i < room->Onward && !(insideOnly && room->OnwardInside == 0); i++)
        {
            // A copy: the steps below list more openings, which can move the list.
            const Opening next = onward[room->FirstOnward + i];
            if (next.Of == &portal || (insideOnly && !next.Inside))
                continue;
            if (!throughMade)
            {
                through = ViewVolume(narrowed(), chunkBoxSize);
                throughMade = true;
            }
            if (!through.PassesFace(next.Center, next.Direction))
                continue;
            showPortal(next, insideOnly);
        }
    }
    else if (!insideOnly)
        ShowOutside(narrowed());
    pathLength--;
}

void OcclusionCulling::showUnwalked(const Opening& opening, bool insideOnly)
{
    // A walk from a room enters only portals that lead on in the camera's view (from outside only
    // those to other rooms), each step narrowing what the next may be; following all of them,
    // without narrowing, shows every room the walk would show, each room once. The rooms go on a
    // list rather than the call stack: there can be thousands, and each opening onto the outside
    // on the way starts further steps in between.
    const size_t base = spreading.size();
    stepUnwalked(opening, insideOnly);
    while (spreading.size() > base)
    {
        Room& room = *spreading.back();
        spreading.pop_back();
        listOnward(room);
        if (insideOnly && room.OnwardInside == 0)
            continue;
        // Read by index: the outside seen on the way lists the portals of further rooms.
        for (uint32_t i = 0; i < room.Onward; i++)
        {
            const Opening next = onward[room.FirstOnward + i];
            if (!insideOnly || next.Inside)
                stepUnwalked(next, insideOnly);
        }
    }
}

void OcclusionCulling::stepUnwalked(const Opening opening, bool insideOnly)
{
    const Portal& portal = *opening.Of;
    // The room beyond and the view of the outside are those a walked step takes.
    const bool standing = inOpening(opening);
    if (!standing)
    {
        uint64_t& walked = portal.WalkedInPass[insideOnly ? 1 : 0];
        if (walked == pass)
            return;
        walked = pass;
    }
    if (Room* room = opening.Beyond)
    {
        // Reached without the flag, a room had every portal onward followed: that covers a step
        // with it.
        if (room->ReachedInPass == pass && (room->ReachedEverywhere || insideOnly))
            return;
        room->ReachedEverywhere = room->ReachedInPass == pass || !insideOnly;
        room->ReachedInPass = pass;
        show(*room);
        stats.RoomsUnwalked++;
        spreading.push_back(room);
        // Its openings are read when the spreading comes back to it, soon.
        __builtin_prefetch(room->Openings.data());
    }
    else if (!insideOnly)
    {
        std::array<Plane, 5> planes{};
        if (!standing)
            planes = portal.GetFrustumPlanes(cameraPosition);
        ShowOutside(standing ? std::span<const Plane>() : std::span<const Plane>(planes));
    }
}

void OcclusionCulling::ShowOutside(std::span<const Plane> frustumPlanes)
{
    CullingData* data = cullingData.Get();
    if (!data)
        return;
    const ViewVolume within(frustumPlanes, chunkBoxSize);
    for (Chunk* chunk : data->ChunksInRange)
    {
        if (!within.PassesBox(chunk->Bounds) || !cameraView.PassesBox(chunk->Bounds))
            continue;
        chunk->ExteriorShownInPass = pass;
        chunk->SetExteriorVisibility(true);
        // Only the chunk's portals with one room, read in line; a portal itself is read only once
        // it passes the tests.
        if (chunk->OpeningsOutdated)
            chunk->ListOpenings();
        seen.clear();
        for (const Opening& opening : chunk->Openings)
        {
            // The cheap test first: half the openings face away. The camera must stand on the side
            // without a room (Portal::FacesCamera).
            if (!(onSide(opening) || inOpening(opening)))
                continue;
            if (!within.PassesFace(opening.Center, opening.Direction))
                continue;
            if (inView(opening))
                seen.push_back(opening);
        }
        readAhead(seen);
        for (size_t i = 0; i < seen.size(); i++)
        {
            // The next room's openings are asked for while this one is shown.
            if (i + 1 < seen.size())
                __builtin_prefetch(seen[i + 1].Beyond->Openings.data());
            const Opening& opening = seen[i];
            Room& room = *opening.Beyond;
            show(room);
            // From outside only the room's portals to other rooms can show more; a room without
            // any in view shows nothing further.
            listOnward(room);
            if (room.OnwardInside != 0)
                showPortal(opening, true);
        }
    }
}

void OcclusionCulling::DeclareFields(FieldList<OcclusionCulling>& fields)
{
    fields.Add("Camera", &OcclusionCulling::Camera);
}
