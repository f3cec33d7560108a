// render-demo: draws a small scene made in code, in a window or headless, and writes screenshots.

#include "engine/core/DebugLines.h"
#include "engine/core/Extensions.h"
#include "engine/core/Log.h"
#include "engine/core/NumberValidator.h"
#include "engine/core/StandardOutput.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Renderer.h"
#include "engine/render/Ui.h"
#include "engine/render/WindowSurface.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneObject.h"
#include "render-demo/DemoScene.h"

#include <CLI/CLI.hpp>
#include <SDL.h>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Filled by start from the command line and only read by run, which relies on start having checked
// the values and settled the headless frame count.
struct Options
{
    bool Headless = false;
    // 0 means no limit in a window. For a headless run start changes it to 1.
    int Frames = 0;
    int Width = 640;
    int Height = 480;
    std::string Screenshot;
    // 0 means no series of pictures. It is set together with ScreenshotDirectory, as both come
    // from one option with two values.
    int ScreenshotEvery = 0;
    std::string ScreenshotDirectory;
    bool Overlay = false;
    bool Lines = false;
    int ShadowMapSize = 1024;
};

int run(const Options& options)
{
    std::unique_ptr<RenderSurface> surface;
    // Null for a headless run, and tested below to choose the event handling and the clock. It
    // does not own the window; surface does.
    WindowSurface* window = nullptr;
    if (options.Headless)
        surface = std::make_unique<HeadlessSurface>(options.Width, options.Height);
    else
    {
        try
        {
            auto opened =
                std::make_unique<WindowSurface>("Endless City render demo", options.Width, options.Height);
            // Taken before the move, which leaves opened null.
            window = opened.get();
            surface = std::move(opened);
        }
        catch (const std::runtime_error& error)
        {
            // Code 2 sets a window that could not be opened apart from later failures, which reach
            // the handler in start and give 1.
            fmt::print(
                stderr,
                "render-demo: no window: {}\nrender-demo: run with --headless to draw without a display.\n",
                error.what());
            return 2;
        }
    }

    CameraHandle* camera = nullptr;
    std::shared_ptr<SceneObject> root = DemoScene::Build(camera);
    // Locals are destroyed in reverse order, so the Ui and the renderer go first, while the
    // surface made above them still exists. Keep the surface declared ahead of both.
    Renderer renderer;
    renderer.Settings.ShadowMapSize = options.ShadowMapSize;
    // A size of 0 switches shadows off altogether.
    renderer.Settings.Shadows = options.ShadowMapSize > 0;
    Ui ui(window);
    ui.OverlayVisible = options.Overlay;
    SceneObject* spinner = root->FindChild("Blue cube");
    SceneObject* eye = camera->Object();
    bool linesOn = options.Lines;
    // The new hook wraps the one already set: previous is copied before the assignment and called
    // first, so earlier handling of events goes on working. The other captures are references to
    // locals of run, so the hook may be called only while run is active.
    if (window)
        window->EventHook = [&, previous = window->EventHook](const SDL_Event& event)
        {
            if (previous)
                previous(event);
            // Key repeats are ignored, so holding L down switches the lines once and does not make
            // them flicker.
            if (event.type == SDL_KEYDOWN && !event.key.repeat)
            {
                if (event.key.keysym.sym == SDLK_ESCAPE)
                    window->RequestClose();
                else if (event.key.keysym.sym == SDLK_l)
                    linesOn = !linesOn;
            }
        };

    // Headless runs use a fixed time step so their frames are reproducible.
    const float fixedStep = 1.0f / 60.0f;
    auto last = std::chrono::steady_clock::now();
    float time = 0.0f;
    // The second test counts only when a limit is set: with 3 frames, frame runs from 0 to 2.
    for (int frame = 0; options.Frames <= 0 || frame < options.Frames; ++frame)
    {
        // A false result ends the loop before anything of this frame is drawn.
        if (window && !window->PollEvents())
            break;
        // Lines live for one frame here; the engine's frame loop does the same for the game.
        DebugLines::Clear();
        auto now = std::chrono::steady_clock::now();
        // A window follows real time, so the motion keeps its speed at any frame rate.
        float step = window ? std::chrono::duration<float>(now - last).count() : fixedStep;
        last = now;
        renderer.Stats().FrameMilliseconds = step * 1000.0f;
        // Added before the scene is posed, so headless frame 0 shows the time 1/60 s and frame 59
        // shows about 1 s, with the cube turned by 45 degrees.
        time += step;

        spinner->SetLocalRotation(Quat::Euler(0, time * 45.0f, 0));
        float angle = time * 0.2f;
        // The camera circles the vertical axis at radius 7 and height 4, starting near (0, 4, -7).
        // At 0.2 radians a second a full round takes about 31 s. It looks at (0, 1, 3), not at the
        // centre of its circle.
        Vec3 position{7.0f * std::sin(angle), 4.0f, -7.0f * std::cos(angle)};
        eye->SetLocalPosition(position);
        eye->SetLocalRotation(Quat::LookRotation(Vec3{0, 1, 3} - position));
        // The lines have to be added between the Clear above and the Render below to show in this
        // frame.
        if (linesOn)
            Extensions::Draw(Box({1.5f, 0.75f, 1}, {1.6f, 1.6f, 1.6f}), Color::Yellow());

        surface->BeginFrame();
        renderer.Render(*root, *camera, surface->Width(), surface->Height());
        // The interface is drawn after the scene, so it lies on top of it.
        ui.BeginFrame(surface->Width(), surface->Height(), step);
        ui.Text({12, static_cast<float>(surface->Height()) - 24},
                "F3 overlay   L lines   F11 fullscreen   Esc quit");
        // This frame's lines are already drawn by now, so a click shows its effect from the next
        // frame on. The button and the L key change the same variable.
        if (ui.Button(linesOn ? "Hide lines" : "Show lines", {static_cast<float>(surface->Width()) - 110, 10},
                      {100, 0}))
            linesOn = !linesOn;
        ui.Overlay(renderer.Stats());
        ui.EndFrame();

        // Without a frame limit the last frame cannot be known in advance, so this stays false.
        bool lastFrame = options.Frames > 0 && frame == options.Frames - 1;
        // Frame 0 is included: K = 10 over 25 frames writes frames 0, 10 and 20. The pixels are
        // read after the interface is drawn and before the surface ends the frame, so the pictures
        // include the interface.
        if (!options.ScreenshotDirectory.empty() && options.ScreenshotEvery > 0 &&
            frame % options.ScreenshotEvery == 0)
            surface->ReadPixels().WritePng(
                (std::filesystem::path(options.ScreenshotDirectory) / fmt::format("frame-{:05}.png", frame))
                    .string());
        if (!options.Screenshot.empty() && (lastFrame || (options.Frames <= 0 && frame == 0 && !window)))
        {
            surface->ReadPixels().WritePng(options.Screenshot);
            Log::Info(fmt::format("Wrote {}", options.Screenshot));
        }
        surface->EndFrame();
    }
    const RenderStats& stats = renderer.Stats();
    fmt::print("render-demo: {} renderers, {} drawn, {} shadow casters, {} draw calls in the last frame\n",
               stats.Renderers, stats.DrawnRenderers, stats.ShadowCasters, stats.DrawCalls);
    return 0;
}

int start(int argc, char** argv)
{
    CLI::App app{
        "Draws a small scene (ground, coloured cubes, a shadows-only cube) with the engine's renderer."};
    Options options;
    app.add_flag("--headless", options.Headless, "Draw offscreen through EGL, without a display");
    app.add_option("--frames", options.Frames, "Number of frames to draw (0: until the window closes)")
        ->check(NumberValidator(NumberValidator::Kind::Whole, 0, INT_MAX));
    app.add_option("--width", options.Width, "Surface width in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--height", options.Height, "Surface height in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--screenshot", options.Screenshot, "Write the last frame to this PNG file");
    std::vector<std::string> screenshotEvery;
    // Both words arrive as text, K first, and K is turned into a number further down.
    app.add_option("--screenshot-every", screenshotEvery, "Write every K-th frame into DIR (frame-NNNNN.png)")
        ->expected(2)
        ->type_name("K DIR");
    app.add_flag("--overlay", options.Overlay, "Show the statistics overlay");
    app.add_option("--shadow-map", options.ShadowMapSize, "Shadow map side in texels (0: no shadows)")
        ->check(CLI::Range(0, 8192));
    app.add_flag("--lines", options.Lines, "Draw debug lines around the spinning cube");
    CLI11_PARSE(app, argc, argv);

    // A headless run has no window to close, so without a limit its loop would not end.
    if (options.Headless && options.Frames == 0)
        options.Frames = 1;
    if (!screenshotEvery.empty())
    {
        const std::string& k = screenshotEvery[0];
        auto [stop, fault] = std::from_chars(k.data(), k.data() + k.size(), options.ScreenshotEvery);
        // Comparing stop with the end refuses trailing text: "10x" reads as 10 but stops at the x.
        // An empty text and a number too large for an int set fault, and "0" or "-3" fail the last
        // test.
        if (fault != std::errc() || stop != k.data() + k.size() || options.ScreenshotEvery < 1)
        {
            fmt::print(stderr,
                       "render-demo: --screenshot-every K DIR needs a whole number K >= 1, not \"{}\"\n", k);
            return 2;
        }
        options.ScreenshotDirectory = screenshotEvery[1];
        std::error_code error;
        // With the error_code form a failure is reported below and not thrown, and a folder that
        // already exists is no error.
        std::filesystem::create_directories(options.ScreenshotDirectory, error);
        if (error)
        {
            fmt::print(stderr, "render-demo: --screenshot-every: cannot create directory {}: {}\n",
                       options.ScreenshotDirectory, error.message());
            return 1;
        }
    }
    try
    {
        return run(options);
    }
    catch (const std::exception& error)
    {
        fmt::print(stderr, "render-demo: {}\n", error.what());
        return 1;
    }
}
} // namespace

int main(int argc, char** argv)
{
    return StandardOutput::Finish("render-demo", start(argc, argv));
}
