/*
 * Gives game code static access to the current engine's scene requests, logging an error and
 * returning false when no engine exists.
 */
#include "engine/loop/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

bool SceneManager::LoadScene(int index)
{
    Engine* engine = Engine::Current();
    if (!engine)
    {
        Log::Error("LoadScene(" + std::to_string(index) + "): no engine is running.");
        return false;
    }
    return engine->RequestScene(index);
}

bool SceneManager::LoadScene(std::string_view name)
{
    Engine* engine = Engine::Current();
    if (!engine)
    {
        Log::Error("LoadScene(\"" + std::string(name) + "\"): no engine is running.");
        return false;
    }
    return engine->RequestScene(name);
}

bool SceneManager::RestartScene()
{
    Scene* scene = GetActiveScene();
    if (!scene)
    {
        Log::Error("RestartScene: no scene is running.");
        return false;
    }
    // Goes through the scene list by name, so a scene built in code restarts only if the list has
    // an entry of that name.
    return LoadScene(std::string_view(scene->Name));
}

Scene* SceneManager::GetActiveScene()
{
    return Engine::Current() ? Engine::Current()->ActiveScene() : nullptr;
}
