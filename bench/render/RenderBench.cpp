// Headless frame time at 640 x 480 with sun shadows for 5,000 copies of a few block meshes, drawn
// batched and instanced per mesh and material, against the same scene drawn one call per object,
// and drawn from a running scene's list of live renderers instead of a walk of its objects.

#include "engine/render/Gl.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Material.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RenderHandle.h"
#include "engine/render/Renderer.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace
{
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int COPIES = 5000;

[[maybe_unused]] const bool ENVIRONMENT_SET = []
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    return true;
}();

// A block of a base and a tower, like a small building: 24 triangles.
std::shared_ptr<TriangleMesh> block(float towerHeight, Color color)
{
    auto mesh = PrimitiveMeshes::Box(2.0f, 0.4f, 2.0f, color);
    auto tower = PrimitiveMeshes::Box(1.2f, towerHeight, 1.2f, color);
    int base = static_cast<int>(mesh->Vertices.size());
    for (Vec3 v : tower->Vertices)
        mesh->Vertices.push_back(v + Vec3{0, 0.2f + towerHeight * 0.5f, 0});
    mesh->Colors.insert(mesh->Colors.end(), tower->Colors.begin(), tower->Colors.end());
    for (int i : tower->Triangles)
        mesh->Triangles.push_back(base + i);
    return mesh;
}

struct City
{
    std::shared_ptr<SceneObject> Root = SceneObject::Create("City");
    CameraHandle* Camera = nullptr;

    City()
    {
        const std::array<std::shared_ptr<TriangleMesh>, 4> meshes{
            block(0.5f, {0.8f, 0.8f, 0.8f}), block(1.5f, {0.7f, 0.6f, 0.5f}), block(3.0f, {0.6f, 0.7f, 0.8f}),
            block(0.1f, {0.5f, 0.7f, 0.5f})};
        const std::array<std::shared_ptr<Material>, 2> materials{std::make_shared<Material>("Stone"),
                                                                 std::make_shared<Material>("Glass")};
        materials[1]->SetColor("_Color", {0.8f, 0.9f, 1.0f});
        // Templates instantiated by copying, as the city's building step does.
        std::array<std::shared_ptr<SceneObject>, 8> templates;
        for (size_t t = 0; t < templates.size(); ++t)
        {
            templates[t] = SceneObject::Create("Block");
            templates[t]->AddComponent<RenderHandle>(meshes[t % 4], materials[t / 4]);
        }
        const int side = 71;
        for (int i = 0; i < COPIES; ++i)
        {
            auto copy = templates[static_cast<size_t>((i * 7 + i / side) % 8)]->Clone();
            copy->SetLocalPosition({2.0f * float(i % side - side / 2), 0, 2.0f * float(i / side - side / 2)});
            copy->SetLocalRotation(Quat::Euler(0, 90.0f * float(i % 4), 0));
            copy->SetParent(Root.get());
        }
        SceneObject* eye = Root->CreateChild("Camera");
        eye->SetLocalPosition({0, 18, -40});
        eye->SetLocalRotation(Quat::LookRotation(Vec3{0, -14, 40}));
        Camera = eye->AddComponent<CameraHandle>();
        Camera->FarClipPlane = 300.0f;
    }
};

void drawFrames(benchmark::State& state, bool instancing, bool shadows = true, bool fromList = false)
{
    HeadlessSurface surface(WIDTH, HEIGHT);
    Renderer renderer;
    renderer.Settings.Instancing = instancing;
    renderer.Settings.Shadows = shadows;
    City city;
    Scene scene("City");
    if (fromList)
    {
        scene.AddRoot(city.Root);
        scene.Run();
    }
    for (auto _ : state)
    {
        surface.BeginFrame();
        if (fromList)
            renderer.Render(scene, *city.Camera, WIDTH, HEIGHT);
        else
            renderer.Render(*city.Root, *city.Camera, WIDTH, HEIGHT);
        // The software rasteriser works asynchronously; wait so the time covers the whole frame.
        glFinish();
    }
    const RenderStats& stats = renderer.Stats();
    state.counters["drawn"] = stats.DrawnRenderers;
    state.counters["casters"] = stats.ShadowCasters;
    state.counters["skipped"] = stats.SkippedCasters;
    state.counters["calls"] = stats.DrawCalls;
}

void BM_FrameInstanced(benchmark::State& state)
{
    drawFrames(state, true);
}
void BM_FrameOneCallPerObject(benchmark::State& state)
{
    drawFrames(state, false);
}
// For comparison: the same frame without the shadow map.
void BM_FrameInstancedWithoutShadows(benchmark::State& state)
{
    drawFrames(state, true, false);
}
// The same frame as the game draws a running scene: from its list of live renderers.
void BM_FrameInstancedFromTheScenesList(benchmark::State& state)
{
    drawFrames(state, true, true, true);
}
BENCHMARK(BM_FrameInstanced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameOneCallPerObject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameInstancedWithoutShadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameInstancedFromTheScenesList)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
