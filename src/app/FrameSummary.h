#pragma once

#include <string>
#include <vector>

class Scene;
struct RenderStats;

// What a run's frames cost, the same way in the browser and natively: the main thread's time for
// each frame (the frame loop's work and the GL calls that draw it), the draw calls and triangles
// drawn, and the solver's time per chunk of the city's generator. Main thread.
class FrameSummary
{
public:
    // Room for this many frames before any allocation (a run with --frames knows them).
    explicit FrameSummary(long expectedFrames);
    // Records one frame that took milliseconds on the main thread and drew what stats says.
    void Add(double milliseconds, const RenderStats& stats);
    // Frames recorded so far.
    size_t Frames() const { return frameMilliseconds.size(); }
    // Median and 99th percentile of the frame times, in milliseconds (0 without frames).
    double MedianMilliseconds() const;
    double P99Milliseconds() const;
    // Mean draw calls and triangles per frame (0 without frames).
    double MeanDrawCalls() const;
    double MeanTriangles() const;
    // One line: frames, frame time median and p99, draw calls, triangles and, when scene holds a
    // generated city, the median and p99 of its chunks' solver times.
    std::string Describe(const Scene* scene) const;
    // The value at fraction p (0..1) of the sorted values; 0 for none.
    static double Percentile(std::vector<double> values, double p);

private:
    std::vector<double> frameMilliseconds;
    double drawCalls = 0.0;
    double triangles = 0.0;
};
