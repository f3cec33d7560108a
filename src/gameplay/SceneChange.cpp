/*
 * Funnels each scene change through two steps: begin() claims the instance's single request, then
 * send() either runs the engine call at once or hands it to the level's ending to run later. The
 * call is therefore wrapped as a function that must carry its own data.
 */
#include "gameplay/SceneChange.h"

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/loop/SceneManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <cmath>
#include <fmt/format.h>

bool SceneChange::begin()
{
    if (requested)
        return false;
    // Set before the outcome is known, so a refused request uses up the instance too.
    requested = true;
    return true;
}

bool SceneChange::send(bool targetExists, const SceneObject* who, std::function<bool()> request)
{
    Scene* scene = SceneManager::GetActiveScene();
    LevelEnding* ending =
        outcome != Outcome::None && targetExists && scene ? scene->FirstLive<LevelEnding>() : nullptr;
    // Also taken for an unknown target, so the engine's refusal comes at once instead of after an
    // ending.
    if (!ending)
        return request();
    return ending->Show(outcome, who, std::move(request));
}

bool SceneChange::Load(int index, const SceneObject* who)
{
    if (!begin())
        return false;
    Engine* engine = Engine::Current();
    return send(engine && engine->Scenes().Contains(index), who,
                [index] { return SceneManager::LoadScene(index); });
}

bool SceneChange::Load(std::string_view name, const SceneObject* who)
{
    if (!begin())
        return false;
    Engine* engine = Engine::Current();
    // Copies the name because the ending may run this after the caller's string is gone.
    return send(engine && engine->Scenes().IndexOf(name) >= 0, who,
                [target = std::string(name)] { return SceneManager::LoadScene(std::string_view(target)); });
}

bool SceneChange::Restart(const SceneObject* who)
{
    if (!begin())
        return false;
    Engine* engine = Engine::Current();
    Scene* scene = SceneManager::GetActiveScene();
    return send(engine && scene && engine->Scenes().IndexOf(scene->Name) >= 0, who,
                [] { return SceneManager::RestartScene(); });
}

bool SceneChange::LoadTruncated(float sceneIndex, const SceneObject* requester, const SceneObject* who)
{
    // Only tests the flag: calling begin() here would make the Load below return false.
    if (requested)
        return false;
    // A double holds both int limits exactly, whereas a float would round 2147483647 up to
    // 2147483648.
    double truncated = std::trunc(static_cast<double>(sceneIndex));
    // Converting a float beyond the int range (or NaN) to int is undefined.
    if (!std::isfinite(sceneIndex) || truncated < -2147483648.0 || truncated > 2147483647.0)
    {
        // Uses up the request, so a caller that asks every frame gets one warning.
        requested = true;
        Log::Warning(fmt::format("{}: the scene index {} is not a number of a scene; the current scene keeps "
                                 "running",
                                 requester ? requester->GetPath() : std::string("(no object)"), sceneIndex));
        return false;
    }
    return Load(static_cast<int>(truncated), who);
}
