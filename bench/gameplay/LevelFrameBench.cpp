// The game rules' cost per frame in shipped levels (physics, components and routines; no drawing).

#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/loop/Engine.h"
#include "gameplay/EnemyHealthManager.h"

#include <benchmark/benchmark.h>

namespace
{
// Plays scene for warmUp frames, then times single frames; the iteration count stays below the
// level's own countdown so the scene never changes under the measurement.
void levelFrame(benchmark::State& state, const char* scene, int warmUp)
{
    RegisterGameComponents();
    Log::SetPrintLevel(LogLevel::Off);
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
    Random::InitState(1);
    engine.StartScene(scene);
    engine.Run(warmUp);
    for (auto _ : state)
        engine.Frame();
    state.counters["enemies"] =
        static_cast<double>(engine.ActiveScene()->FindObjectsOfType<EnemyHealthManager>().size());
    state.counters["roots"] = static_cast<double>(engine.ActiveScene()->GetRootObjects().size());
}
} // namespace

// The horde piling up against a player who does not fire.
BENCHMARK_CAPTURE(levelFrame, ZombiesHorde, "Zombies", 1000)->Iterations(900)->Unit(benchmark::kMicrosecond);
// Rocks falling every 0.3 s and boulders rolling.
BENCHMARK_CAPTURE(levelFrame, Level2Rockfall, "Level 2", 300)->Iterations(900)->Unit(benchmark::kMicrosecond);
// Drones and two scrolling belts, ten weapons on the rack.
BENCHMARK_CAPTURE(levelFrame, MapTwoLevelFive, "Map 2 Level 5", 300)
    ->Iterations(900)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
