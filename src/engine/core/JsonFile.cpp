#include "engine/core/JsonFile.h"

#include "engine/scene/SceneError.h"

#include <fstream>
#include <sstream>

nlohmann::json ReadJsonFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw SceneError(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    try
    {
        return nlohmann::json::parse(text.str());
    }
    catch (const nlohmann::json::parse_error& error)
    {
        throw SceneError(file.string() + ": not valid JSON: " + error.what());
    }
}
