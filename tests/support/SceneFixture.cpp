/*
 * Runs an engine on scenes given as JSON text, with its log captured, so that tests can play
 * input, step frames and inspect the result. Start writes the scenes to a private directory and
 * loads them; the calls that look into the current scene need it first.
 */
#include "SceneFixture.h"

#include "engine/input/InputScript.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace
{
int fixtureCount = 0;
}

SceneFixture::SceneFixture(float frame, float step)
    : log(std::make_unique<LogCapture>()),
      engine(std::make_unique<Engine>(EngineSettings{frame, step, 5, 0.25f}))
{
    directory = std::filesystem::temp_directory_path() /
                ("ec-scene-fixture-" + std::to_string(::getpid()) + "-" + std::to_string(fixtureCount++));
    std::filesystem::create_directories(directory);
}

SceneFixture::~SceneFixture()
{
    // The engine goes before the directory its scenes were loaded from.
    engine.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void SceneFixture::NewEngine(float frame, float step)
{
    // Without this reset the new engine would be constructed while the old one still existed.
    engine.reset();
    engine = std::make_unique<Engine>(EngineSettings{frame, step, 5, 0.25f});
}

void SceneFixture::Start(const std::vector<std::string>& scenes)
{
    nlohmann::json list = {{"scenes", nlohmann::json::array()}};
    for (size_t i = 0; i < scenes.size(); i++)
    {
        std::string file = "scene-" + std::to_string(i) + ".json";
        // The temporary stream closes here, so the text is on file before the engine loads it.
        std::ofstream(directory / file) << scenes[i];
        list["scenes"].push_back({{"name", "Scene " + std::to_string(i)}, {"file", file}});
    }
    std::ofstream(directory / "scenes.json") << list.dump();
    engine->LoadSceneList(directory / "scenes.json");
    engine->StartScene(0);
}

void SceneFixture::Play(const std::string& script)
{
    engine->SetInputSource(std::make_unique<InputScript>(InputScript::Parse(script, "test")));
}

void SceneFixture::Run(int frames)
{
    engine->Run(frames);
}

SceneObject* SceneFixture::Find(const std::string& path) const
{
    SceneObject* found = Current().Find(path);
    EXPECT_NE(found, nullptr) << "no object '" << path << "' in the running scene";
    return found;
}

void SceneFixture::Mark()
{
    Current().CreateObject("Fixture Marker");
}

// Relies on an earlier Mark: a freshly loaded scene lacks the marker, but so does one never
// marked.
bool SceneFixture::Reloaded() const
{
    return Current().Find("Fixture Marker") == nullptr;
}

size_t SceneFixture::CountLogged(LogLevel level, const std::string& text) const
{
    size_t count = 0;
    // Counts messages, not occurrences; an empty text matches every message.
    for (const std::string& message : log->Messages(level))
        if (message.find(text) != std::string::npos)
            count++;
    return count;
}
