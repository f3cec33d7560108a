#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

// Reads a JSON file; throws SceneError naming the file when it cannot be read or is not JSON
// (with the parser's line and column).
nlohmann::json ReadJsonFile(const std::filesystem::path& file);
