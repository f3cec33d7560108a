#pragma once

#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"
#include "engine/render/Image.h"
#include "world/CityCoverage.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class Scene;

// Watches a headless run of the Endless City frame by frame: real frame times, how far the
// target flew, and every frame the share of chunks within NEAR_DISTANCE of the target that stand
// built, and the process's memory. At the end it writes a sheet of six frames along the way, the
// generated city as glTF and prints the statistics. Main thread.
class FlightRecorder
{
public:
    // Chunks whose centre lies this close to the target (horizontally) should stand built.
    static constexpr float NEAR_DISTANCE = 24.0f;
    // The memory's growth per km is measured from this distance flown on (start-up and the city
    // around the start are left out).
    static constexpr double MEMORY_FROM_DISTANCE = 500.0;
    // From there on memory is sampled every this many units flown.
    static constexpr double MEMORY_SAMPLE_EVERY = 50.0;
    // A growth per km (the trend of the samples) is told only over at least this distance past
    // MEMORY_FROM_DISTANCE: the blocks standing around the target move the heap by several MB as
    // the city around it changes, which swamps a shorter flight's trend.
    static constexpr double MEMORY_TREND_DISTANCE = 2000.0;

    // A recorder for a run of `frames` frames (>= 6 for a sheet).
    explicit FlightRecorder(long frames);

    // Writes the sheet (3 x 2 frames at half size) to this file at the end.
    void SheetTo(std::filesystem::path file) { sheetFile = std::move(file); }
    // Writes the generated city to this glTF file at the end.
    void CityTo(std::filesystem::path file) { cityFile = std::move(file); }

    // After each frame is drawn, before it is shown: samples the scene and reads the framebuffer
    // when the frame belongs on the sheet.
    void AfterDraw(Scene& scene, long frame, int width, int height);
    // Right before a frame is drawn and right after it was shown: the main thread's processor
    // time between the two is the frame's without drawing.
    void DrawStarts();
    void DrawEnds();
    // Stops the generator, writes the files and prints the statistics to standard output. Throws
    // std::runtime_error naming a file that cannot be written, or the glTF file when the scene has
    // no city to export.
    void Finish(Scene* scene, const std::filesystem::path& assetsRoot);

private:
    long frames;
    std::filesystem::path sheetFile;
    std::filesystem::path cityFile;
    std::vector<Image> sheetFrames;
    std::vector<double> frameSeconds;
    // The main thread's processor time per frame, drawing left out, and where the last draw ended.
    std::vector<double> frameCpuSeconds;
    std::optional<double> drawEnded;
    std::optional<std::chrono::steady_clock::time_point> lastFrame;
    std::optional<Vec3> lastTarget;
    double distanceFlown = 0.0;
    // From MEMORY_FROM_DISTANCE on, every MEMORY_SAMPLE_EVERY units: the distance flown and the
    // memory then (the heap in use where the allocator tells it, else the resident set).
    std::vector<double> memoryDistances;
    std::vector<double> memoryMegabytes;
    bool memoryIsHeap = false;
    double residentPeak = 0.0;
    CityCoverage coverage{NEAR_DISTANCE};
};
