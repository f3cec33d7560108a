// The city in the game: generating chunks, building them into the scene, the frames around it.

#include "app/GameComponents.h"
#include "culling/CullingData.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessMemory.h"
#include "engine/core/Random.h"
#include "engine/loop/Engine.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Renderer.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "solver/InfiniteMap.h"
#include "world/CatalogueLibrary.h"
#include "world/ChunkSpiral.h"
#include "world/CityCoverage.h"
#include "world/GenerateMapNearPlayer.h"
#include "world/MapBehaviour.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <time.h>
#include <unordered_set>

namespace
{
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::min(index == 0 ? 0 : index - 1, values.size() - 1)];
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A flight at Speed units per second (20, the top flight speed, by default) along a path that
// keeps turning one way and the other; a straight one winds about a fixed heading instead of
// curling round, so that it keeps reaching new ground.
struct WindingFlight
{
    double Speed = 20.0;
    bool Straight = false;
    double Time = 0.0, X = 0.0, Z = 0.0;
    Vec3 Advance(double dt)
    {
        double heading = 0.9 * std::sin(Time / 6.0) + (Straight ? 0.0 : 0.35 * Time / 6.0);
        X += std::sin(heading) * Speed * dt;
        Z += std::cos(heading) * Speed * dt;
        Time += dt;
        return {static_cast<float>(X), 15.0f, static_cast<float>(Z)};
    }
};

// The main thread's processor time in seconds (drawing is not part of a benchmark frame here).
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// With a file name, one line per frame: its number, start and end on the steady clock (the clock
// perf's -k CLOCK_MONOTONIC stamps samples with, so a profile can be cut into frames), its
// processor time, and what the building step did in it; without one nothing is written.
struct FrameLog
{
    explicit FrameLog(const char* path) : file(path ? std::fopen(path, "w") : nullptr) {}
    ~FrameLog()
    {
        if (file)
            std::fclose(file);
    }
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    void Write(int frame, Clock::time_point begin, double cpuSeconds, const MapBehaviour& map)
    {
        if (!file)
            return;
        auto nanoseconds = [](Clock::time_point t)
        {
            return static_cast<long long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
        };
        std::fprintf(file, "%d %lld %lld %.4f %ld %ld %ld %ld %zu %zu\n", frame, nanoseconds(begin),
                     nanoseconds(Clock::now()), cpuSeconds * 1e3, map.BuiltCount() - built,
                     map.DequeuedCount() - dequeued, map.ReleasedChunks() - released,
                     map.CompactedBlocks() - compacted, map.LastQueueLength(), map.ChunksAwaitingRelease());
        built = map.BuiltCount();
        dequeued = map.DequeuedCount();
        released = map.ReleasedChunks();
        compacted = map.CompactedBlocks();
    }
    std::FILE* file;
    long built = 0, dequeued = 0, released = 0, compacted = 0;
};

// The chunks the generator must make: every chunk whose centre has come within its Range of the
// target so far.
struct ChunkNeed
{
    std::unordered_set<Vec3i, Vec3iHash> seen;
    void Sample(const GenerateMapNearPlayer& generator)
    {
        Vec3 t = generator.Target->WorldPosition() - generator.Object()->WorldPosition();
        const float cw = static_cast<float>(generator.ChunkSize) * AbstractMap::BLOCK_SIZE;
        const int reach = static_cast<int>(std::ceil(generator.Range / cw)) + 1;
        const int tx = static_cast<int>(std::floor((t.x + 1.0f) / cw)),
                  tz = static_cast<int>(std::floor((t.z + 1.0f) / cw));
        for (int x = tx - reach; x <= tx + reach; x++)
            for (int z = tz - reach; z <= tz + reach; z++)
            {
                float cx = cw * (static_cast<float>(x) + 0.5f) - 1.0f,
                      cz = cw * (static_cast<float>(z) + 0.5f) - 1.0f;
                if (std::hypot(cx - t.x, cz - t.z) < generator.Range)
                    seen.insert({x, 0, z});
            }
    }
};

// The shipped Endless City scene in an engine of its own.
struct City
{
    explicit City(float frameSeconds = 0.02f) : engine(EngineSettings{frameSeconds, 0.02f, 5, 0.25f})
    {
        RegisterGameComponents();
        CatalogueLibrary::SetAssetsRoot(EC_SOURCE_DIR "/assets");
        engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
        Random::InitState(3);
        engine.StartScene("Endless City");
        object = engine.ActiveScene()->Find("Map");
        map = object->GetComponent<MapBehaviour>();
        generator = object->GetComponent<GenerateMapNearPlayer>();
        rig = engine.ActiveScene()->Find("Player");
        // Moved by hand: the player's own controllers and capsule stand still.
        for (const auto& component : rig->GetAllComponents())
            component->SetEnabled(false);
    }
    // The same map object with the generator prepared but no thread: chunks come on request.
    void PrepareOnly()
    {
        engine.SetScene(std::make_unique<Scene>("Bench"));
        object = engine.ActiveScene()->CreateObject("Map");
        // The culling registry, once a layer registers one, takes part as in the game.
        if (const ComponentType* registry = ComponentRegistry::Find("CullingData"))
            object->AddComponent(registry->Create());
        map = object->AddComponent<MapBehaviour>();
        map->BoundaryConstraints = {{0, BoundaryConstraint::ConstraintDirection::Down,
                                     BoundaryConstraint::ConstraintMode::EnforceConnector, 5},
                                    {-1, BoundaryConstraint::ConstraintDirection::Up,
                                     BoundaryConstraint::ConstraintMode::EnforceConnector, 0}};
        generator = object->AddComponent<GenerateMapNearPlayer>();
        generator->Prepare();
    }

    Engine engine;
    SceneObject* object = nullptr;
    MapBehaviour* map = nullptr;
    GenerateMapNearPlayer* generator = nullptr;
    SceneObject* rig = nullptr;
};

// Time per chunk of 4 x 6 x 4 slots of the shipped catalogue under the city's constraints,
// chunks taken in a spiral outwards; and the rate the free-running generator sustains with its
// 50 ms pause between chunks.
void BM_ChunkGeneration(benchmark::State& state)
{
    LogCapture quiet;
    for (auto _ : state)
    {
        City city;
        city.PrepareOnly();
        std::vector<double> times;
        ChunkSpiral spiral;
        for (int i = 0; i < state.range(0); i++, spiral.Next())
        {
            auto start = Clock::now();
            city.generator->CreateChunk(spiral.Current());
            times.push_back(seconds(start));
        }
        double mean = 0;
        for (double t : times)
            mean += t;
        mean /= static_cast<double>(times.size());
        state.counters["chunk_ms_median"] = percentile(times, 0.5) * 1e3;
        state.counters["chunk_ms_p99"] = percentile(times, 0.99) * 1e3;
        state.counters["chunk_ms_mean"] = mean * 1e3;
        state.counters["chunks/s_with_pause"] =
            1.0 / (mean + GenerateMapNearPlayer::PAUSE_MILLISECONDS / 1000.0);
        state.counters["chunks/s_with_short_pause"] =
            1.0 / (mean + GenerateMapNearPlayer::SHORT_PAUSE_MILLISECONDS / 1000.0);
    }
}

// The building step: 50 objects per step, the culling registry's AddSlot included when a layer
// registers one, for the slots of 120 generated chunks; and a step with nothing to build.
void BM_BuildingStep(benchmark::State& state)
{
    LogCapture quiet;
    for (auto _ : state)
    {
        City city;
        city.PrepareOnly();
        ChunkSpiral spiral;
        for (int i = 0; i < 120; i++, spiral.Next())
            city.generator->CreateChunk(spiral.Current());
        std::vector<double> steps;
        while (!city.map->GetMap()->BuildQueue().empty())
        {
            auto start = Clock::now();
            city.map->Update();
            steps.push_back(seconds(start));
        }
        std::vector<double> idle;
        for (int i = 0; i < 2000; i++)
        {
            auto start = Clock::now();
            city.map->Update();
            city.generator->Update();
            idle.push_back(seconds(start));
        }
        state.counters["step_ms_median"] = percentile(steps, 0.5) * 1e3;
        state.counters["step_ms_p99"] = percentile(steps, 0.99) * 1e3;
        state.counters["steps"] = static_cast<double>(steps.size());
        state.counters["first_step_ms"] = steps.empty() ? 0.0 : steps.front() * 1e3;
        state.counters["objects"] = static_cast<double>(city.map->BuiltCount());
        state.counters["idle_us_median"] = percentile(idle, 0.5) * 1e6;
        state.counters["idle_us_p99"] = percentile(idle, 0.99) * 1e6;
    }
}

// A flight of the given seconds with the free-running generator at a multiple of the top flight
// speed, frames paced at the given rate of real time (without drawing): the main thread's
// processor time per frame (median, p99, max), chunks made per second against the chunks per second
// the flight needs (those whose centre comes within the generator's Range), and the share of the
// chunks within 24 units of the target that stand built, sampled every frame. With EC_FRAME_LOG
// set to a file name every frame is logged there (see FrameLog), to cut a profile into frames.
void BM_FreeRunningFlight(benchmark::State& state)
{
    LogCapture quiet;
    for (auto _ : state)
    {
        const double dt = 1.0 / static_cast<double>(state.range(2));
        City city(0.0f);
        WindingFlight flight;
        flight.Speed = 20.0 * static_cast<double>(state.range(1));
        CityCoverage coverage;
        ChunkNeed need;
        std::vector<double> cpu;
        FrameLog log(std::getenv("EC_FRAME_LOG"));
        auto start = Clock::now();
        const int frames = static_cast<int>(static_cast<double>(state.range(0)) / dt);
        for (int frame = 0; frame < frames; frame++)
        {
            city.rig->SetLocalPosition(flight.Advance(dt));
            auto wallBefore = Clock::now();
            double before = threadSeconds();
            city.engine.Frame();
            cpu.push_back(threadSeconds() - before);
            log.Write(frame, wallBefore, cpu.back(), *city.map);
            coverage.Sample(*city.generator);
            need.Sample(*city.generator);
            std::this_thread::sleep_until(start + std::chrono::duration<double>((frame + 1) * dt));
        }
        double elapsed = seconds(start);
        double median = percentile(cpu, 0.5);
        state.counters["cpu_ms_median"] = median * 1e3;
        state.counters["cpu_ms_p99"] = percentile(cpu, 0.99) * 1e3;
        state.counters["cpu_ms_max"] = percentile(cpu, 1.0) * 1e3;
        // The first frame starts the scene (the catalogue and its meshes are loaded, the first
        // chunk generated and built): a loading time, not part of the flight.
        state.counters["cpu_ms_start"] = cpu.empty() ? 0.0 : cpu.front() * 1e3;
        state.counters["cpu_ms_max_in_flight"] =
            cpu.size() < 2 ? 0.0 : *std::max_element(cpu.begin() + 1, cpu.end()) * 1e3;
        state.counters["p99/median"] = median > 0 ? percentile(cpu, 0.99) / median : 0.0;
        state.counters["chunks/s"] = static_cast<double>(city.generator->ChunksGenerated()) / elapsed;
        state.counters["need_chunks/s"] = static_cast<double>(need.seen.size()) / elapsed;
        state.counters["near_built_%"] = coverage.Percent();
        state.counters["frames_with_gaps"] = static_cast<double>(coverage.FramesWithGaps());
        state.counters["released"] = static_cast<double>(city.map->ReleasedChunks());
        city.generator->Stop();
    }
}

// The headless Endless City drawn at 640 x 480 along the flight (lockstep generation, one chunk
// a frame): frame time with drawing, median and p99.
void BM_HeadlessCityFrame(benchmark::State& state)
{
    LogCapture quiet;
    for (auto _ : state)
    {
        HeadlessSurface surface(640, 480);
        Renderer renderer;
        GenerateMapNearPlayer::SetLockstep(true);
        City city(1.0f / 30.0f);
        WindingFlight flight;
        std::vector<double> times;
        for (int frame = 0; frame < state.range(0); frame++)
        {
            auto start = Clock::now();
            city.rig->SetLocalPosition(flight.Advance(1.0 / 30.0));
            city.engine.Frame();
            surface.BeginFrame();
            std::vector<SceneObject*> roots = city.engine.ActiveScene()->GetRootObjects();
            if (CameraHandle* camera = CameraHandle::Main())
                renderer.Render(std::span<const SceneObject* const>(roots.data(), roots.size()), *camera, 640,
                                480);
            surface.EndFrame();
            times.push_back(seconds(start));
        }
        GenerateMapNearPlayer::SetLockstep(false);
        state.counters["frame_ms_median"] = percentile(times, 0.5) * 1e3;
        state.counters["frame_ms_p99"] = percentile(times, 0.99) * 1e3;
        state.counters["objects"] = static_cast<double>(city.map->BuiltCount());
        city.generator->Stop();
    }
}
// The memory of a long flight: the shipped city flown at 20 units per second in lockstep (one
// search a frame, frames of 1/30 s, no drawing) for the given distance in world units, with the
// scene's release of far blocks (second argument 1) or every block kept (0), along a path that
// winds about a fixed heading, so that it keeps reaching new ground. The resident set is sampled
// every 100 units; the growth per km is taken from the first 500 units on, so the start-up and the
// blocks around the target (which stay) are left out, and the resident set at 1 km, 5 km and half
// way shows whether it still grows. Run it alone in its process (--benchmark_filter): memory freed by an earlier
// benchmark makes the resident set look smaller than it is.
void BM_FlightMemory(benchmark::State& state)
{
    LogCapture quiet;
    for (auto _ : state)
    {
        GenerateMapNearPlayer::SetLockstep(true);
        City city(1.0f / 30.0f);
        if (state.range(1) == 0)
            city.map->ReleaseDistance = 0.0f;
        WindingFlight flight;
        flight.Straight = true;
        const double distance = static_cast<double>(state.range(0));
        double flown = 0.0, nextSample = 100.0, residentAtStart = 0.0, solverAtStart = 0.0,
               residentAtHalf = 0.0, residentAt1km = 0.0, residentAt5km = 0.0;
        double peak = 0.0;
        std::vector<double> cpu;
        Vec3 last = city.rig->WorldPosition();
        while (flown < distance)
        {
            Vec3 position = flight.Advance(1.0 / 30.0);
            flown += std::hypot(position.x - last.x, position.z - last.z);
            last = position;
            city.rig->SetLocalPosition(position);
            double before = threadSeconds();
            city.engine.Frame();
            cpu.push_back(threadSeconds() - before);
            if (flown >= nextSample)
            {
                nextSample += 100.0;
                // The capture keeps what the city logs, which the game does not: dropped here.
                quiet.Clear();
                double resident = ProcessMemory::ResidentMegabytes();
                peak = std::max(peak, resident);
                if (residentAtHalf == 0.0 && flown >= distance / 2)
                    residentAtHalf = resident;
                if (residentAt1km == 0.0 && flown >= 1000.0)
                    residentAt1km = resident;
                if (residentAt5km == 0.0 && flown >= 5000.0)
                    residentAt5km = resident;
                if (residentAtStart == 0.0 && flown >= 500.0)
                {
                    residentAtStart = resident;
                    std::lock_guard lock(city.map->MapLock());
                    solverAtStart =
                        static_cast<double>(city.map->GetMap()->MemoryBytes()) / (1024.0 * 1024.0);
                }
            }
        }
        double resident = ProcessMemory::ResidentMegabytes();
        double solver = 0.0;
        {
            std::lock_guard lock(city.map->MapLock());
            InfiniteMap& grid = *city.map->GetMap();
            solver = static_cast<double>(grid.MemoryBytes()) / (1024.0 * 1024.0);
            state.counters["slots"] = static_cast<double>(grid.SlotCount());
            state.counters["solver_states"] = static_cast<double>(grid.LiveStates());
            state.counters["count_tables"] = static_cast<double>(grid.LiveCountTables());
            state.counters["blocks_whole"] = static_cast<double>(grid.ResidentBlocks());
            state.counters["blocks_compact"] = static_cast<double>(grid.CompactBlocks());
        }
        double km = (flown - 500.0) / 1000.0;
        state.counters["km"] = flown / 1000.0;
        // The frames without drawing: generation handed over, building, releasing, culling.
        state.counters["cpu_ms_median"] = percentile(cpu, 0.5) * 1e3;
        state.counters["cpu_ms_p99"] = percentile(cpu, 0.99) * 1e3;
        state.counters["cpu_ms_max"] = percentile(cpu, 1.0) * 1e3;
        state.counters["chunks"] = static_cast<double>(city.generator->ChunksGenerated());
        state.counters["rss_MB_half"] = residentAtHalf;
        state.counters["rss_MB_1km"] = residentAt1km;
        state.counters["rss_MB_5km"] = residentAt5km;
        state.counters["rss_MB_end"] = resident;
        state.counters["rss_MB_peak"] = peak;
        state.counters["rss_MB/km"] = km > 0 ? (resident - residentAtStart) / km : 0.0;
        state.counters["solver_MB/km"] = km > 0 ? (solver - solverAtStart) / km : 0.0;
        state.counters["blocks_built"] = static_cast<double>(city.map->BuiltCount());
        state.counters["blocks_now"] = static_cast<double>(city.map->Blocks().size());
        state.counters["chunks_released"] = static_cast<double>(city.map->ReleasedChunks());
        if (auto* culling = city.object->GetComponent<CullingData>())
            state.counters["culling_chunks"] = static_cast<double>(culling->Chunks.size());
        city.generator->Stop();
        GenerateMapNearPlayer::SetLockstep(false);
    }
}
} // namespace

BENCHMARK(BM_FlightMemory)->Args({3000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChunkGeneration)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildingStep)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FreeRunningFlight)
    ->Args({120, 1, 60})
    ->Args({60, 2, 60})
    ->Args({60, 4, 60})
    ->Args({60, 1, 15})
    ->Args({60, 4, 15})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_HeadlessCityFrame)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(1);
