#pragma once

#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Scene.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Small scenes written as scene files of their own scene list, run by an engine with fixed frames:
// every frame lasts Frame seconds and physics steps Step seconds. Scene i of the list is named
// "Scene i". Logs are captured from construction on. Main thread only.
class SceneFixture : public ::testing::Test
{
protected:
    explicit SceneFixture(float frame = 0.02f, float step = 0.02f);
    ~SceneFixture() override;

    // Replaces the engine with a fresh one (frames of frame seconds, physics steps of step).
    void NewEngine(float frame = 0.02f, float step = 0.02f);
    // Writes the scene files (whole scene-file texts) and their list, and starts the first.
    void Start(const std::vector<std::string>& scenes);
    // Drives input from an input-script text from now on.
    void Play(const std::string& script);
    // Runs frames.
    void Run(int frames);
    // The running scene.
    Scene& Current() const { return *engine->ActiveScene(); }
    // The object at a path of the running scene; fails the test when missing.
    SceneObject* Find(const std::string& path) const;
    // Marks the running scene, so Reloaded() tells whether a load replaced it since.
    void Mark();
    // Whether the running scene was loaded after the last Mark().
    bool Reloaded() const;
    // Warnings (or errors) logged so far that contain text.
    size_t CountLogged(LogLevel level, const std::string& text) const;

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<Engine> engine;
    std::filesystem::path directory;
};
