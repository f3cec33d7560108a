#include "app/GameComponents.h"
#include "app/SceneView.h"
#include "engine/core/Random.h"
#include "engine/loop/Engine.h"
#include "engine/render/Image.h"
#include "engine/render/RenderHandle.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
constexpr int WIDTH = 480;
constexpr int HEIGHT = 270;
constexpr int FRAME = 150;

// Draws the scene as the program does and reads the picture back from its screenshot file.
Image Picture(SceneView& view, Scene& scene, const std::filesystem::path& file)
{
    // The screenshot is requested before drawing, and Finish comes before the load, because the
    // picture is read back from the file.
    view.ScreenshotAtEnd(file);
    view.Draw(scene);
    view.Finish();
    return Image::LoadPng(file.string());
}

// Hides (or shows again) every root object that draws something, and the players among them.
void SetDrawnRootsActive(Scene& scene, bool active, bool playersOnly)
{
    for (SceneObject* root : scene.GetRootObjects())
    {
        // Hiding picks roots that have renderers, so a root without any stays active; showing
        // picks roots by their being inactive.
        bool draws = active ? !root->ActiveSelf() : !RenderHandle::GetRenderers(*root).empty();
        if (draws && (!playersOnly || root->Tag == "Player"))
            root->SetActive(active);
    }
}

TEST(SceneScreenshotTest, EveryScenePicturesItsLevelNotABlankSky)
{
    RegisterGameComponents();
    const std::filesystem::path directory = std::filesystem::path(EC_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(directory);
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
    SceneView view(WIDTH, HEIGHT);
    const int pixels = WIDTH * HEIGHT;
    for (int index = 0; index <= 10; index++)
    {
        Random::InitState(1);
        engine.StartScene(index);
        Scene& scene = *engine.ActiveScene();
        SCOPED_TRACE(scene.Name);
        engine.Run(FRAME);
        std::string stem = std::to_string(index) + "-" + scene.Name;
        Image level = Picture(view, scene, directory / (stem + ".png"));
        // Without the drawn objects the same view shows the sky, the lighting and the interface.
        bool hasPlayer = false;
        for (SceneObject* root : scene.GetRootObjects())
            hasPlayer = hasPlayer || (root->Tag == "Player" && root->ActiveSelf());
        if (hasPlayer)
        {
            // No frame runs between the pictures, so movement cannot account for a difference.
            SetDrawnRootsActive(scene, false, true);
            Image withoutPlayers = Picture(view, scene, directory / (stem + "-no-players.png"));
            EXPECT_GT(Image::CountDifferent(level, withoutPlayers, 8), 100) << "the player is in view";
            SetDrawnRootsActive(scene, true, true);
        }
        SetDrawnRootsActive(scene, false, false);
        Image sky = Picture(view, scene, directory / (stem + "-sky.png"));
        // The picture has 480 * 270 = 129600 pixels, so more than 43200 must differ from the view
        // without drawn objects; a level that failed to draw would leave both pictures nearly
        // alike.
        EXPECT_GT(Image::CountDifferent(level, sky, 8), pixels / 3) << "the level's objects fill the picture";
    }
}
} // namespace

// A lost GL context takes every shader, mesh buffer, texture, shadow map and multisample target
// with it; once it is back, or replaced by a new one, the view makes them all again and draws the
// same picture.
TEST(ContextLossTest, TheViewDrawsTheSamePictureAfterTheContextCameBack)
{
    RegisterGameComponents();
    const std::filesystem::path directory = std::filesystem::path(EC_BINARY_DIR) / "context-loss";
    std::filesystem::create_directories(directory);
    Engine engine(EngineSettings{0.02f, 0.02f, 5, 0.25f});
    engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
    SceneView view(320, 180);
    for (const char* name : {"Level 1", "Two Player"})
    {
        SCOPED_TRACE(name);
        Random::InitState(1);
        engine.StartScene(name);
        Scene& scene = *engine.ActiveScene();
        engine.Run(30);
        Image before = Picture(view, scene, directory / "before.png");

        view.ContextLost();
        EXPECT_TRUE(view.WaitingForContext());
        view.Draw(scene);
        view.ContextRestored();
        EXPECT_FALSE(view.WaitingForContext());
        Image after = Picture(view, scene, directory / "after.png");

        EXPECT_EQ(Image::MaxDifference(before, after), 0);
        // A context replaced by the driver (already current) is built into at once.
        view.ContextReplaced();
        EXPECT_FALSE(view.WaitingForContext());
        EXPECT_EQ(Image::MaxDifference(before, Picture(view, scene, directory / "replaced.png")), 0);
        // Not a blank frame twice: the level was drawn.
        EXPECT_GT(Image::CountDifferent(before, Image(before.Width(), before.Height()), 8),
                  before.Width() * before.Height() / 2);
    }
}
