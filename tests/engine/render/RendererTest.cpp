#include "RenderSceneFixture.h"

TEST_F(RenderSceneFixture, Smoke)
{
    AddCube({0, 0.5f, 0}, 1.0f, Color::Red());
    Image image = Draw();
    image.WritePng("/tmp/smoke.png");
    Color c = PixelOf(image, {0, 0.5f, 0});
    EXPECT_GT(c.r, 100);
}
