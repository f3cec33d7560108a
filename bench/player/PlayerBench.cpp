// Player benchmarks: the walking controller's cost per frame in a dense street of the generated
// city, and one capsule move among the city's block colliders for cities of growing size.

#include "SmallCity.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/loop/Engine.h"
#include "engine/physics/CapsuleMover.h"
#include "engine/scene/CameraHandle.h"
#include "player/FirstPersonController.h"
#include "world/MapBehaviour.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <nlohmann/json.hpp>
#include <vector>

namespace
{
struct CityPlayer
{
    // dense: the street cell with the most blocks around it that are not open street, else the
    // one with the fewest.
    explicit CityPlayer(int radius, bool dense = true)
    {
        Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
        engine.SetScene(std::make_unique<Scene>("Bench"));
        Scene& scene = *engine.ActiveScene();
        city = std::make_unique<SmallCity>(scene, radius, 7);
        Vec3i best(0, 0, 0);
        int bestWalls = -1;
        for (int x = city->Low.x + 1; x < city->High.x; x++)
            for (int z = city->Low.z + 1; z < city->High.z; z++)
            {
                if (!city->Street({x, 0, z}))
                    continue;
                int walls = 0;
                for (int dx = -1; dx <= 1; dx++)
                    for (int dz = -1; dz <= 1; dz++)
                        walls += !city->Street({x + dx, 0, z + dz});
                if (!dense)
                    walls = 9 - walls;
                if (walls > bestWalls)
                    best = {x, 0, z}, bestWalls = walls;
            }
        body = scene.CreateObject("Player");
        body->SetLocalPosition(city->FloorAt(best) + Vec3{0, 1.01f, 0});
        mover = body->AddComponent<CapsuleMover>();
        mover->StepOffset = 0.5f;
        body->CreateChild("Camera")->AddComponent<CameraHandle>();
        for (SceneObject* block : city->Map->Blocks())
            nearby += Vec3::Distance(block->WorldPosition(), body->WorldPosition()) < 4.0f;
    }

    // Walks in circles, at a run bumping into the walls around, or slowly and tightly within the
    // cell.
    void walkInCircles(bool run)
    {
        auto data = nlohmann::json::parse(run ? R"({"events": [{"frame": 0, "axis": "Move Y", "value": 1},
            {"frame": 0, "axis": "Run", "value": 1}, {"frame": 0, "axis": "Look X", "value": 0.25}]})"
                                              : R"({"events": [{"frame": 0, "axis": "Move Y", "value": 0.3},
            {"frame": 0, "axis": "Look X", "value": 1}]})");
        engine.SetInputSource(std::make_unique<InputScript>(InputScript::Parse(data.dump(), "bench")));
    }

    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    std::unique_ptr<SmallCity> city;
    SceneObject* body = nullptr;
    CapsuleMover* mover = nullptr;
    int nearby = 0;
};

void report(benchmark::State& state, std::vector<double>& micros, int nearby, size_t blocks)
{
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["blocks_within_4"] = nearby;
    state.counters["blocks"] = static_cast<double>(blocks);
}

// One walking update (ground test, two capsule moves, turning, tilting, gravity, jump and
// jetpack checks) per iteration; the rest of the frame runs untimed. Argument 1: running into
// the walls of the densest street corner; 0: strolling in a small circle on the most open street.
void BM_WalkingControllerInTheCity(benchmark::State& state)
{
    LogCapture quiet;
    bool dense = state.range(0) == 1;
    CityPlayer p(2, dense);
    auto disabled = std::make_unique<FirstPersonController>();
    disabled->SetEnabled(false);
    auto* walking = static_cast<FirstPersonController*>(p.body->AddComponent(std::move(disabled)));
    walking->MovementSpeed = 3;
    walking->LookSensitivity = 120;
    p.walkInCircles(dense);
    std::vector<double> micros;
    for (auto _ : state)
    {
        p.engine.Frame();
        auto start = std::chrono::steady_clock::now();
        walking->Update();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    report(state, micros, p.nearby, p.city->Map->Blocks().size());
}
BENCHMARK(BM_WalkingControllerInTheCity)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

// One walking step of the capsule (sideways into the walls, then down onto the ground) among the
// colliders of cities of 1, 2 and 3 chunks in each direction from the origin.
void BM_CapsuleMoveAmongBlocks(benchmark::State& state)
{
    LogCapture quiet;
    CityPlayer p(static_cast<int>(state.range(0)));
    p.engine.Frame();
    std::vector<double> micros;
    int i = 0;
    for (auto _ : state)
    {
        float angle = 0.05f * static_cast<float>(i++);
        Vec3 step{0.09f * std::sin(angle), 0, 0.09f * std::cos(angle)};
        auto start = std::chrono::steady_clock::now();
        p.mover->Move(step);
        p.mover->Move({0, -0.004f, 0});
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    report(state, micros, p.nearby, p.city->Map->Blocks().size());
}
BENCHMARK(BM_CapsuleMoveAmongBlocks)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);
} // namespace
