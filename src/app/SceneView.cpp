#include "SceneView.h"

#include "engine/core/DebugLines.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Ui.h"
#include "engine/render/WindowSurface.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIJoystick.h"
#include "engine/ui/UIText.h"
#include "world/CityStatus.h"

#include <fmt/format.h>
#include <span>

namespace
{
// The game's look: a ground at the city's street level (the top of the bottom layer's ground slab)
// out to the horizon behind every scene, and in a window drawn in software smoothed edges instead
// of multisampling, which keeps the frame rate.
void configure(Renderer& renderer, bool window)
{
    renderer.Settings.Ground = true;
    renderer.Settings.GroundHeight = 0.2f;
    if (window && renderer.SoftwareRasteriser())
    {
        renderer.Settings.Samples = 1;
        renderer.Settings.SmoothEdges = true;
    }
}
} // namespace

SceneView::SceneView(int width, int height)
    : surface(std::make_unique<HeadlessSurface>(width, height)), renderer(std::make_unique<Renderer>()),
      ui(std::make_unique<Ui>())
{
    configure(*renderer, false);
}

SceneView::SceneView(const std::string& title, int width, int height)
{
    auto windowSurface = std::make_unique<WindowSurface>(title, width, height);
    window = windowSurface.get();
    surface = std::move(windowSurface);
    renderer = std::make_unique<Renderer>();
    configure(*renderer, true);
    ui = std::make_unique<Ui>(window);
}

SceneView::~SceneView()
{
    // The interface and the renderer hold GL objects of the surface's context.
    ui.reset();
    renderer.reset();
    surface.reset();
}

void SceneView::ScreenshotEvery(int k, const std::filesystem::path& directory)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        throw std::runtime_error(directory.string() +
                                 ": cannot make the screenshot folder: " + error.message());
    every = k;
    everyDirectory = directory;
}

void SceneView::ScreenshotAtEnd(const std::filesystem::path& path)
{
    endPath = path;
}

void SceneView::ShowOverlay(bool value)
{
    overlayWanted = value;
    ui->OverlayVisible = value;
}

void SceneView::ContextLost()
{
    ui.reset();
    renderer.reset();
}

void SceneView::ContextRestored()
{
    ui.reset();
    renderer = std::make_unique<Renderer>();
    configure(*renderer, window != nullptr);
    ui = window ? std::make_unique<Ui>(window) : std::make_unique<Ui>();
    ui->OverlayVisible = overlayWanted;
}

RenderStats SceneView::Stats() const
{
    return renderer ? renderer->Stats() : RenderStats{};
}

void SceneView::Draw(Scene& scene)
{
    if (!renderer)
        return;
    const int width = surface->Width(), height = surface->Height();
    // Pointer positions are read against the drawn size, which follows the window.
    Input::SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
    if (Input::GetKeyDown(KeyCode::F2))
        DebugLines::SetEnabled(!DebugLines::Enabled());
    if (Input::GetKeyDown(KeyCode::F3))
        overlayWanted = ui->OverlayVisible = !ui->OverlayVisible;
    if (window && Input::GetKeyDown(KeyCode::F11))
        window->SetFullscreen(!window->Fullscreen());
    surface->BeginFrame();
    ui->BeginFrame(width, height, Time::UnscaledDeltaTime());
    // The scene lists its live interface elements and renderers, so a frame walks no scene graph.
    scene.ForEachLive<UIText>([&](UIText& text) { ui->Text(text.Position, text.Text, text.Colour); });
    // Clicks reach buttons through the engine's input; here they are only drawn.
    scene.ForEachLive<UIButton>(
        [&](UIButton& button) {
            ui->Button(button.Focused ? "> " + button.Label + " <" : button.Label, button.Position,
                       button.Size);
        });
    // Each scene brings its own light and sky; scenes without one get the defaults.
    RenderSettings settings;
    if (SceneLighting* lighting = scene.FirstLive<SceneLighting>())
        lighting->ApplyTo(settings);
    renderer->Settings = settings;
    if (CameraHandle* camera = CameraHandle::Main())
        renderer->Render(scene, *camera, width, height);
    const auto now = std::chrono::steady_clock::now();
    if (drewAny)
        renderer->Stats().FrameMilliseconds =
            std::chrono::duration<float, std::milli>(now - lastDraw).count();
    lastDraw = now;
    ui->Overlay(renderer->Stats());
    if (ui->OverlayVisible)
    {
        // Below the engine's statistics box.
        std::string city = CityStatus::Describe(scene);
        if (!city.empty())
            ui->Text({8, 84}, city, Color::Yellow());
    }

    scene.ForEachLive<UIJoystick>(
        [&](UIJoystick& stick)
        { ui->Joystick(stick.Position, stick.Radius, stick.KnobPosition(), stick.Grabbed()); });
    ui->EndFrame();
    frame++;
    drewAny = true;
    if (every > 0 && frame % every == 0)
    {
        try
        {
            Image::ReadFramebuffer(width, height)
                .WritePng((everyDirectory / fmt::format("frame-{:06}.png", frame)).string());
        }
        catch (const std::exception& error)
        {
            failure = error.what();
            every = 0;
        }
    }
    if (AfterDraw)
        AfterDraw(scene, frame, width, height);
    surface->EndFrame();
}

void SceneView::Finish()
{
    if (!endPath.empty() && drewAny && !window)
    {
        // The framebuffer still holds the last frame.
        surface->BeginFrame();
        Image::ReadFramebuffer(surface->Width(), surface->Height()).WritePng(endPath.string());
        surface->EndFrame();
    }
    endPath.clear();
}
