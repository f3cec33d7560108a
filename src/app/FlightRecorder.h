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
// built, and the process's resident memory. At the end it writes a sheet of six frames along the way, the
// generated city as glTF and prints the statistics. Main thread.
class FlightRecorder
{
public:
    // Chunks whose centre lies this close to the target (horizontally) should stand built.
    static constexpr float NEAR_DISTANCE = 24.0f;
    // The memory's growth per km is measured from this distance flown on (start-up and the city
    // around the start are left out).
    static constexpr double MEMORY_FROM_DISTANCE = 500.0;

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
    // Resident megabytes when MEMORY_FROM_DISTANCE was passed, and the most seen.
    std::optional<double> residentFrom;
    double residentPeak = 0.0;
    CityCoverage coverage{NEAR_DISTANCE};
};
