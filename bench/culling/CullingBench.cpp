// Culling on against off in the shipped Endless City, from fixed poses of each kind, at 640 x 480:
// rooms hidden, exterior renderers drawn or shadows-only, renderers drawn in the view volume and
// into the shadow map, draw calls, triangles, frame time (the occlusion pass and the finished
// frame, the median of frames drawn on and off in turn, so that a load on the machine that comes
// and goes weighs on both alike, and the processor time of all threads in it, which such a load
// stretches far less), and the cost of the occlusion pass alone. With --flight KM: the
// active blocks over a long flight.
#include "CityViews.h"
#include "culling/CullingData.h"
#include "culling/OcclusionCulling.h"
#include "engine/scene/Scene.h"
#include "world/GenerateMapNearPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <iostream>
#include <map>
#include <vector>

namespace
{
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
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
    for (const auto& component : rig->GetAllComponents())
        component->SetEnabled(false);
    auto* data = map->GetComponent<CullingData>();
    int frames = static_cast<int>(kilometres * 1000.0);
    fmt::print("{:>8} {:>8} {:>8} {:>15} {:>7}\n", "metres", "active", "built", "chunks in range", "chunks");
    for (int frame = 1; frame <= frames; frame++)
    {
        float s = static_cast<float>(frame);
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

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--flight") == 0)
        return flight(std::atof(argv[2]));
    int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    CityViews views(640, 480, 7);
    std::vector<CityViews::Pose> poses = views.Poses(6);
    // The first pose of each kind that the benchmark reports.
    std::map<std::string, CityViews::Pose> chosen;
    for (const auto& pose : poses)
        chosen.emplace(pose.Kind, pose);

    for (bool shadows : {true, false})
    {
        views.Settings().Shadows = shadows;
        fmt::print("\nshadows {}\n", shadows ? "on" : "off (for comparison)");
        fmt::print("{:<22} {:>7} {:>13} {:>15} {:>11} {:>8} {:>8} {:>8} {:>11} {:>10} {:>7}\n", "pose",
                   "culling", "rooms hidden", "exterior drawn", "shadow only", "in view", "casters",
                   "skipped", "draw calls", "triangles", "ms");
        for (const std::string kind : {"street", "room", "window", "roof", "flying", "doorway, looking out"})
        {
            auto found = chosen.find(kind);
            if (found == chosen.end())
                continue;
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
            fmt::print(
                "{:<22} frame time on / off: {:.2f}; processor time of all threads {:.2f} / {:.2f} ms: "
                "{:.2f}\n",
                "", frame[1] / frame[0], cpu[1], cpu[0], cpu[1] / cpu[0]);
        }
    }
    views.Settings().Shadows = true;

    // The occlusion pass alone, over every pose.
    std::vector<double> passes, firstPasses;
    std::map<std::string, std::vector<double>> byKind;
    for (const auto& pose : poses)
    {
        views.Place(pose);
        for (int i = 0; i < 50; i++)
        {
            auto start = std::chrono::steady_clock::now();
            views.Occlusion().Cull();
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // The first pass after a jump to a new pose switches many blocks; later ones few.
            (i == 0 ? firstPasses : passes).push_back(ms);
            byKind[pose.Kind].push_back(ms);
        }
    }
    for (const auto& [kind, times] : byKind)
        fmt::print("occlusion pass, {:<22} median {:.3f} ms, p99 {:.3f} ms\n", kind, percentile(times, 0.5),
                   percentile(times, 0.99));
    fmt::print("occlusion pass right after a jump to a new pose: median {:.3f} ms, max {:.3f} ms\n",
               percentile(firstPasses, 0.5), percentile(firstPasses, 1.0));
    fmt::print("occlusion pass over {} poses x 49 more: median {:.3f} ms, p99 {:.3f} ms, max {:.3f} ms\n",
               poses.size(), percentile(passes, 0.5), percentile(passes, 0.99), percentile(passes, 1.0));
    return 0;
}
