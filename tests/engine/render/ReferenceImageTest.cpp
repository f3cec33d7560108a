/*
 * Draws whole frames and compares them with stored PNG files or with each other. drawDemo renders
 * the demo scene on any RenderSurface, so the headless and the window surface go through the same
 * code. Comparison with a file allows a small share of differing pixels; comparisons between two
 * frames of one surface allow no difference.
 */
#include "RenderSceneFixture.h"
#include "engine/core/DebugLines.h"
#include "engine/render/Ui.h"
#include "engine/render/WindowSurface.h"
#include "render-demo/DemoScene.h"

#include <cstdlib>
#include <stdexcept>

namespace
{
// llvmpipe draws bit-identical frames across thread counts; the tolerance leaves room for other
// Mesa versions rounding a little differently.
constexpr int TOLERANCE = 8;
// Of 160 * 120 = 19200 pixels, 96 may differ by more than the tolerance.
constexpr double MAX_DIFFERENT_SHARE = 0.005;
constexpr int W = 160;
constexpr int H = 120;

// Draws the demo scene twice; the second frame must not differ (no state left over from the
// first frame may change it).
Image drawDemo(RenderSurface& surface)
{
    // Build fills in this pointer; root has to stay in scope for as long as the camera is used.
    CameraHandle* camera = nullptr;
    auto root = DemoScene::Build(camera);
    // One renderer serves both frames, so anything it keeps from the first can affect the second
    // and be caught.
    Renderer renderer;
    Image frames[2];
    for (Image& frame : frames)
    {
        surface.BeginFrame();
        renderer.Render(*root, *camera, surface.Width(), surface.Height());
        // Read back while the frame is still open, before EndFrame hands it over.
        frame = surface.ReadPixels();
        surface.EndFrame();
    }
    EXPECT_EQ(Image::MaxDifference(frames[0], frames[1]), 0);
    return frames[1];
}

// Compares with tests/fixtures/render/<name>.png; EC_UPDATE_REFERENCE_IMAGES=1 rewrites it first.
void expectMatchesReference(const Image& image, const std::string& name)
{
    const std::string path = std::string(EC_SOURCE_DIR) + "/tests/fixtures/render/" + name + ".png";
    // The mere presence of the variable counts, so a value of 0 triggers the rewrite too. The
    // comparison then runs against the file just written.
    if (std::getenv("EC_UPDATE_REFERENCE_IMAGES"))
        image.WritePng(path);
    Image reference = Image::LoadPng(path);
    int different = Image::CountDifferent(image, reference, TOLERANCE);
    EXPECT_LE(different, static_cast<int>(W * H * MAX_DIFFERENT_SHARE))
        << "largest difference " << Image::MaxDifference(image, reference) << "; frame written to /tmp/"
        << name << "-actual.png";
    // Also written when the test passes with up to 96 differing pixels. The check above is not
    // fatal, so a failing run still gets here.
    if (different > 0)
        image.WritePng("/tmp/" + name + "-actual.png");
}
} // namespace

TEST(ReferenceImage, DemoSceneMatchesTheCommittedImage)
{
    HeadlessSurface surface(W, H);
    expectMatchesReference(drawDemo(surface), "demo-scene");
}

TEST(ReferenceImage, InterfaceAndDebugLinesMatchTheCommittedImage)
{
    HeadlessSurface surface(W, H);
    CameraHandle* camera = nullptr;
    auto root = DemoScene::Build(camera);
    Renderer renderer;
    Ui ui;
    ui.OverlayVisible = true;
    surface.BeginFrame();
    // A cross through the blue cube: partly hidden inside it.
    DebugLines::DrawLine({-0.5f, 0.75f, 1}, {3.5f, 0.75f, 1}, Color::Yellow());
    // Crosses the first line at (1.5, 0.75, 1). Both are queued before Render, which draws them
    // with the scene.
    DebugLines::DrawLine({1.5f, -1, 1}, {1.5f, 3, 1}, Color(1, 0, 1));
    renderer.Render(*root, *camera, W, H);
    // The interface comes after the scene, so that it lies on top of it.
    ui.BeginFrame(W, H, 1.0f / 60.0f);
    ui.Text({6, 100}, "Endless City", Color::Black());
    ui.Button("Play", {110, 90}, {44, 22});
    RenderStats stats = renderer.Stats();
    // A measured time would change the overlay's text from run to run and break the comparison.
    stats.FrameMilliseconds = 16.0f;
    ui.Overlay(stats);
    ui.EndFrame();
    Image image = surface.ReadPixels();
    surface.EndFrame();
    expectMatchesReference(image, "demo-interface");
}

TEST(ReferenceImage, WindowDrawsTheSameAsHeadless)
{
    Image headless;
    {
        // The inner scope destroys the headless surface before the window is opened; the image
        // outlives it.
        HeadlessSurface surface(W, H);
        headless = drawDemo(surface);
    }
    std::unique_ptr<WindowSurface> window;
    try
    {
        window = std::make_unique<WindowSurface>("render test", W, H);
    }
    catch (const std::runtime_error& error)
    {
        // A machine that cannot open a window skips the test instead of failing it, and nothing
        // below runs.
        GTEST_SKIP() << error.what();
    }
    ASSERT_EQ(window->Width(), W);
    Image windowed = drawDemo(*window);
    // Stricter than the comparison with a file: not one pixel may exceed the tolerance.
    EXPECT_EQ(Image::CountDifferent(windowed, headless, TOLERANCE), 0)
        << "largest difference " << Image::MaxDifference(windowed, headless);
    EXPECT_TRUE(window->PollEvents());
    window->SetFullscreen(true);
    EXPECT_TRUE(window->Fullscreen());
    window->SetFullscreen(false);
    EXPECT_FALSE(window->Fullscreen());
    // PollEvents reports whether to go on, so after this request it has to turn false.
    window->RequestClose();
    EXPECT_FALSE(window->PollEvents());
}

TEST(ReferenceImage, SurfacesLiveSideBySide)
{
    auto first = std::make_unique<HeadlessSurface>(W, H);
    HeadlessSurface second(W, H);
    Image before = drawDemo(second);
    // Destroys one surface between two draws on the other, which must go on drawing exactly the
    // same image.
    first.reset();
    EXPECT_EQ(Image::MaxDifference(drawDemo(second), before), 0);
}
