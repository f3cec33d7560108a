/*
 * Draws interface elements over a rendered scene and checks them by what the button calls return
 * and which pixels change. UiFixture::Frame runs a whole frame in a fixed order: scene, interface,
 * read-back, then the end of the surface's frame. Scripted clicks and the pointer are set on ui
 * before a frame and show their effect inside it, so the tests step input and frames in turn.
 */
#include "engine/render/Ui.h"

#include "RenderSceneFixture.h"
#include "engine/render/Gl.h"

#include <cstring>

namespace
{
// Pixels that differ between two frames inside and outside a rectangle.
void countChanges(const Image& a, const Image& b, int x0, int y0, int x1, int y1, int& inside, int& outside)
{
    // Both counts restart at zero on a call, so a test can reuse its variables. The rectangle is
    // half open: x1 and y1 are the first column and row outside it.
    inside = outside = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
        {
            bool differs = std::memcmp(a.At(x, y), b.At(x, y), 4) != 0;
            bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
            (in ? inside : outside) += differs ? 1 : 0;
        }
}
} // namespace

class UiFixture : public RenderSceneFixture
{
protected:
    void SetUp() override
    {
        RenderSceneFixture::SetUp();
        ui = std::make_unique<Ui>();
    }
    void TearDown() override { ui.reset(); }

    // One frame: scene, then whatever draw adds to the interface.
    template <class F> Image Frame(F&& draw)
    {
        surface->BeginFrame();
        renderer->Render(*root, *camera, WIDTH, HEIGHT);
        ui->BeginFrame(WIDTH, HEIGHT, 1.0f / 60.0f);
        draw();
        ui->EndFrame();
        // Read after the interface has ended its frame and before the surface ends its own, so the
        // image holds scene and interface together.
        Image image = surface->ReadPixels();
        surface->EndFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return image;
    }

    std::unique_ptr<Ui> ui;
};

TEST_F(UiFixture, ScriptedClickFiresOnceInTheNextFrame)
{
    auto frameClicks = [&]
    {
        bool start = false, quit = false;
        Frame(
            [&]
            {
                start = ui->Button("Start", {4, 4});
                quit = ui->Button("Quit", {4, 30});
            });
        return std::pair{start, quit};
    };
    EXPECT_EQ(frameClicks(), std::pair(false, false));
    ui->Click("Start");
    EXPECT_EQ(frameClicks(), std::pair(true, false));
    EXPECT_EQ(frameClicks(), std::pair(false, false));
    // A click for a button missing from the next frame is dropped, not kept for later.
    ui->Click("Missing");
    EXPECT_EQ(frameClicks(), std::pair(false, false));
    ui->Click("Missing");
    // This frame draws no button called Missing and uses up the click, so the button that appears
    // one frame later must not receive it.
    frameClicks();
    bool late = false;
    Frame([&] { late = ui->Button("Missing", {4, 56}); });
    EXPECT_FALSE(late);
}

TEST_F(UiFixture, PointerPressAndReleaseOverAButtonClicksIt)
{
    struct Case
    {
        const char* Name;
        Vec2 Pointer;
        bool Clicked;
    };
    const Case cases[] = {{"over the button", {30, 15}, true}, {"beside it", {80, 60}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        bool clicked = false;
        auto frame = [&](bool pressed)
        {
            ui->SetPointer(c.Pointer, pressed);
            // Button stands before the || so that it is still called once clicked is true; the
            // other way round, the short circuit would leave the button out of later frames.
            Frame([&] { clicked = ui->Button("Go", {10, 5}, {50, 20}) || clicked; });
        };
        // A new button window takes two frames to be sized and hoverable.
        frame(false);
        frame(false);
        frame(true);
        EXPECT_FALSE(clicked);
        frame(false);
        EXPECT_EQ(clicked, c.Clicked);
        EXPECT_EQ(ui->PointerOverInterface(), c.Clicked);
        // Takes the pointer off the surface with the button up, so the next case does not start
        // with this one's hover.
        ui->SetPointer({-1, -1}, false);
    }
}

TEST_F(UiFixture, TextAndOverlayDrawOnlyWhereTheyAre)
{
    Image plain = Frame([] {});
    Image text = Frame([&] { ui->Text({40, 50}, "Hi", Color::Black()); });
    int inside = 0, outside = 0;
    countChanges(plain, text, 40, 50, 60, 66, inside, outside);
    EXPECT_GT(inside, 5);
    EXPECT_EQ(outside, 0);

    RenderStats stats;
    stats.FrameMilliseconds = 16.7f;
    // The zero also shows that two frames of the same scene match exactly, which the pixel counts
    // in this test rely on.
    EXPECT_EQ(Image::MaxDifference(Frame([&] { ui->Overlay(stats); }), plain), 0);
    ui->OverlayVisible = true;
    Image overlay = Frame([&] { ui->Overlay(stats); });
    countChanges(plain, overlay, 0, 0, WIDTH, 66, inside, outside);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}
