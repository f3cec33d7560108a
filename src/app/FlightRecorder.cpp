/*
 * Collects timings, distance, memory and coverage during a run and turns them into a printed
 * report, a picture sheet and a glTF export. Each frame goes through DrawStarts, drawing,
 * AfterDraw, showing and DrawEnds in that order; Finish comes once, after the last frame. The
 * first three recording methods fill the vectors, and Finish reduces them to percentiles and a
 * memory trend. Everything about the city hangs on the scene's GenerateMapNearPlayer; the timings
 * and the sheet work without one.
 */
#include "FlightRecorder.h"

#include "engine/core/CpuClock.h"
#include "engine/core/ProcessMemory.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "export/GltfExport.h"
#include "world/GenerateMapNearPlayer.h"
#include "world/MapBehaviour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <stdexcept>

namespace
{
// The product of these two is also the number of pictures AfterDraw collects.
constexpr int SHEET_COLUMNS = 3;
constexpr int SHEET_ROWS = 2;

// Takes the value at rank ceil(p * n), counted from 1. Ten values give rank 5 for p = 0.5, the
// lower of the two middle ones, and rank 10, the largest, for p = 0.99. The vector comes by value
// because it is sorted here and the caller's order must survive.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

// The slope of the straight line nearest (least squares) to the points (x[i], y[i]); 0 when every x
// is the same.
double leastSquaresSlope(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); i++)
    {
        sx += x[i], sy += y[i];
        sxx += x[i] * x[i], sxy += x[i] * y[i];
    }
    // The spread is 0 without points or with a single one, too. The points (0, 0), (1, 2), (2, 4)
    // give 3 * 5 - 3 * 3 = 6 and a slope of (3 * 10 - 3 * 6) / 6 = 2.
    const double spread = n * sxx - sx * sx;
    return spread > 0 ? (n * sxy - sx * sy) / spread : 0.0;
}

// Half size, each pixel the mean of a 2 x 2 square.
Image halved(const Image& full)
{
    // An odd width or height loses its last column or row: 101 pixels become 50, and the last
    // column read is 99.
    Image half(full.Width() / 2, full.Height() / 2);
    for (int y = 0; y < half.Height(); y++)
        for (int x = 0; x < half.Width(); x++)
            for (int c = 0; c < 4; c++)
            {
                // Four bytes add up to as much as 1020, so the sum needs an int; the mean is cut
                // down, not rounded.
                int sum = full.At(2 * x, 2 * y)[c] + full.At(2 * x + 1, 2 * y)[c] +
                          full.At(2 * x, 2 * y + 1)[c] + full.At(2 * x + 1, 2 * y + 1)[c];
                half.At(x, y)[c] = static_cast<uint8_t>(sum / 4);
            }
    return half;
}

GenerateMapNearPlayer* generatorOf(Scene& scene)
{
    return scene.FindObjectOfType<GenerateMapNearPlayer>();
}
} // namespace

FlightRecorder::FlightRecorder(long frames) : frames(frames) {}

void FlightRecorder::DrawStarts()
{
    // The first frame has no earlier DrawEnds to measure from and adds nothing.
    if (drawEnded)
        frameCpuSeconds.push_back(CpuClock::ThreadSeconds() - *drawEnded);
}

void FlightRecorder::DrawEnds()
{
    drawEnded = CpuClock::ThreadSeconds();
}

void FlightRecorder::AfterDraw(Scene& scene, long frame, int width, int height)
{
    auto now = std::chrono::steady_clock::now();
    // Measured from one AfterDraw to the next, so each time holds a whole turn of the loop, and n
    // frames give n - 1 times.
    if (lastFrame)
        frameSeconds.push_back(std::chrono::duration<double>(now - *lastFrame).count());
    lastFrame = now;
    if (GenerateMapNearPlayer* generator = generatorOf(scene))
    {
        coverage.Sample(*generator);
        // Long runs show how far they got, every ten seconds of game time.
        long progressEvery = std::max(1L, std::lround(10.0 / std::max(Time::DeltaTime(), 1e-3f)));
        // A step of 1/60 s makes this every 600 frames. The floor of 1 ms caps it at 10000 when
        // the step is 0, and the lower bound of 1 keeps the remainder defined.
        if (frame % progressEvery == 0)
        {
            double resident = ProcessMemory::ResidentMegabytes();
            const std::optional<double> heapInUse = ProcessMemory::HeapInUseMegabytes();
            // The peak is the highest of these spaced readings and the one in Finish, so a spike
            // between two readings does not show.
            residentPeak = std::max(residentPeak, resident);
            std::string line = fmt::format(
                "  {:.0f} s of game time, frame {} of {}: {} chunks, {} blocks built, {} standing, "
                "{:.0f} MB resident{}\n",
                Time::TimeSinceStart(), frame, frames, generator->ChunksGenerated(),
                generator->Map() ? generator->Map()->BuiltCount() : 0,
                generator->Map() ? generator->Map()->Blocks().size() : 0, resident,
                heapInUse ? fmt::format(", {:.1f} MB heap in use", *heapInUse) : std::string());
            std::fputs(line.c_str(), stdout);
            // Flushed at once so that progress also shows while the output goes to a pipe.
            std::fflush(stdout);
        }
        if (SceneObject* target = generator->Target.Get())
        {
            Vec3 position = target->WorldPosition();
            // The first sighting only sets the starting point. Height is left out, so climbing
            // adds no distance.
            if (lastTarget)
            {
                float dx = position.x - lastTarget->x, dz = position.z - lastTarget->z;
                distanceFlown += std::sqrt(dx * dx + dz * dz);
            }
            lastTarget = position;
            const double nextSample =
                MEMORY_FROM_DISTANCE + MEMORY_SAMPLE_EVERY * static_cast<double>(memoryDistances.size());
            // The threshold moves with the samples taken: the first is due at 500 units, the sixth
            // at 750. A frame takes one sample at most, so after a long jump the next frames catch
            // up, each storing the distance really flown.
            if (distanceFlown >= nextSample)
            {
                const std::optional<double> heap = ProcessMemory::HeapInUseMegabytes();
                memoryIsHeap = heap.has_value();
                memoryDistances.push_back(distanceFlown);
                memoryMegabytes.push_back(heap ? *heap : ProcessMemory::ResidentMegabytes());
            }
        }
    }
    // Six frames spread evenly, each in the middle of its sixth of the run.
    const int count = SHEET_COLUMNS * SHEET_ROWS;
    if (!sheetFile.empty() && static_cast<int>(sheetFrames.size()) < count)
    {
        // For 600 frames the pictures are due at frames 50, 150, 250, 350, 450 and 550: the first
        // is 1 * 600 / 12, the second 3 * 600 / 12.
        long wanted = (2 * static_cast<long>(sheetFrames.size()) + 1) * frames / (2 * count);
        if (frame >= wanted)
            sheetFrames.push_back(halved(Image::ReadFramebuffer(width, height)));
    }
}

void FlightRecorder::Finish(Scene* scene, const std::filesystem::path& assetsRoot)
{
    GenerateMapNearPlayer* generator = scene ? generatorOf(*scene) : nullptr;
    MapBehaviour* map = generator ? generator->Map() : nullptr;
    if (generator)
        generator->Stop();
    // Read before the picture sheet and the export, whose buffers would count as the city's.
    const double resident = ProcessMemory::ResidentMegabytes();
    residentPeak = std::max(residentPeak, resident);
    if (!sheetFile.empty() && !sheetFrames.empty())
    {
        const Image& first = sheetFrames.front();
        Image sheet(first.Width() * SHEET_COLUMNS, first.Height() * SHEET_ROWS);
        for (size_t i = 0; i < sheetFrames.size(); i++)
        {
            // Counted from 0, picture 4 goes to column 1 of row 1. All pictures must have the size
            // of the first, whose width and height set the grid.
            int ox = static_cast<int>(i % SHEET_COLUMNS) * first.Width();
            int oy = static_cast<int>(i / SHEET_COLUMNS) * first.Height();
            for (int y = 0; y < first.Height(); y++)
                std::copy_n(sheetFrames[i].At(0, y), 4 * first.Width(), sheet.At(ox, oy + y));
        }
        sheet.WritePng(sheetFile.string());
    }
    std::string exported;
    // The message names the first link missing: scene, generator, then initialised map. Past this
    // check a city file implies that all three exist, so the export below uses them without
    // testing again.
    if (!cityFile.empty() && !(map && map->Initialized()))
        throw std::runtime_error(cityFile.string() + ": cannot export the city: " +
                                 (!scene       ? std::string("no scene is running at the end")
                                  : !generator ? "the scene '" + scene->Name + "' has no city"
                                               : "the city of scene '" + scene->Name +
                                                     "' has no map (its catalogue did not load)") +
                                 "; nothing was written");
    if (!cityFile.empty())
    {
        std::vector<Vec3i> chunks = generator->GeneratedChunks();
        const int cs = generator->ChunkSize;
        Vec3i lo{0, 0, 0}, hi{0, 0, 0};
        for (size_t i = 0; i < chunks.size(); i++)
        {
            // With cs = 16, chunk (1, 0, -1) spans x from 16 to 31 and z from -16 to -1. The
            // region is the box around all chunks, so it takes in gaps between them as well.
            Vec3i a = chunks[i] * cs, b = a + Vec3i(cs - 1, 0, cs - 1);
            lo = i == 0 ? a : Vec3i(std::min(lo.x, a.x), 0, std::min(lo.z, a.z));
            hi = i == 0 ? b : Vec3i(std::max(hi.x, b.x), 0, std::max(hi.z, b.z));
        }
        hi.y = map->GetMap()->Height - 1;
        // Held until the export has finished reading the map.
        std::lock_guard lock(map->MapLock());
        GltfExport::Stats stats = GltfExport::WriteRegion(cityFile, *map->GetMap(), lo, hi, assetsRoot);
        exported = fmt::format("{}: {} blocks of {} meshes, {} triangles", cityFile.string(), stats.Instances,
                               stats.Meshes, stats.Triangles);
    }

    // The times between frames number one fewer than the frames, hence the + 1.
    std::string text =
        fmt::format("Endless City flight: {:.1f} s of game time in {} frames, {:.0f} units flown "
                    "({:.1f} units/s)\n",
                    Time::TimeSinceStart(), frameSeconds.size() + 1, distanceFlown,
                    Time::TimeSinceStart() > 0 ? distanceFlown / Time::TimeSinceStart() : 0.0);
    if (generator)
    {
        std::vector<double> seconds = generator->ChunkSeconds();
        text += fmt::format(
            "  chunks generated {} (generator {}), blocks built {}\n", generator->ChunksGenerated(),
            GenerateMapNearPlayer::StateName(generator->GetState()), map ? map->BuiltCount() : 0);
        text += fmt::format("  time per chunk: median {:.2f} ms, p99 {:.2f} ms\n",
                            percentile(seconds, 0.5) * 1e3, percentile(seconds, 0.99) * 1e3);
    }
    text +=
        fmt::format("  chunks within {:.0f} units of the target built: {:.2f} % of {} samples; frames with a "
                    "missing one: {}\n",
                    NEAR_DISTANCE, coverage.Percent(), coverage.Samples(), coverage.FramesWithGaps());
    text += fmt::format("  memory: {:.0f} MB resident at the end of the flight, {:.0f} MB at most", resident,
                        residentPeak);
    // The resident set jumps by megabytes as freed pages go back and come again (a software
    // renderer's most of all); the heap in use does not, but follows the blocks standing.
    if (memoryDistances.size() >= 2)
    {
        const char* what = memoryIsHeap ? "heap in use" : "resident set";
        const auto [low, high] = std::minmax_element(memoryMegabytes.begin(), memoryMegabytes.end());
        // Only the stretch between the first and last sample counts: a flight of 2400 units leaves
        // at most 1900 here and gets no trend. The slope is in MB per unit, and the factor 1000
        // takes a unit as a metre.
        const double past = memoryDistances.back() - memoryDistances.front();
        text += fmt::format("; past the first {:.0f} units the {} ranged {:.1f}-{:.1f} MB",
                            MEMORY_FROM_DISTANCE, what, *low, *high);
        if (past >= MEMORY_TREND_DISTANCE)
            text += fmt::format(", a trend of {:+.2f} MB per km over {:.1f} km",
                                leastSquaresSlope(memoryDistances, memoryMegabytes) * 1000.0, past / 1000.0);
        else
            text += fmt::format(" ({:.1f} km is too short to tell a growth per km)", past / 1000.0);
    }
    if (map)
        text +=
            fmt::format("; {} chunks released, {} built again", map->ReleasedChunks(), map->RebuiltChunks());
    text += "\n";
    text += fmt::format("  frame time: median {:.2f} ms, p99 {:.2f} ms\n",
                        percentile(frameSeconds, 0.5) * 1e3, percentile(frameSeconds, 0.99) * 1e3);
    text += fmt::format("  frame CPU without drawing: median {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms\n",
                        percentile(frameCpuSeconds, 0.5) * 1e3, percentile(frameCpuSeconds, 0.99) * 1e3,
                        percentile(frameCpuSeconds, 1.0) * 1e3);
    if (!sheetFile.empty())
        text += fmt::format("  {}: {} frames along the way\n", sheetFile.string(), sheetFrames.size());
    if (!exported.empty())
        text += "  " + exported + "\n";
    std::fputs(text.c_str(), stdout);
}
