// Frame time of a generated city at 640 x 480, drawn as the game draws it: the shipped catalogue and
// block meshes with see-through glass, building palettes, multisampling and the ground to the
// horizon ("Looks"), against the same blocks drawn plainly (no multisampling, no ground, glass made
// opaque, one material) and, when EC_BENCH_BEFORE_ASSETS names the assets folder of an older kit,
// the older kit's meshes drawn plainly ("Before"), all in one run. Views: 0 aerial, 2 street.

#include "catalogue/BlockPalette.h"
#include "catalogue/CityConstraints.h"
#include "catalogue/Module.h"
#include "catalogue/ModuleData.h"
#include "engine/math/Quat.h"
#include "engine/render/Gl.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Material.h"
#include "engine/render/RenderHandle.h"
#include "engine/render/Renderer.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneObject.h"
#include "solver/InfiniteMap.h"
#include "wfc-solve/CityPictures.h"
#include "world/ChunkSpiral.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int CHUNKS = 36;
constexpr int CHUNK = 4;

[[maybe_unused]] const bool ENVIRONMENT_SET = []
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    return true;
}();

struct Region
{
    std::vector<std::pair<std::string, Vec3i>> Blocks; // module name and slot
    Vec3i Lo{0, 0, 0};
    Vec3i Hi{0, 5, 0};
};

// The region is generated once with the shipped catalogue, then named block by block so another
// kit's catalogue can build the same city.
const Region& region()
{
    static const Region made = []
    {
        auto catalogue = ModuleData::Load(std::string(EC_SOURCE_DIR) + "/assets/catalogue.json");
        InfiniteMap map(6, 7);
        map.ApplyBoundaryConstraints(CityConstraints::Shipped());
        Region r;
        ChunkSpiral spiral;
        for (int i = 0; i < CHUNKS; i++, spiral.Next())
        {
            const Vec3i a = spiral.Current();
            map.CollapseChunk(a, CHUNK);
            r.Lo = {std::min(r.Lo.x, a.x * CHUNK), 0, std::min(r.Lo.z, a.z * CHUNK)};
            r.Hi = {std::max(r.Hi.x, a.x * CHUNK + CHUNK - 1), 5, std::max(r.Hi.z, a.z * CHUNK + CHUNK - 1)};
        }
        for (const auto& block : CityPictures::Collect(map, r.Lo, r.Hi))
            r.Blocks.emplace_back(block.Placed->Name, block.Position);
        return r;
    }();
    return made;
}

void drawCity(benchmark::State& state, const std::string& assets, bool looks, int samples = 4,
              bool smooth = false)
{
    HeadlessSurface surface(WIDTH, HEIGHT);
    Renderer renderer;
    auto catalogue = ModuleData::Load(assets + "/catalogue.json");
    catalogue->LoadMeshes(assets);
    std::unordered_map<std::string, const Module*> byName;
    for (const Module& module : catalogue->Modules)
        byName[module.Name] = &module;
    const Region& r = region();
    std::vector<CityPictures::Block> blocks;
    for (const auto& [name, position] : r.Blocks)
        if (auto found = byName.find(name); found != byName.end())
            blocks.push_back({found->second, position});
    auto city = CityPictures::BuildScene(blocks, 7);
    const float span = static_cast<float>(std::max(r.Hi.x - r.Lo.x, r.Hi.z - r.Lo.z) + 1) * 2.0f;
    CityPictures::Configure(renderer.Settings, span);
    renderer.Settings.Samples = samples;
    renderer.Settings.SmoothEdges = smooth;
    if (!looks)
    {
        // Plain: every block opaque in one material, no multisampling, no ground.
        renderer.Settings.Samples = 1;
        renderer.Settings.Ground = false;
        auto plain = std::make_shared<Material>();
        std::map<const TriangleMesh*, std::shared_ptr<TriangleMesh>> opaque;
        for (const auto& child : city->GetChildren())
        {
            auto* handle = child->GetComponent<RenderHandle>();
            auto& copy = opaque[handle->GetMesh().get()];
            if (!copy)
            {
                copy = std::make_shared<TriangleMesh>(*handle->GetMesh());
                for (Color& c : copy->Colors)
                    c.a = 1.0f;
            }
            handle->Mesh = copy;
            handle->SetSharedMaterial(plain);
        }
    }
    const auto views = CityPictures::Views(blocks, r.Lo, r.Hi);
    const auto& view = views[static_cast<size_t>(state.range(0))];
    auto eye = SceneObject::Create("Eye");
    eye->SetWorldPosition(view.From);
    eye->SetWorldRotation(Quat::LookRotation(view.To - view.From));
    auto* camera = eye->AddComponent<CameraHandle>();
    camera->FieldOfView = 55.0f;
    for (auto _ : state)
    {
        surface.BeginFrame();
        renderer.Render(*city, *camera, WIDTH, HEIGHT);
        // The software rasteriser works asynchronously; wait so the time covers the whole frame.
        glFinish();
    }
    const RenderStats& stats = renderer.Stats();
    state.counters["blocks"] = static_cast<double>(blocks.size());
    state.counters["drawn"] = stats.DrawnRenderers;
    state.counters["calls"] = stats.DrawCalls;
    state.counters["triangles"] = stats.Triangles;
    state.counters["glass_batches"] = stats.TransparentBatches;
}

void BM_CityLooks(benchmark::State& state)
{
    drawCity(state, std::string(EC_SOURCE_DIR) + "/assets", true);
}
// The same without multisampling, to tell its cost apart.
void BM_CityLooksWithoutMultisampling(benchmark::State& state)
{
    drawCity(state, std::string(EC_SOURCE_DIR) + "/assets", true, 1);
}
// The same with edges smoothed after the frame instead of multisampling.
void BM_CityLooksSmoothed(benchmark::State& state)
{
    drawCity(state, std::string(EC_SOURCE_DIR) + "/assets", true, 1, true);
}
void BM_CityPlain(benchmark::State& state)
{
    drawCity(state, std::string(EC_SOURCE_DIR) + "/assets", false);
}
void BM_CityBefore(benchmark::State& state)
{
    const char* before = std::getenv("EC_BENCH_BEFORE_ASSETS");
    if (!before)
    {
        state.SkipWithError("EC_BENCH_BEFORE_ASSETS names no assets folder of an older kit");
        return;
    }
    drawCity(state, before, false);
}
BENCHMARK(BM_CityBefore)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CityPlain)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CityLooks)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CityLooksWithoutMultisampling)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CityLooksSmoothed)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
