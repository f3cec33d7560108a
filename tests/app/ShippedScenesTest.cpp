#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/loop/Engine.h"
#include "engine/loop/SceneManager.h"
#include "engine/physics/PhysicsBody.h"
#include "world/CatalogueLibrary.h"

#include <gtest/gtest.h>

namespace
{
// The game's scenes as shipped, with every component type the program registers.
class ShippedScenesTest : public ::testing::Test
{
protected:
    ShippedScenesTest()
    {
        RegisterGameComponents();
        // The city's catalogue is found from any working directory.
        CatalogueLibrary::SetAssetsRoot(EC_SOURCE_DIR "/assets");
    }

    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
};

TEST_F(ShippedScenesTest, SceneListLoadsByIndexAndNameAfterTheFrame)
{
    engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
    ASSERT_GE(engine.Scenes().Count(), 11);
    engine.StartScene(0);
    EXPECT_EQ(engine.ActiveScene()->Index, 0);
    EXPECT_TRUE(SceneManager::LoadScene(10));
    EXPECT_EQ(engine.ActiveScene()->Index, 0) << "a load waits for the end of the frame";
    engine.Frame();
    EXPECT_EQ(engine.ActiveScene()->Index, 10);
    EXPECT_TRUE(SceneManager::LoadScene("Tutorial"));
    engine.Frame();
    EXPECT_EQ(engine.ActiveScene()->Name, "Tutorial");
    // A restart loads a fresh copy of the same scene.
    Scene* before = engine.ActiveScene();
    before->CreateObject("Marker");
    EXPECT_TRUE(SceneManager::RestartScene());
    engine.Frame();
    EXPECT_EQ(engine.ActiveScene()->Name, "Tutorial");
    EXPECT_EQ(engine.ActiveScene()->Find("Marker"), nullptr);
}

TEST_F(ShippedScenesTest, EveryListedSceneLoadsAndRuns)
{
    engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
    LogCapture log;
    for (int i = 0; i < engine.Scenes().Count(); i++)
    {
        engine.StartScene(i);
        engine.Run(50);
        EXPECT_EQ(engine.ActiveScene()->Index, i);
    }
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
    // The tutorial's crate falls and rests on the ground.
    engine.StartScene("Tutorial");
    engine.Run(150);
    EXPECT_NEAR(engine.ActiveScene()->Find("Crate")->WorldPosition().y, 0.5f, 0.05f);
}

TEST_F(ShippedScenesTest, FixedFrameRunsAreReproducible)
{
    // The same scene, seed and input give the same state, bit for bit.
    auto run = [&]
    {
        Engine again(EngineSettings{0.02f, 0.02f, 5, 0.25f});
        again.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
        Random::InitState(7);
        again.StartScene("Tutorial");
        SceneObject* crate = again.ActiveScene()->Find("Crate");
        crate->GetComponent<PhysicsBody>()->SetVelocity(
            {Random::Range(-1.0f, 1.0f), 0, Random::Range(1.0f, 3.0f)});
        again.Run(120);
        return std::pair(crate->WorldPosition(), crate->WorldRotation());
    };
    auto first = run();
    auto second = run();
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

} // namespace
