#include "RenderSceneFixture.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/scene/Scene.h"

#include <functional>

// The game draws a running scene from its list of live renderers, with matrices kept from frame to
// frame and instance buffers uploaded only when they change; after every kind of change it must
// draw what a walk of the roots draws one call per object.
TEST_F(RenderSceneFixture, ARunningSceneDrawsFromItsListExactlyAsFromItsRoots)
{
    renderer->Settings.SunDirection = {1.0f, -1.0f, 0.2f};
    RenderHandle* a = AddCube({-1.5f, 0.5f, 0}, 1.0f, Color::Red(), "A");
    RenderHandle* b = AddCube({1.5f, 0.5f, 0}, 1.0f, Color::Red(), "B");
    SceneObject* parent = root->CreateChild("Parent");
    parent->SetLocalPosition({0, 0, 2});
    SceneObject* child = parent->CreateChild("Child");
    child->SetLocalPosition({0, 0.5f, 0});
    child->AddComponent<RenderHandle>(PrimitiveMeshes::Box(1, 1, 1), b->GetSharedMaterial());
    Scene scene("Drawn");
    scene.AddRoot(root);
    scene.Run();
    Renderer reference;
    reference.Settings = renderer->Settings;
    reference.Settings.Instancing = false;
    auto drawScene = [&]
    {
        surface->BeginFrame();
        renderer->Render(scene, *camera, WIDTH, HEIGHT);
        Image image = surface->ReadPixels();
        surface->EndFrame();
        return image;
    };

    struct Step
    {
        const char* What;
        std::function<void()> Change;
    };
    const std::vector<Step> steps = {
        {"as built",
         [] {
         }},
        {"a cube moved",
         [&]
         {
             a->Object()->SetLocalPosition({-1.0f, 0.5f, -1.0f});
         }},
        {"a parent moved",
         [&]
         {
             parent->SetLocalPosition({0.5f, 0, 2.5f});
         }},
        {"a renderer switched off",
         [&]
         {
             b->SetEnabled(false);
         }},
        {"shadows only",
         [&]
         {
             a->Shadows = ShadowMode::ShadowsOnly;
         }},
        {"a parent deactivated",
         [&]
         {
             parent->SetActive(false);
         }},
        {"back again, moved",
         [&]
         {
             parent->SetActive(true);
             b->SetEnabled(true);
             a->Shadows = ShadowMode::Normal;
             b->Object()->SetLocalRotation(Quat::Euler(0, 30, 0));
         }},
        {"another mesh",
         [&]
         {
             a->Mesh = PrimitiveMeshes::Box(1.5f, 0.5f, 1.5f);
         }},
        {"a cube added",
         [&]
         {
             AddCube({0, 0.5f, -2}, 0.8f, Color::Blue(), "Added");
         }},
        {"a cube destroyed",
         [&]
         {
             b->Object()->DestroyImmediate();
         }},
    };
    for (const Step& step : steps)
    {
        step.Change();
        Image listed = drawScene();
        surface->BeginFrame();
        reference.Render(*root, *camera, WIDTH, HEIGHT);
        Image walked = surface->ReadPixels();
        surface->EndFrame();
        EXPECT_EQ(Image::MaxDifference(listed, walked), 0) << step.What;
        EXPECT_EQ(renderer->Stats().DrawnRenderers, reference.Stats().DrawnRenderers) << step.What;
        EXPECT_EQ(renderer->Stats().ShadowCasters, reference.Stats().ShadowCasters) << step.What;
    }
    drawScene();
    EXPECT_EQ(renderer->Stats().InstanceUploads, 0) << "a frame like the last uploads no matrices";
}

// A hidden block still casts its shadow into the view, but a caster whose shadow falls where no
// drawn renderer reads the shadow map is left out, and the picture stays exactly the same.
TEST_F(RenderSceneFixture, CastersWhoseShadowFallsOutOfSightAreLeftOutWithoutChangingThePicture)
{
    renderer->Settings.SunDirection = {1.0f, -1.0f, 0.0f};
    ground->SetEnabled(false);
    SceneObject* tile = root->CreateChild("Tile");
    tile->AddComponent<RenderHandle>(PrimitiveMeshes::Box(4.0f, 0.2f, 4.0f), ground->GetSharedMaterial());
    AddCube({0, 1.5f, 0}, 1.0f, Color::Red(), "Over");
    // Beside the tile, its shadow reaching just onto the tile's edge.
    AddCube({-2.6f, 0.5f, 0}, 1.0f, Color::Red(), "Edge");
    AddCube({-1.5f, 3.0f, 1.0f}, 1.0f, Color::Red(), "Hidden above")->Shadows = ShadowMode::ShadowsOnly;
    AddCube({6.0f, 0.5f, 6.0f}, 1.0f, Color::Red(), "Hidden away")->Shadows = ShadowMode::ShadowsOnly;
    // Under the tile as the sun sees it, but farther from the sun than any drawn point there.
    AddCube({3.0f, -3.0f, 0}, 1.0f, Color::Red(), "Hidden below")->Shadows = ShadowMode::ShadowsOnly;

    renderer->Settings.SkipUnseenCasters = false;
    Image every = Draw();
    EXPECT_EQ(renderer->Stats().ShadowCasters, 6);
    EXPECT_EQ(renderer->Stats().SkippedCasters, 0);
    renderer->Settings.SkipUnseenCasters = true;
    Image seen = Draw();
    EXPECT_EQ(renderer->Stats().ShadowCasters, 4);
    EXPECT_EQ(renderer->Stats().SkippedCasters, 2) << "the hidden cubes away from the tile and below it";
    EXPECT_EQ(Image::MaxDifference(every, seen), 0);

    // The hidden cube above does shadow the tile, so the test sees a kept caster at work.
    root->FindChild("Hidden above")->SetActive(false);
    EXPECT_GT(Image::CountDifferent(Draw(), seen, 8), 0);
}

// Shadows fall up to the shadow distance along the view and fade out before it; nothing beyond
// reads the shadow map, also where the map would still cover it.
TEST_F(RenderSceneFixture, NothingBeyondTheShadowDistanceIsShadowed)
{
    renderer->Settings.SunDirection = {0.3f, -1.0f, 0.2f};
    AddCube({0, 1.5f, 0}, 1.0f, Color::Red(), "Over");
    Image shadowed = Draw();
    renderer->Settings.Shadows = false;
    Image unshadowed = Draw();
    ASSERT_GT(Image::CountDifferent(shadowed, unshadowed, 8), 0) << "the cube shadows the ground";
    // The camera stands about 9 units from the cube: a shadow distance of 5 ends before it.
    renderer->Settings.Shadows = true;
    renderer->Settings.ShadowDistance = 5.0f;
    EXPECT_EQ(Image::CountDifferent(Draw(), unshadowed, 2), 0);
}

// Each pass leaves out the faces its eye sees from behind (the camera's for the picture, the sun's
// for the shadow map) before they are submitted: fewer triangles, the same picture, from outside the
// objects and from within, for turned, stretched and mirrored objects alike.
TEST_F(RenderSceneFixture, FacesSeenFromBehindAreLeftOutWithoutChangingThePicture)
{
    renderer->Settings.SunDirection = {0.6f, -1.0f, 0.35f};
    AddCube({-1.5f, 0.5f, 0}, 1.0f, Color::Red(), "Plain");
    RenderHandle* turned = AddCube({1.5f, 0.75f, 0.5f}, 1.0f, Color::Green(), "Turned and stretched");
    turned->Object()->SetLocalRotation(Quat::Euler(20.0f, 35.0f, 0));
    turned->Object()->SetLocalScale({1.5f, 0.5f, 1.0f});
    RenderHandle* mirrored = AddCube({0, 0.5f, 2.0f}, 1.0f, Color::Blue(), "Mirrored");
    mirrored->Object()->SetLocalScale({-1.0f, 1.0f, 1.0f});
    // A tall slab the camera of one pose stands in the x range of.
    AddCube({0, 2.0f, 5.0f}, 1.0f, Color::White(), "Slab")->Object()->SetLocalScale({6.0f, 4.0f, 0.5f});

    struct Pose
    {
        const char* What;
        Vec3 Position;
        Vec3 LookAt;
    };
    const Pose poses[] = {
        {"from above and behind", {0, 4, -8}, {0, 0, 0}},
        {"low between the cubes", {0, 0.6f, -1.0f}, {0, 0.5f, 5.0f}},
        {"from the far side, below the slab's top", {-3.0f, 1.5f, 9.0f}, {0, 0.5f, 0}},
    };
    for (const Pose& pose : poses)
    {
        cameraObject->SetLocalPosition(pose.Position);
        cameraObject->SetLocalRotation(Quat::LookRotation(pose.LookAt - pose.Position));
        renderer->Settings.SkipBackFacingGroups = false;
        Image every = Draw();
        RenderStats all = renderer->Stats();
        renderer->Settings.SkipBackFacingGroups = true;
        Image facing = Draw();
        RenderStats kept = renderer->Stats();
        EXPECT_EQ(Image::MaxDifference(every, facing), 0) << pose.What;
        EXPECT_LT(kept.Triangles, all.Triangles) << pose.What;
        EXPECT_LT(kept.ShadowTriangles, all.ShadowTriangles) << pose.What;
        // The lists are kept in the meshes' index buffers: a second frame draws the same.
        EXPECT_EQ(Image::MaxDifference(Draw(), facing), 0) << pose.What;
    }
}
