// Culling on against off in the shipped Endless City, from fixed poses of each kind, at 640 x 480:
// rooms hidden, exterior renderers drawn or shadows-only, renderers drawn in the view volume and
// into the shadow map, draw calls, triangles, frame time (the occlusion pass and the finished
// frame, the median of frames drawn on and off in turn, so that a load on the machine that comes
// and goes weighs on both alike, and the processor time of all threads in it, which such a load
// stretches far less), and the cost of the occlusion pass alone. With --flight KM: the
// active blocks over a long flight. With --budget SECONDS: the draw budget along the demo's
// scripted flight, culling on and off.
#include "CityViews.h"
#include "culling/CullingData.h"
#include "culling/CullingDebug.h"
#include "culling/OcclusionCulling.h"
#include "engine/input/InputScript.h"
#include "engine/render/SceneLighting.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/Scene.h"
#include "world/GenerateMapNearPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fmt/format.h>
#include <iostream>
#include <limits>
#include <map>
#include <vector>

namespace
{
// The vector is taken by value, so sorting leaves the caller's samples in the order they were
// recorded. The index is p times the count, cut to a whole number and capped at the last element:
// of 20 values, p 0.5 picks index 10 (the eleventh smallest, with no averaging of the middle two),
// 0.99 picks 19, and 1.0 would give 20 and is capped to 19, the maximum. There must be at least
// one value, since size() - 1 wraps around at zero.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

// Counts only the processor time of the calling thread, not time spent waiting or work done on
// other threads. Only the difference of two readings taken on the same thread means anything.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The demo's scripted flight (flight mode, full speed ahead, turning now and then) stretched to
// the given number of frames by repeating its turns.
std::unique_ptr<InputScript> stretchedFlight(long frames)
{
    auto script =
        std::make_unique<InputScript>(InputScript::Load(EC_SOURCE_DIR "/assets/scripts/city-flight.json"));
    std::vector<InputScript::Event> turns;
    long period = 0;
    // One pass does two jobs: it removes the Quit events, which would end the flight early, and it
    // copies each timed "Look X" event into turns while leaving the original in the script. The
    // latest frame among those copies becomes the period of the repetition.
    std::erase_if(script->Events,
                  [&](const InputScript::Event& event)
                  {
                      if (event.Type == InputScript::Event::Kind::Quit)
                          return true;
                      if (event.Type == InputScript::Event::Kind::Axis && event.Name == "Look X" &&
                          event.Frame)
                      {
                          turns.push_back(event);
                          period = std::max(period, *event.Frame);
                      }
                      return false;
                  });
    // With turns at frames 100 and 300 the period is 300, so the copies land on 400 and 600, then
    // on 700 and 900, up to the frame limit. A script without turns leaves the period at 0, and
    // the test on it is what stops this loop from running forever. Each turn is copied by value,
    // so the offsets are added to the original frames and do not pile up.
    for (long offset = period; period > 0 && offset < frames; offset += period)
        for (InputScript::Event turn : turns)
            if (*turn.Frame + offset < frames)
            {
                turn.Frame = *turn.Frame + offset;
                script->Events.push_back(turn);
            }
    return script;
}

// What one flight leaves behind. Shown and Cut accumulate over the recorded frames; the vectors
// each take one entry per recorded frame, so they all have the same length.
struct Figures
{
    // A digest of what the culling left drawn in every frame: the rooms shown and the exteriors
    // drawn of the chunks in range, in list order. Equal digests: the same pictures.
    uint64_t Shown = 1469598103934665603ull;
    // Frames whose walk ran out of portal steps.
    long Cut = 0;
    std::vector<double> Unwalked, Pass, PassCpu, FrameCpu, DrawCpu, Main, Shadow, Total, Casters, DrawCalls,
        Entered, RoomsShown, InRange;
};

// Flies the shipped city along the stretched demo flight, frames of 1/30 s with lockstep
// generation, drawn at 640 x 480 as the game draws them, the culling on or (F6) off.
Figures flyDrawn(long frames, bool culling, bool allFaces, int portalBudget, int extraPasses)
{
    // Declared first, the surface and the renderer outlive the engine, whose draw hook holds
    // references to both.
    HeadlessSurface surface(640, 480);
    Renderer renderer;
    std::unique_ptr<Engine> city = CityViews::StartCity(11);
    Engine& engine = *city;
    engine.SetInputSource(stretchedFlight(frames));
    SceneObject* map = engine.ActiveScene()->Find("Map");
    auto* occlusion = map->GetComponent<OcclusionCulling>();
    occlusion->PortalBudget = portalBudget;
    // Set before the first frame, so the warm-up frames already run in the mode that is being
    // measured.
    if (auto* debug = map->GetComponent<CullingDebug>())
        debug->CullingOn = culling;
    Figures figures;
    // Shared between the hook, which stores what its drawing cost, and the frame loop, which
    // subtracts that from the whole frame.
    double drawCpu = 0.0;
    engine.DrawHook = [&](Scene& scene)
    {
        double start = threadCpuMilliseconds();
        RenderSettings settings;
        if (SceneLighting* lighting = scene.FirstLive<SceneLighting>())
            lighting->ApplyTo(settings);
        // Written after the lighting has filled in the settings, so the caller's choice holds
        // whatever ApplyTo wrote.
        settings.SkipBackFacingGroups = !allFaces;
        renderer.Settings = settings;
        surface.BeginFrame();
        if (CameraHandle* camera = CameraHandle::Main())
            renderer.Render(scene, *camera, 640, 480);
        surface.EndFrame();
        drawCpu = threadCpuMilliseconds() - start;
    };
    for (long frame = 0; frame < frames; frame++)
    {
        double start = threadCpuMilliseconds();
        engine.Frame();
        // The hook runs inside Frame(), so its share has to come off: 9 ms for the frame with 4 ms
        // of drawing leaves 5 ms. This relies on the hook running on this same thread.
        double cpu = threadCpuMilliseconds() - start - drawCpu;
        // Passes that only a profiler looks at: the figures are the frame's own pass.
        OcclusionCulling::Statistics own = occlusion->LastPass();
        // The statistics were copied above because further passes may replace them. The frame's
        // CPU time is already taken too, so the extra passes count in neither figure. With the
        // culling off none are run.
        for (int i = 0; culling && i < extraPasses; i++)
            occlusion->Cull();
        // The first seconds build the city around the start: the flight proper comes after.
        if (frame < 60)
            continue;
        const RenderStats& stats = renderer.Stats();
        // With the culling off, zeros stand in for the pass figures, so that statistics of no
        // relevance are not recorded and the vectors keep equal lengths.
        figures.Pass.push_back(culling ? own.Milliseconds : 0.0);
        figures.PassCpu.push_back(culling ? own.CpuMilliseconds : 0.0);
        figures.Entered.push_back(culling ? own.PortalsEntered : 0.0);
        figures.RoomsShown.push_back(culling ? own.RoomsShown : 0.0);
        figures.Unwalked.push_back(culling ? own.RoomsUnwalked : 0.0);
        figures.Cut += culling && own.WalkCut ? 1 : 0;
        // Each value is mixed in by exclusive or and a multiplication modulo 2^64, so the order
        // counts as well as the values. Chunks and rooms must therefore be visited in the same
        // order for two digests to be comparable.
        auto digest = [&](uint64_t value)
        {
            figures.Shown = (figures.Shown ^ value) * 1099511628211ull;
        };
        for (const Chunk* chunk : map->GetComponent<CullingData>()->ChunksInRange)
        {
            // Exteriors feed 1 or 2 and rooms 3 or 4, which keeps the two kinds apart: a chunk
            // with its exterior visible, one room shown and one hidden feeds 1, 3, 4. Hidden
            // things are fed in as well, so the digest also depends on which chunks are in range.
            digest(chunk->ExteriorBlocksVisible ? 1 : 2);
            for (const auto& room : chunk->Rooms)
                digest(room->Visible ? 3 : 4);
        }
        figures.InRange.push_back(
            static_cast<double>(map->GetComponent<CullingData>()->ChunksInRange.size()));
        figures.FrameCpu.push_back(cpu);
        figures.DrawCpu.push_back(drawCpu);
        figures.DrawCalls.push_back(renderer.Stats().DrawCalls);
        figures.Main.push_back(stats.Triangles);
        figures.Shadow.push_back(stats.ShadowTriangles);
        figures.Total.push_back(stats.Triangles + stats.ShadowTriangles);
        figures.Casters.push_back(stats.ShadowCasters);
    }
    // Lockstep is switched through a static call and is not tied to this city, so it is turned off
    // here rather than left on for whatever runs next.
    GenerateMapNearPlayer::SetLockstep(false);
    return figures;
}

// Flies once for each entry of modes (true is culling on), each time in a newly started city with
// the same arguments, and prints the rows of one flight before starting the next.
int budget(double seconds, std::vector<bool> modes, bool allFaces, int portalBudget, int extraPasses)
{
    // At 30 frames a second, 120 seconds make 3600 frames, of which 3540 are recorded. The floor
    // of 120 frames matters because the first 60 are dropped: one second would give only 30 frames
    // and leave percentile() without samples.
    long frames = std::max(120L, static_cast<long>(seconds * 30.0));
    fmt::print("the demo flight for {} frames of 1/30 s, drawn at 640 x 480 (the first 60 left out){}; "
               "portal steps walked per pass: {}\n",
               frames, allFaces ? ", every face submitted" : "",
               portalBudget == std::numeric_limits<int>::max() ? std::string("all")
                                                               : std::to_string(portalBudget));
    fmt::print("{:<8} {:<28} {:>9} {:>9} {:>9}\n", "culling", "figure", "median", "p99", "max");
    for (bool culling : modes)
    {
        Figures f = flyDrawn(frames, culling, allFaces, portalBudget, extraPasses);
        // The format argument holds just the three number columns and is joined to the label
        // columns here. A string put together at run time cannot be checked at compile time, hence
        // fmt::runtime; each format passed in must have exactly three fields for doubles.
        auto row = [&](const char* name, const std::vector<double>& values, const char* format)
        {
            fmt::print(fmt::runtime(std::string("{:<8} {:<28} ") + format + "\n"),
                       culling ? "on" : "off (F6)", name, percentile(values, 0.5), percentile(values, 0.99),
                       percentile(values, 1.0));
        };
        // These rows are left out with the culling off, where their samples are only the zeros put
        // in by flyDrawn.
        if (culling)
        {
            row("occlusion pass ms", f.Pass, "{:>9.3f} {:>9.3f} {:>9.3f}");
            row("occlusion pass CPU ms", f.PassCpu, "{:>9.3f} {:>9.3f} {:>9.3f}");
            row("portals entered", f.Entered, "{:>9.0f} {:>9.0f} {:>9.0f}");
            row("rooms shown", f.RoomsShown, "{:>9.0f} {:>9.0f} {:>9.0f}");
            row("rooms reached unwalked", f.Unwalked, "{:>9.0f} {:>9.0f} {:>9.0f}");
            fmt::print("{:<8} {:<28} {:>9} of {} frames\n", "on", "walks cut short", f.Cut, f.Pass.size());
        }
        row("frame CPU without drawing ms", f.FrameCpu, "{:>9.3f} {:>9.3f} {:>9.3f}");
        row("drawing CPU ms", f.DrawCpu, "{:>9.3f} {:>9.3f} {:>9.3f}");
        row("draw calls", f.DrawCalls, "{:>9.0f} {:>9.0f} {:>9.0f}");
        row("chunks in range", f.InRange, "{:>9.0f} {:>9.0f} {:>9.0f}");
        row("triangles, main pass", f.Main, "{:>9.0f} {:>9.0f} {:>9.0f}");
        row("triangles, shadow pass", f.Shadow, "{:>9.0f} {:>9.0f} {:>9.0f}");
        row("triangles, total", f.Total, "{:>9.0f} {:>9.0f} {:>9.0f}");
        row("shadow casters", f.Casters, "{:>9.0f} {:>9.0f} {:>9.0f}");
        fmt::print("{:<8} {:<28} {:016x}\n", culling ? "on" : "off (F6)", "what is drawn, digest", f.Shown);
    }
    return 0;
}
} // namespace

// Flies the rig kilometres over the city at 20 units per second (lockstep generation) and reports
// the active block objects against those built.
int flight(double kilometres)
{
    std::unique_ptr<Engine> city = CityViews::StartCity(11);
    Engine& engine = *city;
    SceneObject* map = engine.ActiveScene()->Find("Map");
    SceneObject* rig = engine.ActiveScene()->Find("Player");
    // With its components disabled, the rig is no longer driven by them, and the positions set in
    // the loop decide the path.
    for (const auto& component : rig->GetAllComponents())
        component->SetEnabled(false);
    auto* data = map->GetComponent<CullingData>();
    // One frame per unit of x, so a kilometre is 1000 frames. A row is printed every 250 frames,
    // and zero or negative kilometres print the heading alone.
    int frames = static_cast<int>(kilometres * 1000.0);
    fmt::print("{:>8} {:>8} {:>8} {:>15} {:>7}\n", "metres", "active", "built", "chunks in range", "chunks");
    for (int frame = 1; frame <= frames; frame++)
    {
        float s = static_cast<float>(frame);
        // The path weaves 40 units to either side, one full swing taking about 1257 units of x,
        // and drifts sideways by at most 0.2 units a frame. The metres column counts x only, not
        // the length of the curve.
        rig->SetWorldPosition({s, 15.0f, 40.0f * std::sin(s / 200.0f)});
        engine.Run(1);
        if (frame % 250 == 0)
        {
            size_t active = 0;
            std::vector<SceneObject*> blocks = map->GetComponent<MapBehaviour>()->Blocks();
            for (SceneObject* block : blocks)
                active += block->ActiveSelf() ? 1 : 0;
            fmt::print("{:>8} {:>8} {:>8} {:>15} {:>7}\n", frame, active, blocks.size(),
                       data->ChunksInRange.size(), data->Chunks.size());
        }
    }
    GenerateMapNearPlayer::SetLockstep(false);
    return 0;
}

// Picks one of the modes from the first argument; anything other than help, a flight or a budget
// run goes on to the fixed poses. Budget arguments that cannot be used end the program with status
// 2, the other paths with 0.
int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        fmt::print(
            "culling_bench [REPEATS]: the shipped city from fixed poses, culling on and off, and the\n"
            "  occlusion pass alone (REPEATS frames per pose, default 20)\n"
            "culling_bench --flight KM: active against built blocks over a flight of KM kilometres\n"
            "culling_bench --budget [SECONDS] [on|off] [all-faces] [walk=STEPS|all] [repeat=N]: the demo's\n"
            "  flight drawn frame by frame (default 120 s, culling on and off): occlusion pass time, frame\n"
            "  CPU time without drawing, drawing CPU time, draw calls, triangles of the main and shadow\n"
            "  passes and shadow casters, median, p99 and max; all-faces submits the faces seen from\n"
            "  behind too, as before the passes left them out; walk= sets the portal steps one occlusion\n"
            "  pass walks (default {}; all: no bound); repeat= runs the occlusion pass N more times after\n"
            "  each frame, for a profiler (the figures are each frame's own pass)\n",
            OcclusionCulling::PORTAL_BUDGET);
        return 0;
    }
    // atof gives 0 for text that is not a number, in which case the flight prints only its
    // heading.
    if (argc > 2 && std::strcmp(argv[1], "--flight") == 0)
        return flight(std::atof(argv[2]));
    if (argc > 1 && std::strcmp(argv[1], "--budget") == 0)
    {
        double seconds = 120.0;
        if (argc > 2)
        {
            char* end = nullptr;
            seconds = std::strtod(argv[2], &end);
            // Refuses text with no number at the front, text with something left over such as
            // "90s", and values that are not positive. Written as !(seconds > 0.0), the last test
            // also catches NaN, which seconds <= 0.0 would let through.
            if (end == argv[2] || *end != '\0' || !(seconds > 0.0))
            {
                fmt::print(stderr, "culling_bench --budget: SECONDS must be a positive number, not '{}'\n",
                           argv[2]);
                return 2;
            }
        }
        std::vector<bool> modes{true, false};
        bool allFaces = false;
        int portalBudget = OcclusionCulling::PORTAL_BUDGET;
        int extraPasses = 0;
        // SECONDS occupies argv[2], so the options begin at argv[3]. They may come in any order,
        // and a later one replaces an earlier one of its kind: "on off" runs with the culling off
        // only.
        for (int i = 3; i < argc; i++)
        {
            std::string option = argv[i];
            if (option == "on" || option == "off")
                modes = {option == "on"};
            else if (option == "all-faces")
                allFaces = true;
            else if (option.starts_with("walk="))
            {
                std::string value = option.substr(5);
                char* end = nullptr;
                long steps = std::strtol(value.c_str(), &end, 10);
                // The word is tested before the number, as strtol stops at its first letter and
                // the next branch would refuse it. The empty check is needed because an empty
                // value also leaves end at the terminator. A number too large for long is returned
                // as the largest long and fails the upper limit, which also keeps the cast to int
                // exact.
                if (value == "all")
                    portalBudget = std::numeric_limits<int>::max();
                else if (value.empty() || *end != '\0' || steps < 0 || steps > 1000000)
                {
                    fmt::print(stderr, "culling_bench --budget: walk= takes 0 to 1000000 or all, not '{}'\n",
                               value);
                    return 2;
                }
                else
                    portalBudget = static_cast<int>(steps);
            }
            else if (option.starts_with("repeat="))
            {
                std::string value = option.substr(7);
                char* end = nullptr;
                long passes = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || passes < 0 || passes > 1000)
                {
                    fmt::print(stderr, "culling_bench --budget: repeat= takes 0 to 1000, not '{}'\n", value);
                    return 2;
                }
                extraPasses = static_cast<int>(passes);
            }
            else
            {
                fmt::print(stderr,
                           "culling_bench --budget: '{}' is not on, off, all-faces, walk=STEPS or repeat=N\n",
                           option);
                return 2;
            }
        }
        return budget(seconds, modes, allFaces, portalBudget, extraPasses);
    }
    // At least one repeat is needed, or the medians below would have no samples; atoi's 0 for text
    // that is not a number is raised to 1 as well.
    int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    CityViews views(640, 480, 7);
    std::vector<CityViews::Pose> poses = views.Poses(6);
    // The first pose of each kind that the benchmark reports.
    std::map<std::string, CityViews::Pose> chosen;
    // emplace leaves an existing entry alone, which is what keeps the first pose of a kind;
    // assigning by key would keep the last.
    for (const auto& pose : poses)
        chosen.emplace(pose.Kind, pose);

    for (bool shadows : {true, false})
    {
        views.Settings().Shadows = shadows;
        fmt::print("\nshadows {}\n", shadows ? "on" : "off (for comparison)");
        fmt::print("{:<22} {:>7} {:>13} {:>15} {:>11} {:>8} {:>8} {:>8} {:>11} {:>10} {:>7}\n", "pose",
                   "culling", "rooms hidden", "exterior drawn", "shadow only", "in view", "casters",
                   "skipped", "draw calls", "triangles", "ms");
        // The list fixes the order of the rows, which the map would sort by name. A kind that has
        // no pose is skipped.
        for (const std::string kind : {"street", "room", "window", "roof", "flying", "doorway, looking out"})
        {
            auto found = chosen.find(kind);
            if (found == chosen.end())
                continue;
            // Indexed by the culling flag: 0 is off, 1 is on. The times gather over all repeats,
            // while drawn keeps only the last view of each mode, so the printed counts come from
            // the last repeat and the milliseconds are medians.
            std::vector<double> times[2], work[2];
            CityViews::View drawn[2];
            for (int i = 0; i < repeats; i++)
                for (bool culling : {false, true})
                {
                    drawn[culling] = views.Draw(found->second, culling);
                    times[culling].push_back(drawn[culling].FrameMilliseconds);
                    work[culling].push_back(drawn[culling].FrameCpuMilliseconds);
                }
            double frame[2] = {percentile(times[0], 0.5), percentile(times[1], 0.5)};
            for (bool culling : {false, true})
            {
                const CityViews::View& view = drawn[culling];
                fmt::print(
                    "{:<22} {:>7} {:>6} of {:<5} {:>15} {:>11} {:>8} {:>8} {:>8} {:>11} {:>10} {:>7.2f}\n",
                    kind, culling ? "on" : "off", view.RoomsHidden, view.Rooms, view.ExteriorDrawn,
                    view.ExteriorShadowsOnly, view.Stats.DrawnRenderers, view.Stats.ShadowCasters,
                    view.Stats.SkippedCasters, view.Stats.DrawCalls, view.Triangles, frame[culling]);
            }
            double cpu[2] = {percentile(work[0], 0.5), percentile(work[1], 0.5)};
            // Both ratios are on divided by off, so below 1 the culling pays for itself: 6 ms on
            // against 8 ms off prints 0.75.
            fmt::print(
                "{:<22} frame time on / off: {:.2f}; processor time of all threads {:.2f} / {:.2f} ms: "
                "{:.2f}\n",
                "", frame[1] / frame[0], cpu[1], cpu[0], cpu[1] / cpu[0]);
        }
    }
    // The loop above ends with the shadows off; they are put back on before the passes are timed.
    views.Settings().Shadows = true;

    // The occlusion pass alone, over every pose.
    std::vector<double> passes, firstPasses;
    std::map<std::string, std::vector<double>> byKind;
    for (const auto& pose : poses)
    {
        views.Place(pose);
        // One pass right after the jump and 49 settled ones. The closing line prints that 49 as
        // fixed text, so the two numbers have to change together.
        for (int i = 0; i < 50; i++)
        {
            auto start = std::chrono::steady_clock::now();
            views.Occlusion().Cull();
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The first pass after a jump to a new pose switches many blocks; later ones few.
            (i == 0 ? firstPasses : passes).push_back(ms);
            // Takes the first pass too, unlike passes. For a kind with one or two poses, 50 or 100
            // samples, the p99 index is the last one, so the p99 printed is the slowest pass and
            // may be the one after the jump.
            byKind[pose.Kind].push_back(ms);
        }
    }
    for (const auto& [kind, times] : byKind)
        fmt::print("occlusion pass, {:<22} median {:.3f} ms, p99 {:.3f} ms\n", kind, percentile(times, 0.5),
                   percentile(times, 0.99));
    // firstPasses holds a single sample per pose, too few for a useful p99, so the maximum is
    // given.
    fmt::print("occlusion pass right after a jump to a new pose: median {:.3f} ms, max {:.3f} ms\n",
               percentile(firstPasses, 0.5), percentile(firstPasses, 1.0));
    fmt::print("occlusion pass over {} poses x 49 more: median {:.3f} ms, p99 {:.3f} ms, max {:.3f} ms\n",
               poses.size(), percentile(passes, 0.5), percentile(passes, 0.99), percentile(passes, 1.0));
    return 0;
}
