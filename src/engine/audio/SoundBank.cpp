/*
 * Builds the table of clips from the text of a recipe file. Parse checks the top level, collects
 * the recipes, has renderAll synthesise them and then resolves the music entries against the
 * finished clips. The lookup by name stores positions, so recipes, clips and byName must keep the
 * same order.
 */
#include "engine/audio/SoundBank.h"

#include "engine/audio/Synth.h"
#include "engine/core/JsonFieldReader.h"
#include "engine/core/JsonFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <thread>

using Json = JsonFieldReader::Json;

namespace
{
// Synthesises every recipe, on several threads where there are some (a start-up cost of a
// fraction of a second otherwise); the first failing recipe in file order is the error.
std::vector<SoundClip> renderAll(const std::vector<std::pair<std::string, const Json*>>& recipes,
                                 const std::string& label)
{
    // Both vectors get their full size before any thread starts, so each thread writes only the
    // elements it has claimed and nothing is reallocated.
    std::vector<SoundClip> made(recipes.size());
    std::vector<std::exception_ptr> failed(recipes.size());
    std::atomic<size_t> next{0};
    auto work = [&]
    {
        // The atomic increment hands every index to exactly one thread, so slow recipes do not
        // hold up a fixed share of the others.
        for (size_t i = next++; i < recipes.size(); i = next++)
            try
            {
                made[i] = Synth::Render(recipes[i].first, *recipes[i].second, label);
            }
            catch (...)
            {
                // An exception leaving a thread's function would end the program, so it is stored
                // and thrown again after the join.
                failed[i] = std::current_exception();
            }
    };
#if defined(__EMSCRIPTEN__)
    // The browser's main thread must never wait: a thread beyond the page's pool of workers starts
    // only once this call has returned to the browser, so joining it here would hang the page.
    work();
#else
    // The count includes the calling thread: 8 means 7 extra threads. hardware_concurrency may
    // return 0, which becomes 1.
    const size_t helpers =
        std::min<size_t>(recipes.size(), std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::thread> threads;
    for (size_t t = 1; t < helpers; t++)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
#endif
    // All recipes have run by now, so the error reported does not depend on which thread failed
    // first.
    for (const std::exception_ptr& failure : failed)
        if (failure)
            std::rethrow_exception(failure);
    return made;
}
} // namespace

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
    std::vector<std::pair<std::string, const Json*>> recipes;
    for (const auto& [name, recipe] : clips.items())
    {
        // The size before the append is the index this recipe, and later its clip, will have.
        bank.byName[name] = recipes.size();
        // Points into json, which must stay alive and unchanged until renderAll returns.
        recipes.emplace_back(name, &recipe);
    }
    bank.clips = renderAll(recipes, label);
    if (auto music = json.find("music"); music != json.end())
        for (const auto& [scene, clip] : reader.Object(*music, "", "music").items())
        {
            std::string name = reader.String(clip, "music", JsonFieldReader::Quote(scene));
            // Checked here, once the clips exist, so a misspelt name fails at load and not as
            // silence in a scene.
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
    // The pointer goes into the clips vector and is valid only as long as that vector keeps its
    // elements.
    return found == byName.end() ? nullptr : &clips[found->second];
}

const SoundClip* SoundBank::MusicFor(std::string_view sceneName) const
{
    auto found = music.find(std::string(sceneName));
    if (found == music.end())
        found = music.find("default");
    return found == music.end() ? nullptr : Find(found->second);
}
