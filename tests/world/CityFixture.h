#pragma once

#include "app/GameComponents.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Scene.h"
#include "world/CatalogueLibrary.h"
#include "world/GenerateMapNearPlayer.h"
#include "world/MapBehaviour.h"

#include <cmath>
#include <gtest/gtest.h>

// The shipped Endless City scene run in-process at fixed frame times, without drawing.
class CityFixture : public ::testing::Test
{
protected:
    CityFixture()
    {
        RegisterGameComponents();
        CatalogueLibrary::SetAssetsRoot(EC_SOURCE_DIR "/assets");
        engine.LoadSceneList(EC_SOURCE_DIR "/assets/scenes/scenes.json");
    }
    ~CityFixture() override { GenerateMapNearPlayer::SetLockstep(false); }

    void StartCity()
    {
        engine.StartScene("Endless City");
        mapObject = engine.ActiveScene()->Find("Map");
        ASSERT_TRUE(mapObject);
        map = mapObject->GetComponent<MapBehaviour>();
        generator = mapObject->GetComponent<GenerateMapNearPlayer>();
        // The player is the generator's target; these tests move it by hand, so its own
        // controllers and capsule stand still.
        rig = engine.ActiveScene()->Find("Player");
        ASSERT_TRUE(map && generator && rig);
        for (const auto& component : rig->GetAllComponents())
            component->SetEnabled(false);
    }

    // A flight at constant speed along a path that keeps turning one way and the other.
    struct WindingFlight
    {
        float Speed = 20.0f;
        double Time = 0.0;
        double X = 0.0, Z = 0.0;
        Vec3 Advance(double dt)
        {
            double heading = 0.9 * std::sin(Time / 6.0) + 0.35 * Time / 6.0;
            X += std::sin(heading) * Speed * dt;
            Z += std::cos(heading) * Speed * dt;
            Time += dt;
            return {static_cast<float>(X), 15.0f, static_cast<float>(Z)};
        }
    };

    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    SceneObject* mapObject = nullptr;
    MapBehaviour* map = nullptr;
    GenerateMapNearPlayer* generator = nullptr;
    SceneObject* rig = nullptr;
};
