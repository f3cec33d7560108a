/*
 * Keeps every frame's time, but only running sums of draw calls and triangles, and condenses them
 * into one line of text. Add feeds it once per frame; the other methods only read, so a summary
 * may be asked for in the middle of a run.
 */
#include "FrameSummary.h"

#include "engine/render/RenderStats.h"
#include "engine/scene/Scene.h"
#include "world/GenerateMapNearPlayer.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

FrameSummary::FrameSummary(long expectedFrames)
{
    frameMilliseconds.reserve(expectedFrames > 0 ? static_cast<size_t>(expectedFrames) : 4096);
}

void FrameSummary::Add(double milliseconds, const RenderStats& stats)
{
    frameMilliseconds.push_back(milliseconds);
    drawCalls += stats.DrawCalls;
    triangles += stats.Triangles;
}

double FrameSummary::Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // The rank is ceil(p * n), counted from 1: four values and p = 0.5 give the second smallest.
    // For p = 0 the rank is 0, and the test below keeps the unsigned index from wrapping round.
    size_t index = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::min(index > 0 ? index - 1 : 0, values.size() - 1)];
}

double FrameSummary::MedianMilliseconds() const
{
    return Percentile(frameMilliseconds, 0.5);
}

double FrameSummary::P99Milliseconds() const
{
    return Percentile(frameMilliseconds, 0.99);
}

double FrameSummary::MeanDrawCalls() const
{
    return frameMilliseconds.empty() ? 0.0 : drawCalls / static_cast<double>(frameMilliseconds.size());
}

double FrameSummary::MeanTriangles() const
{
    return frameMilliseconds.empty() ? 0.0 : triangles / static_cast<double>(frameMilliseconds.size());
}

std::string FrameSummary::Describe(const Scene* scene) const
{
    std::string text =
        fmt::format("Frames: {}, main thread per frame median {:.2f} ms, p99 {:.2f} ms; "
                    "{:.0f} draw calls and {:.0f} triangles per frame",
                    Frames(), MedianMilliseconds(), P99Milliseconds(), MeanDrawCalls(), MeanTriangles());
    GenerateMapNearPlayer* generator = scene ? scene->FindObjectOfType<GenerateMapNearPlayer>() : nullptr;
    if (generator)
    {
        // Chunk times come in seconds, unlike the frame times, hence the factor 1000 below.
        std::vector<double> seconds = generator->ChunkSeconds();
        text += fmt::format("; {} chunks, solver per chunk median {:.2f} ms, p99 {:.2f} ms", seconds.size(),
                            Percentile(seconds, 0.5) * 1e3, Percentile(seconds, 0.99) * 1e3);
    }
    return text;
}
