/*
 * Turns a JSON object with a "scenes" array into a list in which an entry's position is the
 * scene's index, and finds that index again by name. Loading throws at the first bad entry, so a
 * caller gets a complete list or none.
 */
#include "engine/scene/SceneList.h"

#include "engine/core/JsonFile.h"
#include "engine/core/SceneError.h"

SceneList SceneList::Load(const std::filesystem::path& file)
{
    nlohmann::json root = ReadJsonFile(file);
    auto fail = [&](const std::string& what)
    {
        throw SceneError(file.string() + ": " + what);
    };
    if (!root.is_object() || !root.contains("scenes") || !root["scenes"].is_array())
        fail("expected an object with an array \"scenes\"");
    SceneList list;
    const auto& scenes = root["scenes"];
    for (size_t i = 0; i < scenes.size(); i++)
    {
        const auto& entry = scenes[i];
        std::string place = "scene " + std::to_string(i) + ": ";
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            !entry.contains("file") || !entry["file"].is_string())
            fail(place + "expected an object with strings \"name\" and \"file\"");
        std::string name = entry["name"].get<std::string>();
        if (name.empty())
            fail(place + "the name is empty");
        // IndexOf returns the first match, so a second entry of the same name could never be
        // reached by name.
        if (list.IndexOf(name) >= 0)
            fail(place + "the name '" + name + "' is listed twice");
        // Paths are relative to the list's own folder: "a.json" listed in
        // assets/scenes/scenes.json becomes assets/scenes/a.json.
        list.Add(name, file.parent_path() / entry["file"].get<std::string>());
    }
    return list;
}

int SceneList::IndexOf(std::string_view name) const
{
    for (size_t i = 0; i < entries.size(); i++)
        if (entries[i].Name == name)
            return static_cast<int>(i);
    return -1;
}
