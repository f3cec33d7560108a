#pragma once

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/loop/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleMover.h"
#include "engine/scene/CameraHandle.h"
#include "player/FirstPersonController.h"
#include "player/FlightController.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// An input-script event setting a named axis from a frame on.
inline std::string axis(int frame, const char* name, float value)
{
    return fmt::format(R"({{"frame": {}, "axis": "{}", "value": {}}})", frame, name, value);
}

// A running scene at 50 frames per second with the shipped axis bindings, a floor box and a
// player put together as the city scene has it: capsule, walking controller, disabled flight
// controller, camera as the first child. Input comes from an input script given as JSON text.
class PlayerScene : public ::testing::Test
{
protected:
    static constexpr float DT = 0.02f;

    PlayerScene()
    {
        Input::Configure(InputSettings::Load(EC_SOURCE_DIR "/assets/input.json"));
        engine.SetScene(std::make_unique<Scene>("Player"));
        scene = engine.ActiveScene();
    }

    // A solid box of the given centre and size.
    SceneObject* box(const char* name, Vec3 centre, Vec3 size)
    {
        SceneObject* o = scene->CreateObject(name);
        o->SetLocalPosition(centre);
        o->AddComponent<BoxCollider>()->Size = size;
        return o;
    }
    // A floor 40 x 40 whose top lies at height 0.
    SceneObject* floor() { return box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

    // The player with its feet at feet (capsule 2 high, radius 0.5, centred on the object).
    SceneObject* player(Vec3 feet = {0, 0, 0}, bool withFlight = true)
    {
        SceneObject* o = scene->CreateObject("Player");
        o->Tag = "Player";
        o->SetLocalPosition(feet + Vec3{0, 1.01f, 0});
        mover = o->AddComponent<CapsuleMover>();
        walking = o->AddComponent<FirstPersonController>();
        if (withFlight)
        {
            // Added disabled, as scene data has it: enabled on a live object it would take off.
            auto disabled = std::make_unique<FlightController>();
            disabled->SetEnabled(false);
            flight = static_cast<FlightController*>(o->AddComponent(std::move(disabled)));
        }
        SceneObject* camera = o->CreateChild("Camera");
        camera->SetLocalPosition({0, 0.8f, 0});
        camera->AddComponent<CameraHandle>();
        return o;
    }

    // Feeds the events of a script (the JSON text of its event list) from the next frame on; frame
    // numbers count from there. Axis values already set stay until an event changes them.
    void play(const std::string& events)
    {
        auto data = nlohmann::json::parse(R"({"events": )" + events + "}");
        for (auto& event : data["events"])
            if (event.contains("frame"))
                event["frame"] = event["frame"].get<long>() + framesRun;
        engine.SetInputSource(std::make_unique<InputScript>(InputScript::Parse(data.dump(), "test script")));
    }

    void frames(int count)
    {
        for (int i = 0; i < count; i++, framesRun++)
            engine.Frame();
    }

    // An empty running scene in place of the current one, every axis back to its bindings.
    void fresh()
    {
        engine.SetScene(std::make_unique<Scene>("Player"));
        scene = engine.ActiveScene();
        std::string release = "[";
        for (const char* axis : {"Move X", "Move Y", "Look X", "Look Y", "Run", "Jump", "Jetpack"})
            release += std::string(release.size() > 1 ? "," : "") + R"({"frame": 0, "axis": ")" + axis +
                       R"(", "value": null})";
        play(release + "]");
        frames(1);
    }

    // The height of the capsule's bottom above the world's zero.
    float feet() const { return mover->Object()->WorldPosition().y - 1.0f; }

    Engine engine{EngineSettings{DT, DT, 5, 0.25f}};
    long framesRun = 0;
    Scene* scene = nullptr;
    CapsuleMover* mover = nullptr;
    FirstPersonController* walking = nullptr;
    FlightController* flight = nullptr;
};
