/*
 * Draws small scenes without a window and checks the picture read back together with the
 * renderer's counters. A test changes the scene or the settings, draws again, and compares either
 * whole images, where a difference of 0 means identical, or the pixel onto which a chosen world
 * point projects. Settings stay in force from one Draw to the next within a test, and the counters
 * describe the latest frame, so they have to be read before drawing again. The fixture's ground is
 * a renderer too and is included in the expected counts.
 */
#include "RenderSceneFixture.h"
#include "engine/core/DebugLines.h"
#include "engine/core/Log.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/render/PrimitiveMeshes.h"

#include <cmath>
#include <tuple>

namespace
{
// Red has to lead both other channels by more than 60 of 255, so a shaded red such as (150, 80,
// 80) counts, while grey, white and yellow do not.
bool isReddish(Color c)
{
    return c.r > c.g + 60 && c.r > c.b + 60;
}

// The sum runs from 0 to 765, so a drop of 60 between two pictures is an average of 20 per
// channel.
float brightness(Color c)
{
    return c.r + c.g + c.b;
}

// Each channel has to be within the tolerance by itself, so an error in one cannot be balanced by
// another. Alpha is not compared.
bool near(Color a, Color b, float tolerance)
{
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
           std::fabs(a.b - b.b) <= tolerance;
}
} // namespace

TEST_F(RenderSceneFixture, OnlyEnabledRenderersOfActiveObjectsAreDrawn)
{
    struct Case
    {
        const char* Name;
        bool Enabled;
        bool ObjectActive;
        bool ParentActive;
        bool Drawn;
    };
    const Case cases[] = {
        {"enabled", true, true, true, true},
        {"disabled renderer", false, true, true, false},
        {"inactive object", true, false, true, false},
        {"inactive parent", true, true, false, false},
    };
    // Taken before any cube exists, as the picture that every undrawn case has to reproduce.
    Image empty = Draw();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SceneObject* parent = root->CreateChild("Parent");
        SceneObject* cube = parent->CreateChild("Cube");
        cube->SetLocalPosition({0, 0.5f, 0});
        auto material = std::make_shared<Material>();
        material->SetColor("_Color", Color::Red());
        auto* handle = cube->AddComponent<RenderHandle>(PrimitiveMeshes::Box(1, 1, 1), material);
        handle->SetEnabled(c.Enabled);
        cube->SetActive(c.ObjectActive);
        parent->SetActive(c.ParentActive);

        Image image = Draw();
        // The middle of the cube's front face: the camera looks from negative z, and a unit cube
        // at z = 0 has its near side at z = -0.5.
        Color centre = PixelOf(image, {0, 0.5f, -0.5f});
        EXPECT_EQ(isReddish(centre), c.Drawn);
        // The ground is drawn in each case, so the count is 2 with the cube and 1 without it.
        EXPECT_EQ(renderer->Stats().DrawnRenderers, c.Drawn ? 2 : 1);
        if (!c.Drawn)
        {
            // No difference at all also means that the undrawn cube leaves no shadow on the
            // ground.
            EXPECT_EQ(Image::MaxDifference(image, empty), 0);
        }
        // Removes the cube together with its parent, so the next case starts from the bare ground
        // again.
        parent->DestroyImmediate();
    }
}

TEST_F(RenderSceneFixture, CubeAppearsWhereTheCameraProjectsIt)
{
    // Left of the camera's view means smaller x on screen; above means smaller y.
    AddCube({-2, 0.5f, 0}, 1.0f, Color::Red(), "Left");
    AddCube({2, 0.5f, 0}, 1.0f, Color::Blue(), "Right");
    Image image = Draw();
    Color left = PixelOf(image, {-2, 0.5f, -0.5f});
    Color right = PixelOf(image, {2, 0.5f, -0.5f});
    EXPECT_TRUE(isReddish(left));
    EXPECT_GT(right.b, right.r + 60);
    // The cubes' centres are projected here, while the colours above were read at their front
    // faces.
    int lx = 0, ly = 0, rx = 0, ry = 0;
    Project(*camera, {-2, 0.5f, 0}, lx, ly);
    Project(*camera, {2, 0.5f, 0}, rx, ry);
    EXPECT_LT(lx, WIDTH / 2);
    EXPECT_GT(rx, WIDTH / 2);
    // Above the cube there is ground or sky, not red.
    EXPECT_FALSE(isReddish(PixelAt(image, lx, ly - 12)));
    // The ray through a pixel showing the cube passes through the cube.
    Ray ray = camera->ScreenPointToRay(float(lx) + 0.5f, float(ly) + 0.5f, WIDTH, HEIGHT);
    // Projecting the way to the cube's centre onto the ray's direction gives the ray's point
    // nearest that centre. If even this point were outside the cube, picking and drawing would
    // disagree about the pixel.
    Vec3 toCentre = Vec3{-2, 0.5f, 0} - ray.Origin;
    Vec3 closest = ray.GetPoint(Vec3::Dot(toCentre, ray.Direction));
    EXPECT_TRUE(Box({-2, 0.5f, 0}, {1, 1, 1}).Contains(closest));
}

TEST_F(RenderSceneFixture, ShadowsOnlyCubeCastsItsShadowButShowsWhatIsBehind)
{
    // Sun slanting along +x: the shadow falls to the right of the cube.
    renderer->Settings.SunDirection = {1.0f, -1.0f, 0.0f};
    RenderHandle* cube = AddCube({0, 0.5f, 0}, 1.0f, Color::Red());
    // The ground seen past the top of the cube's front lies well outside its shadow.
    const Vec3 cubeFront{0, 0.9f, -0.5f};
    // With this sun a shadow moves one unit along x for each unit of height. The cube's top right
    // edge at x = 0.5, y = 1 therefore lands at x = 1.5, and the uncovered shadow runs from 0.5 to
    // 1.5, with 1.1 inside it.
    const Vec3 inShadow{1.1f, 0, 0};

    // Three pictures of one scene: no cube, the cube as usual, and the cube as a caster only. The
    // last has to match the first where the cube stood and the second where its shadow falls.
    cube->SetEnabled(false);
    Image without = Draw();
    cube->SetEnabled(true);
    Image normal = Draw();
    cube->Shadows = ShadowMode::ShadowsOnly;
    Image shadowsOnly = Draw();

    EXPECT_TRUE(isReddish(PixelOf(normal, cubeFront)));
    EXPECT_TRUE(near(PixelOf(shadowsOnly, cubeFront), PixelOf(without, cubeFront), 2));
    EXPECT_LT(brightness(PixelOf(normal, inShadow)), brightness(PixelOf(without, inShadow)) - 60);
    EXPECT_TRUE(near(PixelOf(shadowsOnly, inShadow), PixelOf(normal, inShadow), 2));
    // The cube is no longer among the drawn renderers, which leaves the ground, but it still
    // counts beside the ground as a caster.
    EXPECT_EQ(renderer->Stats().DrawnRenderers, 1);
    EXPECT_EQ(renderer->Stats().ShadowCasters, 2);

    // Without shadows nothing darkens the ground.
    renderer->Settings.Shadows = false;
    Image unshadowed = Draw();
    EXPECT_TRUE(near(PixelOf(unshadowed, inShadow), PixelOf(without, inShadow), 2));
}

TEST_F(RenderSceneFixture, ColourChangesOneObjectThroughItsCopyAndAllThroughTheSharedMaterial)
{
    auto shared = std::make_shared<Material>("Shared");
    shared->SetColor("_Color", Color::Red());
    RenderHandle* a = AddCube({-1.5f, 0.5f, 0}, 1.0f, Color::White(), "A");
    RenderHandle* b = AddCube({1.5f, 0.5f, 0}, 1.0f, Color::White(), "B");
    // Replaces the white materials that AddCube made, so both cubes now hold the same material
    // object.
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
    const Vec3 pa{-1.5f, 0.5f, -0.5f}, pb{1.5f, 0.5f, -0.5f};
    auto isGreenish = [](Color c)
    {
        return c.g > c.r + 60 && c.g > c.b + 60;
    };
    auto isBluish = [](Color c)
    {
        return c.b > c.r + 60 && c.b > c.g + 60;
    };

    Image first = Draw();
    EXPECT_TRUE(isReddish(PixelOf(first, pa)));
    EXPECT_TRUE(isReddish(PixelOf(first, pb)));

    // Nothing is assigned to the cubes again: the next frame has to pick up the new colour from
    // the material they share.
    shared->SetColor("_Color", Color::Blue());
    Image both = Draw();
    EXPECT_TRUE(isBluish(PixelOf(both, pa)));
    EXPECT_TRUE(isBluish(PixelOf(both, pb)));

    // GetMaterial gives this renderer a copy of its own, so green reaches only cube A. Using it
    // where the shared material is meant would cut the object off from later shared changes.
    a->GetMaterial().SetColor("_Color", Color::Green());
    Image one = Draw();
    EXPECT_TRUE(isGreenish(PixelOf(one, pa)));
    EXPECT_TRUE(isBluish(PixelOf(one, pb)));

    // The copy no longer follows the shared material.
    shared->SetColor("_Color", Color::Red());
    Image later = Draw();
    EXPECT_TRUE(isGreenish(PixelOf(later, pa)));
    EXPECT_TRUE(isReddish(PixelOf(later, pb)));
}

TEST_F(RenderSceneFixture, TextureOffsetShiftsTheTexture)
{
    // Two texels, red then blue, across one world unit of ground (texture coordinates follow x
    // and z on upward faces): x = 0.25 samples red, x = 0.75 blue.
    auto texture = std::make_shared<Texture>(2, 1, Color::Red());
    texture->SetPixel(1, 0, Color::Blue());
    // Without nearest filtering the two texels would blend into each other, and the sampled points
    // would not show plain red or blue.
    texture->FilterNearest = true;
    Material& material = ground->GetMaterial();
    // White leaves the texture's colours unchanged when the two are multiplied.
    material.SetColor("_Color", Color::White());
    material.SetTexture("_MainTex", texture);
    const Vec3 p1{0.25f, 0, 0.5f}, p2{0.75f, 0, 0.5f};
    auto red = [](Color c)
    {
        return c.r > c.b + 60;
    };
    auto blue = [](Color c)
    {
        return c.b > c.r + 60;
    };

    Image before = Draw();
    EXPECT_TRUE(red(PixelOf(before, p1)));
    EXPECT_TRUE(blue(PixelOf(before, p2)));

    // The offset is added to the texture coordinate, which wraps round: 0.25 + 0.5 = 0.75 samples
    // blue, and 0.75 + 0.5 = 1.25 wraps to 0.25 and samples red.
    material.SetTextureOffset("_MainTex", {0.5f, 0});
    Image shifted = Draw();
    EXPECT_TRUE(blue(PixelOf(shifted, p1)));
    EXPECT_TRUE(red(PixelOf(shifted, p2)));

    // A whole texture width brings the first picture back.
    material.SetTextureOffset("_MainTex", {1.0f, 0});
    EXPECT_EQ(Image::MaxDifference(Draw(), before), 0);

    // Changed pixels are uploaded again.
    texture->SetPixel(0, 0, Color::Green());
    // The offset is still 1.0, so x = 0.25 samples 1.25, which wraps to the first texel, the one
    // just made green.
    Color changed = PixelOf(Draw(), p1);
    EXPECT_GT(changed.g, changed.r + 60);
}

TEST_F(RenderSceneFixture, InstancedBatchesDrawTheSameAsOneCallPerObject)
{
    auto shared = std::make_shared<Material>("Shared");
    auto mesh = PrimitiveMeshes::Box(0.6f, 0.6f, 0.6f);
    for (int i = 0; i < 12; ++i)
    {
        SceneObject* o = root->CreateChild("Copy");
        // The copies run from x = -3 to 3.05 in three rows at z = 0, 1 and 2, each turned 15
        // degrees more than the one before, so a mixed-up instance matrix would show in the
        // picture.
        o->SetLocalPosition({-3.0f + 0.55f * float(i), 0.3f, float(i % 3)});
        o->SetLocalRotation(Quat::Euler(0, 15.0f * float(i), 0));
        o->AddComponent<RenderHandle>(mesh, shared);
    }
    // The copies turn different faces to the camera: left out by face group, they would split
    // into batches by the groups they show.
    renderer->Settings.SkipBackFacingGroups = false;
    Image instanced = Draw();
    // Read at once, because the next Draw replaces the counters.
    int instancedCalls = renderer->Stats().DrawCalls;
    renderer->Settings.Instancing = false;
    Image single = Draw();
    EXPECT_EQ(Image::MaxDifference(instanced, single), 0);
    // Per pass one call for the ground and one for the twelve copies, against one per object.
    EXPECT_EQ(instancedCalls, 1 + 2 * 2);
    // Ground and copies make 13 objects, drawn one by one in both the shadow and the picture pass:
    // 1 + 2 * 13 = 27 calls, against 1 + 2 * 2 = 5 with instancing. The leading 1 is the same
    // either way.
    EXPECT_EQ(renderer->Stats().DrawCalls, 1 + 2 * 13);
    // One mesh for the ground and one for all twelve copies, whichever way they are drawn.
    EXPECT_EQ(renderer->UploadedMeshes(), 2u);
}

TEST_F(RenderSceneFixture, ObjectsOutsideTheViewVolumeAreSkipped)
{
    AddCube({0, 0.5f, 0}, 1.0f, Color::Red(), "Seen");
    AddCube({0, 0.5f, -20}, 1.0f, Color::Red(), "Behind");
    AddCube({60, 0.5f, 5}, 1.0f, Color::Red(), "Aside");
    Image culled = Draw();
    // The ground and three cubes are considered; only the ground and "Seen" survive culling.
    EXPECT_EQ(renderer->Stats().Renderers, 4);
    EXPECT_EQ(renderer->Stats().DrawnRenderers, 2);
    EXPECT_EQ(renderer->Stats().CulledRenderers, 2);
    // Culling may save work but not alter the picture: with it off, all four are submitted and the
    // image stays the same.
    renderer->Settings.FrustumCulling = false;
    EXPECT_EQ(Image::MaxDifference(Draw(), culled), 0);
    EXPECT_EQ(renderer->Stats().DrawnRenderers, 4);
}

TEST_F(RenderSceneFixture, MeshFromTheHolderIsUploadedOnceForEveryCopy)
{
    auto block = SceneObject::Create("Block");
    block->AddComponent<MeshHolder>()->Mesh = PrimitiveMeshes::Box(0.5f, 0.5f, 0.5f);
    // The renderer is given no mesh of its own, so it has to find the one in the MeshHolder beside
    // it, in the clones as well.
    block->AddComponent<RenderHandle>(nullptr, std::make_shared<Material>());
    for (int i = 0; i < 20; ++i)
    {
        auto copy = block->Clone();
        copy->SetLocalPosition({-2.5f + 0.25f * float(i), 0.25f, 0});
        // The local pointer ends with each pass of the loop, so from here on the parent has to
        // keep the clone alive.
        copy->SetParent(root.get());
    }
    Draw();
    // Twenty clones and the ground; the original block was never put under the root and is not
    // drawn.
    EXPECT_EQ(renderer->Stats().DrawnRenderers, 21);
    EXPECT_EQ(renderer->UploadedMeshes(), 2u);
}

TEST_F(RenderSceneFixture, MalformedMeshIsReportedOnceAndSkipped)
{
    struct Case
    {
        const char* Name;
        TriangleMesh Mesh;
        const char* Message;
    };
    // Each mesh lists vertices, colours and triangle indices in that order. Three vertices allow
    // the indices 0 to 2, so 3 and -1 are refused, and the message names the first bad index by
    // its position, counted from 0. An empty colour list is accepted, but a filled one needs a
    // colour for each vertex.
    const Case cases[] = {
        {"index out of range",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {0, 1, 3}},
         "Mesh of \"Root/Bad\": triangle index 3 at position 2 is outside the 3 vertices; not drawn"},
        {"negative index",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {0, -1, 2}},
         "Mesh of \"Root/Bad\": triangle index -1 at position 1 is outside the 3 vertices; not drawn"},
        {"partial triangle",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {0, 1, 2, 0}},
         "Mesh of \"Root/Bad\": 4 triangle indices are not a multiple of three; not drawn"},
        {"colour count",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Color::Red()}, {0, 1, 2}},
         "Mesh of \"Root/Bad\": 1 colours for 3 vertices; not drawn"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SceneObject* bad = root->CreateChild("Bad");
        bad->AddComponent<RenderHandle>(std::make_shared<TriangleMesh>(c.Mesh), nullptr);
        // A new capture for each case, so that it holds the messages of these two frames alone.
        LogCapture capture;
        Image first = Draw();
        // The second frame meets the same bad mesh and must not report it again, which the single
        // expected message below checks.
        Draw();
        EXPECT_EQ(capture.Messages(LogLevel::Error), std::vector<std::string>{c.Message});
        // A refused mesh is left out of the total as well as of the drawn count; the 1 is the
        // ground.
        EXPECT_EQ(renderer->Stats().Renderers, 1);
        EXPECT_EQ(renderer->Stats().DrawnRenderers, 1);
        bad->DestroyImmediate();
    }
}

TEST_F(RenderSceneFixture, DebugLinesShowForOneFrameAndHideBehindGeometry)
{
    AddCube({0, 1, 0}, 2.0f, Color::Blue());
    // The picture without lines, to which each case has to return after Clear.
    Image plain = Draw();
    // A horizontal line in front of the cube, and one at the same height hidden behind it.
    const Vec3 front{0, 1.5f, -1.5f}, back{0, 1.5f, 2.0f};
    struct Case
    {
        const char* Name;
        Vec3 At;
        bool LinesOn;
        bool Visible;
    };
    const Case cases[] = {
        {"in front", front, true, true},
        {"behind the cube", back, true, false},
        {"in front, lines off", front, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        DebugLines::SetEnabled(c.LinesOn);
        // The line reaches 3 units to each side, past the cube's sides at x = -1 and 1. The hidden
        // line may therefore show at its ends, and only its middle is tested.
        DebugLines::DrawLine(c.At - Vec3{3, 0, 0}, c.At + Vec3{3, 0, 0}, Color::Yellow());
        Image image = Draw();
        Color at = PixelOf(image, c.At);
        bool yellow = at.r > 200 && at.g > 200 && at.b < 60;
        EXPECT_EQ(yellow, c.Visible);
        EXPECT_EQ(renderer->Stats().DebugLines, c.LinesOn ? 1 : 0);
        // Once the frame loop forgets them, the next frame has no lines.
        DebugLines::Clear();
        EXPECT_EQ(Image::MaxDifference(Draw(), plain), 0);
    }
    // The switch belongs to DebugLines and not to the fixture, and the last case leaves it off, so
    // later tests would otherwise run without lines.
    DebugLines::SetEnabled(true);
}

TEST_F(RenderSceneFixture, VertexColoursMultiplyTheMaterialColour)
{
    // Sides shaded alike: ambient light only, from everywhere the same.
    renderer->Settings.SunColor = Color::Black();
    renderer->Settings.Shadows = false;
    // With equal ambient light from above and below, the direction a face points in no longer
    // matters, and the pixel shows the product of the two colours directly.
    renderer->Settings.SkyAmbient = Color::White();
    renderer->Settings.GroundAmbient = Color::White();
    struct Case
    {
        const char* Name;
        Color Vertex;
        Color MaterialColor;
        Color Expected; // 0..255
    };
    // In the last case red is 1 * 0.5, green 0.5 * 1 and blue 0 * 1. Half of 255 is 127.5, hence
    // the 128, with the tolerance of 2 taking up rounding.
    const Case cases[] = {
        {"vertex colour alone", {0, 1, 0}, Color::White(), {0, 255, 0}},
        {"material colour alone", Color::White(), {1, 0, 1}, {255, 0, 255}},
        {"both multiplied", {1, 0.5f, 0}, {0.5f, 1, 1}, {128, 128, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        SceneObject* object = root->CreateChild("Cube");
        object->SetLocalPosition({0, 0.5f, 0});
        auto material = std::make_shared<Material>();
        material->SetColor("_Color", c.MaterialColor);
        object->AddComponent<RenderHandle>(PrimitiveMeshes::Box(1, 1, 1, c.Vertex), material);
        EXPECT_TRUE(near(PixelOf(Draw(), {0, 0.5f, -0.5f}), c.Expected, 2));
        object->DestroyImmediate();
    }
}

TEST_F(RenderSceneFixture, DistanceFogFadesFarSurfacesToTheHorizonColour)
{
    AddCube({0, 0.5f, 0}, 1.0f, Color::Red());
    const Vec3 front{0, 0.5f, -0.5f}; // about 8.7 units from the camera
    // Set before the clear picture, so that the two images differ by fog alone. Pure blue shares
    // nothing with the red cube.
    renderer->Settings.SkyHorizon = Color(0, 0, 1);
    Image clear = Draw();
    renderer->Settings.FogStart = 2.0f;
    // The cube's front lies beyond 6 units, so the fog there is complete and only the horizon
    // colour remains.
    renderer->Settings.FogEnd = 6.0f;
    Image fogged = Draw();
    EXPECT_TRUE(isReddish(PixelOf(clear, front)));
    EXPECT_TRUE(near(PixelOf(fogged, front), Color(0, 0, 255), 1));
    // Half-way into the fog, half the colour.
    renderer->Settings.FogStart = 0.0f;
    // Fog grows linearly from start to end. With the start at 0 and the end at twice the distance
    // d, the front gets d / 2d = 0.5 of it.
    renderer->Settings.FogEnd = 2.0f * Vec3::Distance(camera->Position(), front);
    Color half = PixelOf(Draw(), front);
    Color full = PixelOf(clear, front);
    EXPECT_NEAR(half.r, full.r * 0.5f, 3);
    // Half of the horizon's 255 plus half of the cube's own blue: a clear value of 40 would give
    // 127.5 + 20 = 147.5.
    EXPECT_NEAR(half.b, 255 * 0.5f + full.b * 0.5f, 3);
}

TEST_F(RenderSceneFixture, SeveralRootsDrawAsOneScene)
{
    // The cube under a second root casts its shadow on the first root's ground.
    renderer->Settings.SunDirection = {1.0f, -1.0f, 0.0f};
    auto other = SceneObject::Create("Other");
    SceneObject* cube = other->CreateChild("Cube");
    cube->SetLocalPosition({0, 0.5f, 0});
    cube->AddComponent<RenderHandle>(PrimitiveMeshes::Box(1, 1, 1), std::make_shared<Material>());
    // The fixture's Draw takes no list of roots, so the frame is made by hand. The pixels are read
    // between BeginFrame and EndFrame, while the frame is still open.
    auto draw = [&](std::vector<const SceneObject*> roots)
    {
        surface->BeginFrame();
        renderer->Render(roots, *camera, WIDTH, HEIGHT);
        Image image = surface->ReadPixels();
        surface->EndFrame();
        return image;
    };
    Image alone = draw({root.get()});
    // The null entry checks that an empty place in the list is passed over without losing the root
    // after it.
    Image together = draw({root.get(), nullptr, other.get()});
    EXPECT_EQ(renderer->Stats().DrawnRenderers, 2);
    // The point lies in the strip from x = 0.5 to 1.5 that the cube shades under this slanting
    // sun, so it darkens only if casters and ground from different roots share one shadow map.
    EXPECT_LT(brightness(PixelOf(together, {1.1f, 0, 0})), brightness(PixelOf(alone, {1.1f, 0, 0})) - 60);
}

TEST_F(RenderSceneFixture, MeshesNobodyHoldsAreReleased)
{
    RenderHandle* cube = AddCube({0, 0.5f, 0}, 1.0f, Color::Red());
    // Meshes are uploaded when they are drawn, so without this frame there would be nothing to
    // count or release.
    Draw();
    EXPECT_EQ(renderer->UploadedMeshes(), 2u);
    // Destroys the renderer and with it the last hold on the cube's mesh; the pointer must not be
    // used after this.
    cube->Object()->DestroyImmediate();
    renderer->ReleaseUnused();
    // Only the ground's mesh is left, as it is still held by its renderer.
    EXPECT_EQ(renderer->UploadedMeshes(), 1u);
    // A new mesh, possibly at the freed address, is uploaded afresh and drawn.
    AddCube({0, 0.5f, 0}, 1.0f, Color::Red());
    EXPECT_TRUE(isReddish(PixelOf(Draw(), {0, 0.5f, -0.5f})));
    EXPECT_EQ(renderer->UploadedMeshes(), 2u);
}

TEST_F(RenderSceneFixture, CoincidentFacesResolveByDrawOrderWhereverTheAllocatorPutThem)
{
    // Each pair's meshes and materials are made in the opposite order to the one its renderers
    // are drawn in, so addresses and draw order disagree: the renderer drawn first wins the tie.
    const float xs[] = {-3.0f, -1.0f, 1.0f, 3.0f};
    for (float x : xs)
    {
        // The blue pair is allocated first but added to the scene last. A renderer that ordered
        // its draws by mesh or material address could then put blue in front.
        auto lateMesh = PrimitiveMeshes::Box(1, 1, 1);
        auto lateMaterial = std::make_shared<Material>("Late");
        lateMaterial->SetColor("_Color", Color::Blue());
        auto earlyMesh = PrimitiveMeshes::Box(1, 1, 1);
        auto earlyMaterial = std::make_shared<Material>("Early");
        earlyMaterial->SetColor("_Color", Color::Red());
        for (auto [name, mesh, material] :
             {std::tuple{"Early", earlyMesh, earlyMaterial}, std::tuple{"Late", lateMesh, lateMaterial}})
        {
            // Children are drawn in the order they are created, so "Early" comes first. Both cubes
            // of a pair get the same position and size, which makes their faces tie in depth at
            // each pixel.
            SceneObject* object = root->CreateChild(name);
            object->SetLocalPosition({x, 0.5f, 0});
            object->AddComponent<RenderHandle>(mesh, material);
        }
    }
    Image image = Draw();
    for (float x : xs)
        EXPECT_TRUE(isReddish(PixelOf(image, {x, 0.5f, -0.5f}))) << "pair at x " << x;
}
