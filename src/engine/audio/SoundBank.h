#pragma once

#include "engine/audio/SoundClip.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Every clip of the game, synthesised from the recipes of one file (assets/audio/sounds.json:
// "clips" by name, and "music": which loop plays in which scene), and found by name. Made once
// before the mixer starts (the clips on several threads, joined before Load returns) and unchanged
// afterwards, so the audio thread may read its clips. Any thread while nobody changes it.
class SoundBank
{
public:
    // Reads and synthesises the file; throws JsonError naming the file, the clip and the field.
    static SoundBank Load(const std::filesystem::path& file);
    // As Load, from the text of such a file; label names it in errors.
    static SoundBank Parse(std::string_view text, const std::string& label);

    // The clip of that name, or null.
    const SoundClip* Find(std::string_view name) const;
    // The loop named for the scene (by scene name, else the "default" entry), or null for silence.
    const SoundClip* MusicFor(std::string_view sceneName) const;
    // Every clip, in file order.
    const std::vector<SoundClip>& Clips() const { return clips; }

private:
    std::vector<SoundClip> clips;
    std::unordered_map<std::string, size_t> byName;
    std::unordered_map<std::string, std::string> music;
};
