#pragma once

#include "SceneFixture.h"
#include "engine/render/PrimitiveRenderer.h"
#include "gameplay/GameplayComponents.h"
#include "player/PlayerComponents.h"

#include <string>
#include <vector>

// Scenes with every game component type registered, and a few ways to write their objects.
class GameplayFixture : public SceneFixture
{
protected:
    explicit GameplayFixture(float frame = 0.02f, float step = 0.02f) : SceneFixture(frame, step)
    {
        PrimitiveRenderer::RegisterComponents();
        RegisterPlayerComponents();
        RegisterGameplayComponents();
    }

    // A scene file of the given object texts.
    static std::string Scene(const std::vector<std::string>& objects)
    {
        std::string text = R"({"objects": [)";
        for (size_t i = 0; i < objects.size(); i++)
            text += (i ? ", " : "") + objects[i];
        return text + "]}";
    }
    // A body without gravity at position moving at velocity, tagged tag, with extra components.
    static std::string Mover(const std::string& name, const std::string& tag, const std::string& position,
                             const std::string& velocity, const std::string& components = "",
                             const std::string& children = "[]")
    {
        return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": )" + position +
               R"(, "components": [{"type": "PhysicsBody", "UseGravity": false, "Velocity": )" + velocity +
               R"(}, {"type": "SphereCollider", "Radius": 0.4})" +
               (components.empty() ? "" : ", " + components) + R"(], "children": )" + children + "}";
    }
};
