#include "RenderSceneFixture.h"
#include "engine/render/DemoScene.h"
#include "engine/render/WindowSurface.h"

#include <cstdlib>
#include <stdexcept>

namespace
{
// llvmpipe draws bit-identical frames across thread counts; the tolerance leaves room for other
// Mesa versions rounding a little differently.
constexpr int TOLERANCE = 8;
constexpr double MAX_DIFFERENT_SHARE = 0.005;
constexpr int W = 160;
constexpr int H = 120;

// Draws the demo scene twice; the second frame must not differ (no state left over from the
// first frame may change it).
Image drawDemo(RenderSurface& surface)
{
    CameraHandle* camera = nullptr;
    auto root = DemoScene::Build(camera);
    Renderer renderer;
    Image frames[2];
    for (Image& frame : frames)
    {
        surface.BeginFrame();
        renderer.Render(*root, *camera, surface.Width(), surface.Height());
        frame = surface.ReadPixels();
        surface.EndFrame();
    }
    EXPECT_EQ(Image::MaxDifference(frames[0], frames[1]), 0);
    return frames[1];
}
} // namespace

TEST(ReferenceImage, DemoSceneMatchesTheCommittedImage)
{
    const std::string path = std::string(EC_SOURCE_DIR) + "/tests/fixtures/render/demo-scene.png";
    HeadlessSurface surface(W, H);
    Image image = drawDemo(surface);
    if (std::getenv("EC_UPDATE_REFERENCE_IMAGES"))
        image.WritePng(path);
    Image reference = Image::LoadPng(path);
    int different = Image::CountDifferent(image, reference, TOLERANCE);
    EXPECT_LE(different, static_cast<int>(W * H * MAX_DIFFERENT_SHARE))
        << "largest difference " << Image::MaxDifference(image, reference) << "; frame written to /tmp";
    if (different > 0)
        image.WritePng("/tmp/demo-scene-actual.png");
}

TEST(ReferenceImage, WindowDrawsTheSameAsHeadless)
{
    Image headless;
    {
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
        GTEST_SKIP() << error.what();
    }
    ASSERT_EQ(window->Width(), W);
    Image windowed = drawDemo(*window);
    EXPECT_EQ(Image::CountDifferent(windowed, headless, TOLERANCE), 0)
        << "largest difference " << Image::MaxDifference(windowed, headless);
    EXPECT_TRUE(window->PollEvents());
    window->RequestClose();
    EXPECT_FALSE(window->PollEvents());
}
