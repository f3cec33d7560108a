// Glass, anti-aliasing, the sun in the sky and the ground to the horizon.

#include "RenderSceneFixture.h"
#include "engine/render/PrimitiveMeshes.h"

#include <cmath>
#include <set>

namespace
{
float brightness(Color c)
{
    return c.r + c.g + c.b;
}
} // namespace

// A pane in front of a red cube, hovering over the ground under a sun from straight above: glass
// lets the cube show through tinted and lets the sunlight through; an opaque pane hides the cube
// and shadows the ground.
TEST_F(RenderSceneFixture, SeeThroughPanesBlendOverWhatIsBehindAndCastNoShadow)
{
    renderer->Settings.SunDirection = {0.0f, -1.0f, 0.001f};
    AddCube({0, 0.5f, 0}, 1.0f, Color::Red());
    const Vec3 cubeFront{0, 0.5f, -0.5f};
    const Vec3 underPane{-2.0f, 0, -1.0f};
    Image bare = Draw();

    struct Case
    {
        const char* Name;
        float Opacity;
        bool CubeShows;
        bool Shadow;
        int Batches;
    };
    const Case cases[] = {{"glass", 0.4f, true, false, 2}, {"opaque", 1.0f, false, true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Upright in front of the cube, and flat above the ground to its left.
        SceneObject* upright = root->CreateChild("Upright");
        upright->SetLocalPosition({0, 0.5f, -1.2f});
        upright->AddComponent<RenderHandle>(
            PrimitiveMeshes::Box(1.6f, 1.6f, 0.02f, {0.2f, 0.4f, 1.0f, c.Opacity}),
            std::make_shared<Material>());
        SceneObject* flat = root->CreateChild("Flat");
        flat->SetLocalPosition({-2.0f, 1.5f, -1.0f});
        flat->AddComponent<RenderHandle>(
            PrimitiveMeshes::Box(2.0f, 0.02f, 2.0f, {0.2f, 0.4f, 1.0f, c.Opacity}),
            std::make_shared<Material>());
        Image image = Draw();
        Color seen = PixelOf(image, cubeFront);
        // Through glass the red is dimmed and turned towards blue, but stays the larger part.
        EXPECT_EQ(seen.r > seen.b, c.CubeShows) << seen.r << " " << seen.g << " " << seen.b;
        if (c.CubeShows)
        {
            EXPECT_LT(seen.r, PixelOf(bare, cubeFront).r - 15);
            EXPECT_GT(seen.b, PixelOf(bare, cubeFront).b + 15);
        }
        const float groundBrightness = brightness(PixelOf(image, underPane));
        if (c.Shadow)
        {
            EXPECT_LT(groundBrightness, brightness(PixelOf(bare, underPane)) - 60);
        }
        else
        {
            EXPECT_NEAR(groundBrightness, brightness(PixelOf(bare, underPane)), 6);
        }
        EXPECT_EQ(renderer->Stats().TransparentBatches, c.Batches);
        upright->SetActive(false);
        flat->SetActive(false);
    }
}

// Glass behind an opaque object stays hidden: the blended pass tests against the opaque depth.
TEST_F(RenderSceneFixture, SeeThroughPanesBehindOpaqueGeometryStayHidden)
{
    AddCube({0, 0.5f, 0}, 1.0f, Color::Red());
    Image bare = Draw();
    SceneObject* pane = root->CreateChild("Pane");
    pane->SetLocalPosition({0, 0.5f, 1.0f});
    pane->AddComponent<RenderHandle>(PrimitiveMeshes::Box(3.0f, 3.0f, 0.02f, {0.2f, 0.4f, 1.0f, 0.5f}),
                                     std::make_shared<Material>());
    Image image = Draw();
    const Vec3 cubeFront{0, 0.5f, -0.5f};
    EXPECT_NEAR(brightness(PixelOf(image, cubeFront)), brightness(PixelOf(bare, cubeFront)), 3);
    // Beside the cube the pane does show.
    EXPECT_GT(Image::CountDifferent(image, bare, 20), 200);
}

// Multisampling, or smoothing after the frame, blends the pixels along an edge; without either every
// pixel is one side's colour.
TEST_F(RenderSceneFixture, AntiAliasingSmoothsEdges)
{
    AddCube({0, 0.5f, 0}, 1.0f, Color::Red());
    renderer->Settings.Shadows = false;
    auto shades = [&](int samples, bool smooth)
    {
        renderer->Settings.Samples = samples;
        renderer->Settings.SmoothEdges = smooth;
        Image image = Draw();
        std::set<int> distinct;
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
            {
                const std::uint8_t* p = image.At(x, y);
                distinct.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        return distinct.size();
    };
    const size_t aliased = shades(1, false);
    EXPECT_GT(shades(4, false), aliased + 10) << "multisampled";
    EXPECT_GT(shades(1, true), aliased + 10) << "smoothed";
    // Multisampling wins where both are asked for.
    EXPECT_EQ(shades(4, true), shades(4, false));
}

// The sun's disc stands in the sky where the light comes from, and the ground at its height runs
// to the horizon, fading into the fog; without the ground the sky's lower gradient shows.
TEST_F(RenderSceneFixture, SkyShowsTheSunAndTheGroundToTheHorizon)
{
    ground->Object()->SetActive(false);
    cameraObject->SetLocalPosition({0, 2, 0});
    cameraObject->SetLocalRotation(Quat::LookRotation(Vec3{0, 0, 1}));
    renderer->Settings.FogStart = 10.0f;
    renderer->Settings.FogEnd = 200.0f;
    const Vec3 toSun = Vec3{0.2f, 0.25f, 1.0f}.Normalized();
    renderer->Settings.SunDirection = -toSun;
    renderer->Settings.GroundHeight = 0.0f;
    renderer->Settings.GroundColor = {0.2f, 0.6f, 0.2f};
    const Vec3 sun = Vec3{0, 2, 0} + toSun * 500.0f;
    const Vec3 nearGround{0, 0, 6}, farGround{0, 0, 150};

    renderer->Settings.Ground = false;
    Image without = Draw();
    renderer->Settings.Ground = true;
    Image with = Draw();

    for (const Image* image : {&without, &with})
    {
        Color disc = PixelOf(*image, sun);
        EXPECT_GT(disc.r, 240);
        EXPECT_GT(disc.b, 220);
    }
    // Away from the sun the sky is its plain gradient.
    EXPECT_LT(PixelOf(with, Vec3{0, 2, 0} + Vec3{-0.5f, 0.25f, 1.0f}.Normalized() * 500.0f).r, 230);
    Color close = PixelOf(with, nearGround);
    EXPECT_GT(close.g, close.r + 40) << "the near ground shows its green";
    Color far = PixelOf(with, farGround);
    const Color horizon = renderer->Settings.SkyHorizon;
    EXPECT_LT(std::fabs(far.r - horizon.r * 255) + std::fabs(far.g - horizon.g * 255),
              std::fabs(close.r - horizon.r * 255) + std::fabs(close.g - horizon.g * 255));
    Color plain = PixelOf(without, nearGround);
    EXPECT_LT(plain.g, plain.r + 20) << "without the ground the sky's lower gradient shows";
}
