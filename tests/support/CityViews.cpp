/*
 * Starts a seeded city, lets it run, then freezes it so that pictures can be taken from repeatable
 * viewpoints and compared. The constructor does the starting and freezing and looks up the map,
 * culling and camera components that the other methods use. Poses derives viewpoints from the
 * finished map, and Draw places the camera at one of them, renders with or without occlusion
 * culling, and returns the picture with timings and counts. The two image helpers work on such
 * pictures and need no city.
 */
#include "CityViews.h"

#include "app/GameComponents.h"
#include "catalogue/Module.h"
#include "culling/CullingData.h"
#include "culling/OcclusionCulling.h"
#include "culling/RangeCulling.h"
#include "engine/core/Random.h"
#include "engine/math/Quat.h"
#include "engine/render/Gl.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/Scene.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "world/CatalogueLibrary.h"
#include "world/GenerateMapNearPlayer.h"
#include "world/MapBehaviour.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <random>
#include <stdexcept>
#include <tuple>

namespace
{
// Lexicographic order by x, then y, then z: (1, 9, 0) comes before (2, 0, 0). Poses sorts with it
// before drawing at random.
bool before(Vec3i a, Vec3i b)
{
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

// The processor time of every thread of the process, the rasteriser's included: the work of a
// frame, which other programs on the machine stretch far less than its wall time.
double processCpuMilliseconds()
{
    // Seconds and nanoseconds are joined into milliseconds: 2 s and 500,000,000 ns give 2500. With
    // several threads busy, the difference of two readings can exceed the wall time between them.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Takes its own copy, so the caller's list keeps its order. When there are no more than count
// entries, all come back, shuffled; an empty list stays empty. The count must not be negative,
// because it is cast to size_t for the resize.
template <class T> std::vector<T> pick(std::vector<T> all, int count, std::mt19937& random)
{
    std::shuffle(all.begin(), all.end(), random);
    if (static_cast<int>(all.size()) > count)
        all.resize(static_cast<size_t>(count));
    return all;
}
} // namespace

// The seed, the assets root and lockstep are process-wide settings, made before the scene starts
// so that generation runs under them from its first frame. Lockstep is still on when this returns;
// the constructor turns it off once its city is frozen, but a direct caller has to do so itself.
std::unique_ptr<Engine> CityViews::StartCity(uint32_t seed)
{
    RegisterGameComponents();
    Random::InitState(seed);
    CatalogueLibrary::SetAssetsRoot(EC_SOURCE_DIR "/assets");
    GenerateMapNearPlayer::SetLockstep(true);
    auto engine = std::make_unique<Engine>(EngineSettings{0.05f, 0.02f, 5, 0.25f});
    engine->LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
    engine->StartScene("Endless City");
    return engine;
}

CityViews::CityViews(int w, int h, uint32_t seed, int frames) : width(w), height(h), surface(w, h)
{
    engine = StartCity(seed);
    engine->Run(frames);
    Scene& scene = *engine->ActiveScene();
    SceneObject* mapObject = scene.Find("Map");
    if (!mapObject)
        throw std::runtime_error("the Endless City has no Map object");
    // Looked up only after the frames have run, since the check below also demands an initialized
    // map. Too few frames therefore end in the exception rather than in a half-ready object.
    map = mapObject->GetComponent<MapBehaviour>();
    data = mapObject->GetComponent<CullingData>();
    occlusion = mapObject->GetComponent<OcclusionCulling>();
    range = mapObject->GetComponent<RangeCulling>();
    camera = CameraHandle::Main();
    if (!map || !data || !occlusion || !range || !camera || !map->Initialized())
        throw std::runtime_error("the Endless City's map object lacks its map or culling components");
    // Freeze the city: no more chunks, everything queued built, rooms complete.
    mapObject->GetComponent<GenerateMapNearPlayer>()->Stop();
    map->BuildAllSlots();
    {
        // The outdated slots are cleared under the map's lock, and the inner block releases it
        // before the next frame runs.
        std::lock_guard lock(map->MapLock());
        data->ClearOutdatedSlots();
    }
    engine->Run(1);
    GenerateMapNearPlayer::SetLockstep(false);
}

CityViews::~CityViews() = default;

// One generator with a fixed seed serves all kinds in turn, so the same city and perKind give the
// same poses. Changing how many numbers one kind draws shifts the choices of the kinds after it.
std::vector<CityViews::Pose> CityViews::Poses(int perKind) const
{
    std::mt19937 random(12345);
    InfiniteMap& grid = *map->GetMap();
    std::vector<Vec3i> streets, roofs, rooms;
    for (Slot* slot : grid.GetAllSlots())
    {
        Vec3i p = slot->Position;
        if (!slot->Collapsed())
            continue;
        bool built = static_cast<bool>(slot->Instance);
        Vec3i up = p + Vec3i{0, 1, 0};
        // Air is a collapsed slot without an instance. This relies on the constructor having built
        // all slots, as an unbuilt block would look the same. A slot above that is missing or not
        // yet collapsed does not count as air.
        bool airAbove =
            grid.IsSlotInitialized(up) && grid.GetSlot(up)->Collapsed() && !grid.GetSlot(up)->Instance;
        if (built && p.y == 0 && airAbove && !slot->Module->Prototype->IsInterior)
            streets.push_back(p);
        if (built && p.y >= 2 && airAbove)
            roofs.push_back(p);
        // The lists may overlap: a room's cell can also be a street or a roof.
        if (data->GetRoom(p))
            rooms.push_back(p);
    }
    // Sorting first makes the seeded shuffle depend on the positions alone, not on the order in
    // which the map lists its slots.
    for (auto* list : {&streets, &roofs, &rooms})
        std::sort(list->begin(), list->end(), before);

    std::vector<Pose> poses;
    auto centre = [&](Vec3i p)
    {
        return map->GetWorldspacePosition(p);
    };
    for (Vec3i p : pick(streets, perKind, random))
    {
        Vec3 eye = centre(p) + Vec3{0, 1.7f, 0};
        float angle = static_cast<float>(random() % 360) * 3.14159265f / 180.0f;
        // The horizontal part has length 1, so a drop of 0.1 tilts the view about 6 degrees down.
        poses.push_back({"street", eye, eye + Vec3{std::cos(angle), -0.1f, std::sin(angle)}});
    }
    for (Vec3i p : pick(rooms, perKind, random))
    {
        Vec3 eye = centre(p) + Vec3{0, 0.3f, 0};
        int side = static_cast<int>(random() % 4);
        Vec3 directions[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
        poses.push_back({"room", eye, eye + directions[side]});
    }
    // Openings between a room and the outside, across x or z.
    std::vector<std::shared_ptr<Portal>> openings;
    for (const auto& [position, places] : data->PortalsByPosition())
        for (const auto& portal : places)
            if (portal && portal->Direction != 1 && !portal->Room1 != !portal->Room2)
                openings.push_back(portal);
    // Portals can share Position1, so Direction breaks the tie and keeps the order repeatable.
    std::sort(openings.begin(), openings.end(),
              [](const auto& a, const auto& b)
              {
                  return before(a->Position1, b->Position1) ||
                         (a->Position1 == b->Position1 && a->Direction < b->Direction);
              });
    for (const auto& portal : pick(openings, perKind * 2, random))
    {
        // Outward: from the room's cell towards the other.
        Vec3 axis = portal->Direction == 0 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
        // With Direction 0 and Room1 set, outward is (-1, 0, 0): an eye 0.6 inside the room sits
        // at face x + 0.6 and looks at face x - 5.
        Vec3 outward = portal->Room1 ? -axis : axis;
        Vec3 face = portal->Bounds.Center + Vec3{0, 0.1f, 0};
        bool window = poses.size() % 2 == 0;
        if (window)
            poses.push_back({"window", face - outward * 0.6f, face + outward * 5.0f});
        else
        {
            poses.push_back({"doorway, looking out", face - outward * 0.1f, face + outward * 5.0f});
            poses.push_back({"doorway, looking in", face + outward * 0.1f, face - outward * 5.0f});
        }
    }
    for (Vec3i p : pick(roofs, perKind, random))
    {
        Vec3 eye = centre(p) + Vec3{0, 2.5f, 0};
        float angle = static_cast<float>(random() % 360) * 3.14159265f / 180.0f;
        poses.push_back({"roof", eye, eye + Vec3{std::cos(angle), -0.3f, std::sin(angle)}});
    }
    Vec3 middle = map->GetWorldspacePosition({0, 0, 0});
    for (int i = 0; i < perKind; i++)
    {
        // Spaces the eyes evenly on a circle of radius 20, 30 above the middle: perKind 4 gives 0,
        // 90, 180 and 270 degrees. With perKind 0 the loop never runs, so nothing divides by zero.
        float angle = static_cast<float>(i) * 2.0f * 3.14159265f / static_cast<float>(perKind);
        Vec3 eye = middle + Vec3{std::cos(angle) * 20.0f, 30.0f, std::sin(angle) * 20.0f};
        poses.push_back({"flying", eye, middle});
    }
    return poses;
}

// The pose's target must differ from its position, or there is no direction to look along. The
// range is updated last, once the camera stands in its new place.
void CityViews::Place(const Pose& pose)
{
    SceneObject* object = camera->Object();
    object->SetWorldPosition(pose.Position);
    object->SetWorldRotation(Quat::LookRotation(pose.Target - pose.Position));
    camera->Aspect = static_cast<float>(width) / static_cast<float>(height);
    range->UpdateRange();
}

// Placing the camera, the range update and the pixel readback lie outside the timings; culling,
// when on, lies inside both frame times. CullMilliseconds is set only when culling is on.
CityViews::View CityViews::Draw(const Pose& pose, bool culling)
{
    View view;
    Place(pose);
    surface.BeginFrame();
    const double cpuStart = processCpuMilliseconds();
    auto start = std::chrono::steady_clock::now();
    if (culling)
    {
        occlusion->SetEnabled(true);
        occlusion->Cull();
        view.CullMilliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    else
        occlusion->SetEnabled(false);
    // The frame as the game draws it: from the scene's list of live renderers.
    renderer.Render(*engine->ActiveScene(), *camera, width, height);
    // The software rasteriser works asynchronously; wait so the time covers the whole frame.
    glFinish();
    view.FrameMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    view.FrameCpuMilliseconds = processCpuMilliseconds() - cpuStart;
    // Read before EndFrame, while the frame is still open on the surface.
    view.Picture = surface.ReadPixels();
    surface.EndFrame();
    view.Stats = renderer.Stats();
    // The counts describe the frame just drawn, so they are taken before the culling switch or the
    // camera changes again. In the loops below, renderer is a local handle that hides the member
    // of the same name.
    for (const Chunk* chunk : data->ChunksInRange)
    {
        for (const auto& room : chunk->Rooms)
        {
            view.Rooms++;
            view.RoomsHidden += room->Visible ? 0 : 1;
        }
        for (const auto& handle : chunk->Renderers)
            if (RenderHandle* renderer = handle.Get())
                (renderer->Shadows == ShadowMode::Normal ? view.ExteriorDrawn : view.ExteriorShadowsOnly)++;
    }
    // Triangles handed to the main pass: every drawn renderer of the city, before the renderer's
    // own view-volume test.
    for (RenderHandle* renderer : map->Object()->GetComponentsInChildren<RenderHandle>())
        if (static_cast<const Component*>(renderer)->Enabled() && renderer->Shadows == ShadowMode::Normal &&
            renderer->GetMesh())
            view.Triangles += static_cast<long>(renderer->GetMesh()->Triangles.size() / 3);
    // Leaves culling enabled whichever way this frame was drawn.
    occlusion->SetEnabled(true);
    return view;
}

// Both pictures are walked by the size of the first, so the second must be at least as large.
// Alpha is ignored, and a pixel counts once however many channels differ. With tolerance 8, a
// difference of 8 passes and 9 counts.
long CityViews::DifferingPixels(const Image& a, const Image& b, int tolerance)
{
    long count = 0;
    for (int y = 0; y < a.Height(); y++)
        for (int x = 0; x < a.Width(); x++)
        {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            for (int c = 0; c < 3; c++)
                if (std::abs(p[c] - q[c]) > tolerance)
                {
                    count++;
                    break;
                }
        }
    return count;
}

// Pictures of 100 x 50 and 80 x 60 give one of 180 x 60, with the right one's first pixel at x =
// 100. Nothing is copied into the strip below the shorter picture.
Image CityViews::SideBySide(const Image& left, const Image& right)
{
    Image result(left.Width() + right.Width(), std::max(left.Height(), right.Height()));
    for (int y = 0; y < left.Height(); y++)
        for (int x = 0; x < left.Width(); x++)
            std::copy_n(left.At(x, y), 4, result.At(x, y));
    for (int y = 0; y < right.Height(); y++)
        for (int x = 0; x < right.Width(); x++)
            std::copy_n(right.At(x, y), 4, result.At(left.Width() + x, y));
    return result;
}
