// Costs of the engine's frame: per-frame dispatch over many objects and one physics step.

#include "engine/core/Random.h"
#include "engine/loop/Engine.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/RenderHandle.h"

#include <benchmark/benchmark.h>

namespace
{
// A per-frame component doing a trivial amount of work.
class Ticker : public ComponentOf<Ticker>
{
public:
    int Ticks = 0;
    void Update() override { Ticks++; }
};

void FrameDispatch(benchmark::State& state)
{
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    auto scene = std::make_unique<Scene>("Bench");
    for (int64_t i = 0; i < state.range(0); i++)
        scene->CreateObject("Object")->AddComponent<Ticker>();
    engine.SetScene(std::move(scene));
    engine.Frame();
    for (auto _ : state)
    {
        Scene& s = *engine.ActiveScene();
        s.RunUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A whole frame (input, one physics step without bodies, per-frame, late, end of frame).
void WholeFrame(benchmark::State& state)
{
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    auto scene = std::make_unique<Scene>("Bench");
    for (int64_t i = 0; i < state.range(0); i++)
        scene->CreateObject("Object")->AddComponent<Ticker>();
    engine.SetScene(std::move(scene));
    for (auto _ : state)
        engine.Frame();
}
BENCHMARK(WholeFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void PhysicsStep(benchmark::State& state)
{
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    auto scene = std::make_unique<Scene>("Bench");
    SceneObject* ground = scene->CreateObject("Ground");
    ground->SetLocalPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->Size = {100, 1, 100};
    // Spheres in a loose stack of layers, so that they fall, collide and come to rest.
    for (int64_t i = 0; i < state.range(0); i++)
    {
        SceneObject* ball = scene->CreateObject("Ball");
        ball->SetLocalPosition({static_cast<float>(i % 10) * 1.1f - 5, 1 + static_cast<float>(i / 100) * 1.1f,
                                static_cast<float>((i / 10) % 10) * 1.1f - 5});
        ball->AddComponent<SphereCollider>();
        ball->AddComponent<PhysicsBody>();
    }
    engine.SetScene(std::move(scene));
    PhysicsWorld& world = PhysicsWorld::Of(*engine.ActiveScene());
    world.Step(0.02f);
    for (auto _ : state)
        world.Step(0.02f);
}
BENCHMARK(PhysicsStep)->Arg(200)->Unit(benchmark::kMicrosecond);
// 200 bodies kept moving: bouncing spheres in a closed box without gravity.
void PhysicsStepActive(benchmark::State& state)
{
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    auto scene = std::make_unique<Scene>("Bench");
    const Vec3 walls[] = {{-8, 0, 0}, {8, 0, 0}, {0, -8, 0}, {0, 8, 0}, {0, 0, -8}, {0, 0, 8}};
    for (Vec3 p : walls)
    {
        SceneObject* wall = scene->CreateObject("Wall");
        wall->SetLocalPosition(p);
        Vec3 size{p.x != 0 ? 1.0f : 17.0f, p.y != 0 ? 1.0f : 17.0f, p.z != 0 ? 1.0f : 17.0f};
        wall->AddComponent<BoxCollider>()->Size = size;
    }
    Random::InitState(1);
    for (int64_t i = 0; i < state.range(0); i++)
    {
        SceneObject* ball = scene->CreateObject("Ball");
        ball->SetLocalPosition(
            {Random::Range(-6.0f, 6.0f), Random::Range(-6.0f, 6.0f), Random::Range(-6.0f, 6.0f)});
        ball->AddComponent<SphereCollider>()->Radius = 0.3f;
        auto* body = ball->AddComponent<PhysicsBody>();
        body->UseGravity = false;
        body->Restitution = 1.0f;
        body->SetVelocity(
            {Random::Range(-5.0f, 5.0f), Random::Range(-5.0f, 5.0f), Random::Range(-5.0f, 5.0f)});
    }
    engine.SetScene(std::move(scene));
    PhysicsWorld& world = PhysicsWorld::Of(*engine.ActiveScene());
    world.Step(0.02f);
    for (auto _ : state)
        world.Step(0.02f);
}
BENCHMARK(PhysicsStepActive)->Arg(200)->Unit(benchmark::kMicrosecond);

// A built city's worth of static colliders around a few moving bodies, with a ground test per
// step as a walking player does.
void PhysicsStepInACity(benchmark::State& state)
{
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    auto scene = std::make_unique<Scene>("Bench");
    SceneObject* city = scene->CreateObject("City");
    for (int64_t i = 0; i < state.range(0); i++)
    {
        SceneObject* block = city->CreateChild("Block");
        block->SetLocalPosition({static_cast<float>(i % 100) * 2, -1, static_cast<float>(i / 100) * 2});
        block->AddComponent<BoxCollider>()->Size = {2, 2, 2};
    }
    for (int i = 0; i < 10; i++)
    {
        SceneObject* ball = scene->CreateObject("Ball");
        ball->SetLocalPosition({static_cast<float>(i) * 3, 3, 5});
        ball->AddComponent<SphereCollider>();
        ball->AddComponent<PhysicsBody>();
    }
    engine.SetScene(std::move(scene));
    PhysicsWorld& world = PhysicsWorld::Of(*engine.ActiveScene());
    world.Step(0.02f);
    RaycastHit hit;
    for (auto _ : state)
    {
        world.Step(0.02f);
        benchmark::DoNotOptimize(world.SphereCast({50, 3, 50}, 0.5f, {0, -1, 0}, 1.0f, hit));
    }
}
BENCHMARK(PhysicsStepInACity)->Arg(10000)->Unit(benchmark::kMicrosecond);
// A city of blocks under one map object, as the streaming builder makes it: each block a copy of
// a template with a mesh (a grid of 200 triangles), a renderer and a mesh collider, 2 m apart.
// One sphere body rests on the city as a stand-in for the player.
class City
{
public:
    // blocksPerChunk 0 puts every block directly under the map; otherwise under chunk objects of
    // the map holding that many blocks each.
    explicit City(int64_t blocks, int64_t blocksPerChunk = 0)
        : engine(EngineSettings{0.02f, 0.02f, 5, 0.25f}), perChunk(blocksPerChunk)
    {
        engine.SetScene(std::make_unique<Scene>("Bench"));
        Scene& scene = *engine.ActiveScene();
        auto mesh = std::make_shared<TriangleMesh>();
        for (int i = 0; i <= 10; i++)
            for (int k = 0; k <= 10; k++)
                mesh->Vertices.push_back(
                    {static_cast<float>(i) * 0.2f - 1, 0, static_cast<float>(k) * 0.2f - 1});
        for (int i = 0; i < 10; i++)
            for (int k = 0; k < 10; k++)
            {
                int v = i * 11 + k;
                mesh->Triangles.insert(mesh->Triangles.end(), {v, v + 12, v + 11, v, v + 1, v + 12});
            }
        block = SceneObject::Create("Block");
        block->AddComponent<MeshHolder>()->Mesh = mesh;
        block->AddComponent<RenderHandle>();
        block->AddComponent<MeshCollider>()->Mesh = mesh;
        map = scene.CreateObject("Map");
        for (int64_t i = 0; i < blocks; i++)
            Build();
        SceneObject* player = scene.CreateObject("Player");
        player->SetLocalPosition({1, 0.5f, 1});
        player->AddComponent<SphereCollider>()->Radius = 0.5f;
        player->AddComponent<PhysicsBody>();
        for (int i = 0; i < 60; i++)
            engine.Frame();
    }

    // Places the next block of the grid.
    SceneObject* Build()
    {
        Vec3 at{static_cast<float>(built % SIDE) * 2, 0, static_cast<float>(built / SIDE) * 2};
        SceneObject* parent = map;
        if (perChunk > 0)
        {
            size_t chunk = static_cast<size_t>(built / perChunk);
            while (chunks.size() <= chunk)
                chunks.push_back(map->CreateChild("Chunk"));
            parent = chunks[chunk];
        }
        built++;
        return SceneObject::Instantiate(*block, at, Quat::Identity(), parent);
    }

    Engine engine;
    std::shared_ptr<SceneObject> block;
    SceneObject* map = nullptr;
    int64_t built = 0;
    int64_t perChunk = 0;
    std::vector<SceneObject*> chunks;
    static constexpr int64_t SIDE = 400;
};

// A frame of a built city where nothing happens: it should cost the same at any size.
void IdleCityFrame(benchmark::State& state)
{
    City city(state.range(0));
    for (auto _ : state)
        city.engine.Frame();
    state.counters["blocks"] = static_cast<double>(state.range(0));
}
BENCHMARK(IdleCityFrame)->Arg(5000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A frame that builds 50 blocks into the city (instantiation, the physics taking them in, the
// frame's passes). The blocks are taken out again outside the timing so the city keeps its size.
void BuildingCityFrame(benchmark::State& state)
{
    City city(state.range(0));
    std::vector<SceneObject*> made;
    for (auto _ : state)
    {
        for (int i = 0; i < 50; i++)
            made.push_back(city.Build());
        city.engine.Frame();
        state.PauseTiming();
        for (SceneObject* o : made)
            o->DestroyImmediate();
        made.clear();
        city.built -= 50;
        city.engine.Frame();
        state.ResumeTiming();
    }
    state.counters["blocks"] = static_cast<double>(state.range(0));
}
BENCHMARK(BuildingCityFrame)->Arg(5000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A frame that takes 50 blocks out of the city, as streaming drops what fell behind the player
// (requested with Destroy, carried out at the end of the frame). New blocks are built outside the
// timing so the city keeps its size. The second argument is the number of blocks per chunk
// object, 0 for blocks directly under the map, where each block leaves an ordered list of all.
void UnloadingCityFrame(benchmark::State& state)
{
    City city(state.range(0), state.range(1));
    size_t next = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < 50; i++)
        {
            const SceneObject* parent =
                city.chunks.empty() ? city.map : city.chunks[(next + i * 7) % city.chunks.size()];
            const auto& blocks = parent->GetChildren();
            if (!blocks.empty())
                blocks[(next + i * 997) % blocks.size()]->Destroy();
        }
        next += 13;
        city.engine.Frame();
        state.PauseTiming();
        for (int i = 0; i < 50; i++)
            city.Build();
        city.engine.Frame();
        state.ResumeTiming();
    }
}
BENCHMARK(UnloadingCityFrame)
    ->Args({5000, 0})
    ->Args({100000, 0})
    ->Args({5000, 400})
    ->Args({100000, 400})
    ->Unit(benchmark::kMicrosecond);

// Culling hides and shows renderers by their enabled flag: 10,000 renderers of the city switched
// off and on again, per toggle.
void ToggleRenderers(benchmark::State& state)
{
    City city(state.range(0));
    std::vector<RenderHandle*> renderers;
    for (const auto& block : city.map->GetChildren())
        if (renderers.size() < 10000)
            renderers.push_back(block->GetComponent<RenderHandle>());
    for (auto _ : state)
    {
        for (RenderHandle* r : renderers)
            r->SetEnabled(false);
        for (RenderHandle* r : renderers)
            r->SetEnabled(true);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(renderers.size()) * 2);
}
BENCHMARK(ToggleRenderers)->Arg(100000)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
