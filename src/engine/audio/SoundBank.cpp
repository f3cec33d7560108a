#include "engine/audio/SoundBank.h"

#include "engine/audio/Synth.h"
#include "engine/core/JsonFieldReader.h"
#include "engine/core/JsonFile.h"

#include <array>

using Json = JsonFieldReader::Json;

SoundBank SoundBank::Load(const std::filesystem::path& file)
{
    std::string label = file.string();
    return Parse(ReadTextFile(file, label), label);
}

SoundBank SoundBank::Parse(std::string_view text, const std::string& label)
{
    Json json = ParseJsonText<Json>(text, label);
    JsonFieldReader reader(label);
    reader.Object(json, "", "");
    static constexpr std::array<std::string_view, 3> KNOWN{"clips", "music", "comment"};
    reader.NoteUnknown(json, KNOWN, "bank", "", "");
    reader.WarnUnknown();
    SoundBank bank;
    const Json& clips = reader.Object(reader.Require(json, "clips", "", ""), "", "clips");
    bank.clips.reserve(clips.size());
    for (const auto& [name, recipe] : clips.items())
    {
        bank.byName[name] = bank.clips.size();
        bank.clips.push_back(Synth::Render(name, recipe, label));
    }
    if (auto music = json.find("music"); music != json.end())
        for (const auto& [scene, clip] : reader.Object(*music, "", "music").items())
        {
            std::string name = reader.String(clip, "music", JsonFieldReader::Quote(scene));
            if (!bank.Find(name))
                reader.Fail("music", JsonFieldReader::Quote(scene),
                            "no clip is named " + JsonFieldReader::Quote(name));
            bank.music[scene] = name;
        }
    return bank;
}

const SoundClip* SoundBank::Find(std::string_view name) const
{
    auto found = byName.find(std::string(name));
    return found == byName.end() ? nullptr : &clips[found->second];
}

const SoundClip* SoundBank::MusicFor(std::string_view sceneName) const
{
    auto found = music.find(std::string(sceneName));
    if (found == music.end())
        found = music.find("default");
    return found == music.end() ? nullptr : Find(found->second);
}
