#include "app/GameComponents.h"
#include "app/SceneView.h"
#include "engine/core/Random.h"
#include "engine/loop/Engine.h"
#include "engine/render/Image.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
Image Picture(SceneView& view, Scene& scene, const std::filesystem::path& file)
{
    view.ScreenshotAtEnd(file);
    view.Draw(scene);
    view.Finish();
    return Image::LoadPng(file.string());
}
} // namespace

// A lost GL context takes every shader, mesh buffer, texture, shadow map and multisample target
// with it; once it is back, the view makes them all again and draws the same picture.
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
        // Not a blank frame twice: the level was drawn.
        EXPECT_GT(Image::CountDifferent(before, Image(before.Width(), before.Height()), 8),
                  before.Width() * before.Height() / 2);
    }
}
