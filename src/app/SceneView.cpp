#include "SceneView.h"

#include "app/PauseMenu.h"
#include "app/SettingsStore.h"
#include "engine/core/DebugLines.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/loop/Engine.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScaledTarget.h"
#include "engine/render/SceneLighting.h"
#include "engine/render/Ui.h"
#include "engine/render/WindowSurface.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIJoystick.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UITouchButton.h"
#include "engine/ui/UiLayout.h"
#include "world/CityStatus.h"

#include <fmt/format.h>
#include <span>

namespace
{
// Laid over the scene's light and the player's quality settings each frame: a window drawn in
// software smooths edges after the frame instead of multisampling, which keeps the frame rate.
void applyLook(RenderSettings& settings, bool softwareWindow)
{
    if (softwareWindow && settings.Samples > 1)
    {
        settings.Samples = 1;
        settings.SmoothEdges = true;
    }
}

// Letter heights in interface units of what the scene data does not size itself.
constexpr float BUTTON_LETTERS = 18.0f;
constexpr float TOUCH_BUTTON_LETTERS = 16.0f;
constexpr float OVERLAY_LETTERS = 13.0f;

// The widest a text anchored at anchor.x can be from its anchor point and stay on the screen.
float roomAcross(float anchorX, float at, const ScreenRect& safe)
{
    const float left = at - safe.Min.x, right = safe.Max().x - at;
    if (anchorX <= 0.0f)
        return right;
    if (anchorX >= 1.0f)
        return left;
    return std::min(right / (1.0f - anchorX), left / anchorX);
}

// Letters that fit a label into a box: at most wanted pixels, at most half the box's height and
// nine tenths of its width.
float fittedLetters(const Ui& ui, std::string_view label, const ScreenRect& box, float wanted)
{
    const float widthAtOnePixel = ui.MeasureText(label, 1.0f).x;
    float pixels = std::min(wanted, box.Size.y * 0.5f);
    if (widthAtOnePixel > 0.0f)
        pixels = std::min(pixels, box.Size.x * 0.9f / widthAtOnePixel);
    return pixels;
}
} // namespace

namespace
{
// Whether object is modal or below it.
bool isBelow(const SceneObject* object, const SceneObject* modal)
{
    for (; object; object = object->GetParent())
        if (object == modal)
            return true;
    return false;
}
} // namespace

void SceneView::drawInterface(Scene& scene, const SceneObject* modal, bool inside)
{
    auto drawn = [&](const Component& element)
    {
        return !modal || isBelow(element.Object(), modal) == inside;
    };
    const float scale = UiLayout::Scale();
    const ScreenRect safe = UiLayout::SafeArea();
    scene.ForEachLive<UIText>(
        [&](UIText& text)
        {
            if (!drawn(text))
                return;
            const float pixels = text.FontSize * scale;
            const Vec2 at = UiLayout::Point(text.Anchor, text.Position);
            float wrap = std::max(roomAcross(text.Anchor.x, at.x, safe), pixels);
            if (text.WrapWidth > 0.0f)
                wrap = std::min(wrap, text.WrapWidth * scale);
            else if (text.WrapWidth < 0.0f)
                wrap = std::max(wrap + text.WrapWidth * scale, pixels);
            ScreenRect rect =
                UiLayout::Place(text.Anchor, text.Position, ui->MeasureText(text.Text, pixels, wrap));
            // An empty text still holds its place in a stack, with no height.
            if (SceneObject* above = text.Below.Get())
                if (const UIText* other = above->GetComponent<UIText>(); other && other->IsLive())
                    rect.Min.y = other->Drawn.Max().y + text.Position.y * scale;
            text.Drawn = rect;
            if (text.Text.empty())
                return;
            ui->Text(rect.Min, text.Text, text.Colour, pixels, wrap);
        });
    // Clicks reach buttons through the engine's input; here they are only drawn.
    scene.ForEachLive<UIButton>(
        [&](UIButton& button)
        {
            if (!drawn(button))
                return;
            const ScreenRect rect = button.Rect();
            const std::string label = button.Focused ? "> " + button.Label + " <" : button.Label;
            ui->Button(label, rect.Min, rect.Size, fittedLetters(*ui, label, rect, BUTTON_LETTERS * scale));
        });
}

SceneView::SceneView(int width, int height)
    : surface(std::make_unique<HeadlessSurface>(width, height)), renderer(std::make_unique<Renderer>()),
      ui(std::make_unique<Ui>()), scaledTarget(std::make_unique<ScaledTarget>())
{
}

SceneView::SceneView(const std::string& title, int width, int height)
{
    auto windowSurface = std::make_unique<WindowSurface>(title, width, height);
    window = windowSurface.get();
    surface = std::move(windowSurface);
    renderer = std::make_unique<Renderer>();
    scaledTarget = std::make_unique<ScaledTarget>();
    ui = std::make_unique<Ui>(window);
}

SceneView::~SceneView()
{
    // The interface and the renderer hold GL objects of the surface's context.
    ui.reset();
    scaledTarget.reset();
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
    ui = window ? std::make_unique<Ui>(window) : std::make_unique<Ui>();
    ui->OverlayVisible = overlayWanted;
}

void SceneView::ContextReplaced()
{
    ContextLost();
    if (window)
        window->AdoptCurrentContext();
    ContextRestored();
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
    const float scale = UiLayout::Scale();
    // The scene lists its live interface elements and renderers, so a frame walks no scene graph.
    // An open pause menu (and the settings opened from it) stands out over a shaded game.
    const SceneObject* modal = nullptr;
    if (Engine* engine = Engine::Current(); engine && engine->Paused(PauseReason::Menu))
        if (PauseMenu* pause = scene.FindObjectOfType<PauseMenu>(); pause && pause->IsOpen())
            modal = pause->Object();
    if (modal)
    {
        ui->Shade({0.0f, 0.0f, 0.02f, 0.6f});
        ui->Fade = 0.3f;
    }
    drawInterface(scene, modal, false);
    ui->Fade = 1.0f;
    if (modal)
        drawInterface(scene, modal, true);
    scene.ForEachLive<UITouchButton>(
        [&](UITouchButton& button)
        {
            if (!button.Shown())
                return;
            const ScreenRect rect = button.Rect();
            ui->TouchButton(rect, button.Label, button.Pressed(),
                            fittedLetters(*ui, button.Label, rect, TOUCH_BUTTON_LETTERS * scale));
        });
    // Each scene brings its own light and sky; scenes without one get the defaults.
    RenderSettings settings;
    if (SceneLighting* lighting = scene.FirstLive<SceneLighting>())
        lighting->ApplyTo(settings);
    const GameSettings& quality = SettingsStore::Current();
    quality.ApplyTo(settings);
    applyLook(settings, window && renderer->SoftwareRasteriser());
    renderer->Settings = settings;
    if (CameraHandle* camera = CameraHandle::Main())
    {
        // Slow machines draw the world smaller and stretch it; the interface stays sharp.
        const int worldWidth = std::max(1, static_cast<int>(static_cast<float>(width) * quality.RenderScale));
        const int worldHeight =
            std::max(1, static_cast<int>(static_cast<float>(height) * quality.RenderScale));
        const bool scale =
            (worldWidth < width || worldHeight < height) && scaledTarget->Bind(worldWidth, worldHeight);
        renderer->Render(scene, *camera, scale ? worldWidth : width, scale ? worldHeight : height);
        if (scale)
            scaledTarget->Stretch(width, height);
        worldPixels = scale ? static_cast<long>(worldWidth) * worldHeight : static_cast<long>(width) * height;
    }
    const auto now = std::chrono::steady_clock::now();
    if (drewAny)
        renderer->Stats().FrameMilliseconds =
            std::chrono::duration<float, std::milli>(now - lastDraw).count();
    lastDraw = now;
    // One small panel in the safe area: the engine's figures, then the city's under them.
    const ScreenRect safe = UiLayout::SafeArea();
    ui->Overlay(renderer->Stats(), ui->OverlayVisible ? CityStatus::Describe(scene) : std::string(),
                safe.Min + Vec2{4, 4} * scale, OVERLAY_LETTERS * scale);

    scene.ForEachLive<UIJoystick>(
        [&](UIJoystick& stick)
        {
            if (stick.Shown())
                ui->Joystick(stick.Centre(), stick.ScreenRadius(), stick.KnobPosition(), stick.Grabbed());
        });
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
