#include "gameplay/SceneChange.h"

#include "engine/core/Log.h"
#include "engine/loop/SceneManager.h"
#include "engine/scene/SceneObject.h"

#include <cmath>
#include <fmt/format.h>

bool SceneChange::begin()
{
    if (requested)
        return false;
    requested = true;
    return true;
}

bool SceneChange::Load(int index)
{
    return begin() && SceneManager::LoadScene(index);
}

bool SceneChange::Load(std::string_view name)
{
    return begin() && SceneManager::LoadScene(name);
}

bool SceneChange::Restart()
{
    return begin() && SceneManager::RestartScene();
}

bool SceneChange::LoadTruncated(float sceneIndex, const SceneObject* requester)
{
    if (!begin())
        return false;
    double truncated = std::trunc(static_cast<double>(sceneIndex));
    // Converting a float beyond the int range (or NaN) to int is undefined.
    if (!std::isfinite(sceneIndex) || truncated < -2147483648.0 || truncated > 2147483647.0)
    {
        Log::Warning(fmt::format("{}: the scene index {} is not a number of a scene; the current scene keeps "
                                 "running",
                                 requester ? requester->GetPath() : std::string("(no object)"), sceneIndex));
        return false;
    }
    return SceneManager::LoadScene(static_cast<int>(truncated));
}
