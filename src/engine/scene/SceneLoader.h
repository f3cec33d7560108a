#pragma once

#include "engine/scene/Scene.h"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

// Builds scenes and templates from scene files (format: docs/scene-format.md). A load either
// yields a whole scene or throws SceneError naming the file, the object path, the component and
// the field; nothing of a failed load remains. Loaded scenes do not run yet. Main thread only.
class SceneLoader
{
public:
    // Loads a scene file with its template files.
    static std::unique_ptr<Scene> LoadScene(const std::filesystem::path& file, std::string name = "",
                                            int index = -1);
    // Builds a scene from already parsed scene data; file names the source in error messages and
    // anchors relative template paths.
    static std::unique_ptr<Scene> BuildScene(const nlohmann::json& data, const std::filesystem::path& file,
                                             std::string name = "", int index = -1);
    // Loads a template file: one object (with children) that never runs itself.
    static std::shared_ptr<SceneObject> LoadTemplate(const std::filesystem::path& file);
};
