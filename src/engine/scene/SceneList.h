#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The game's scene list (assets/scenes/scenes.json): scenes by index and by name.
class SceneList
{
public:
    struct Entry
    {
        std::string Name;
        // Path of the scene file.
        std::filesystem::path File;
    };

    // Reads a scene list; throws SceneError naming the file and entry on bad data (not JSON, a
    // missing name or file, a name listed twice).
    static SceneList Load(const std::filesystem::path& file);

    // The entries in index order.
    const std::vector<Entry>& Entries() const { return entries; }
    // The index of the scene named name, or -1.
    int IndexOf(std::string_view name) const;
    // Whether index names a scene.
    bool Contains(int index) const { return index >= 0 && index < static_cast<int>(entries.size()); }
    // Number of scenes.
    int Count() const { return static_cast<int>(entries.size()); }
    // Adds a scene at the end (scenes built in code, tests).
    void Add(std::string name, std::filesystem::path file)
    {
        entries.push_back({std::move(name), std::move(file)});
    }

private:
    std::vector<Entry> entries;
};
