#include "app/GameComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "world/GenerateMapNearPlayer.h"
#include "world/MapBehaviour.h"

#include <gtest/gtest.h>

namespace
{
TEST(CitySceneTest, Debug)
{
    RegisterGameComponents();
    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
    LogCapture log(false);
    engine.StartScene("Endless City");
    engine.Run(50);
    SceneObject* map = engine.ActiveScene()->Find("Map");
    ASSERT_TRUE(map);
    auto* generator = map->GetComponent<GenerateMapNearPlayer>();
    EXPECT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Running);
    EXPECT_GT(map->GetChildren().size(), 10u);
    for (auto& e : log.Messages(LogLevel::Error))
        ADD_FAILURE() << e;
}
} // namespace
