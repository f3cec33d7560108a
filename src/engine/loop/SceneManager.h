#pragma once

#include <string>
#include <string_view>

class Scene;

// Scene changes for game code, through the current engine. Loads take effect after the current
// frame; requests for scenes that do not exist are refused with an error. Main thread only.
class SceneManager
{
public:
    // Loads the scene at index of the scene list after this frame; false when refused.
    static bool LoadScene(int index);
    // Loads the scene of that name after this frame; false when refused.
    static bool LoadScene(std::string_view name);
    // Loads the running scene again by its name (a restart); false when refused.
    static bool RestartScene();
    // The running scene, or null.
    static Scene* GetActiveScene();
};
