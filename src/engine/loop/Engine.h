#pragma once

#include "engine/input/InputFrame.h"
#include "engine/input/InputSource.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneList.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

// Why game time stands still; each reason is set and cleared on its own, and game time runs only
// while none is set.
enum class PauseReason : unsigned
{
    // A pause menu (or a screen opened from it) is open.
    Menu = 1u << 0,
    // The page is hidden or the app is in the background.
    Background = 1u << 1,
    // A level's ending is shown before its scene changes.
    Ending = 1u << 2,
};

// Settings of one engine run.
struct EngineSettings
{
    // Frame duration in seconds for reproducible runs; 0 measures real time.
    float FixedFrameDuration = 0.0f;
    // Physics step length in seconds.
    float FixedStep = 0.02f;
    // At most this many physics steps run in one frame; time beyond them is dropped.
    int MaxStepsPerFrame = 5;
    // Measured frames longer than this count as this long (a stall does not flood the physics).
    float MaxFrameDuration = 0.25f;
};

// The frame loop and what spans scenes: the scene list, the running scene, pending scene
// changes, the input source and quitting. One engine exists at a time (Engine::Current()).
// Each frame: read input (on-screen controls take their fingers), dispatch clicks and taps, run the physics
// steps due (for each: per-step calls, the step, contact notifications), per-frame calls, routines whose wait
// is over, late calls, end-of-frame destruction and scene change, then the draw hook. Main thread only.
class Engine
{
public:
    // Resets time, input and the random generator, registers the engine's component types, and
    // becomes the current engine.
    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The current engine, or null.
    static Engine* Current();

    // Reads the scene list; throws SceneError on bad data.
    void LoadSceneList(const std::filesystem::path& file);
    // The scene list (empty until loaded or filled).
    SceneList& Scenes() { return sceneList; }
    // Loads and runs a scene of the list at once (start-up); throws SceneError when the index
    // does not exist or the scene file is bad, leaving the current scene running.
    void StartScene(int index);
    // As StartScene(int), by name.
    void StartScene(std::string_view name);
    // Runs a scene built in code at once, replacing the current one.
    void SetScene(std::unique_ptr<Scene> scene);
    // The running scene, or null.
    Scene* ActiveScene() const { return scene.get(); }

    // Asks for a scene change after the current frame. An index or name that does not exist is
    // refused at once with an error; a scene that fails to load at the end of the frame is
    // logged and the current scene keeps running. The last request of a frame wins.
    bool RequestScene(int index);
    bool RequestScene(std::string_view name);
    // Asks the loop to end after the current frame.
    void Quit() { quitRequested = true; }
    // Whether quitting was asked for.
    bool QuitRequested() const { return quitRequested; }

    // Sets or clears one reason for game time to stand still. While any reason is set, frames
    // still read input and run per-frame and late calls (menus work), but add no game time, so no
    // physics step runs and no routine's wait ends.
    void SetPaused(PauseReason reason, bool paused)
    {
        const bool was = Paused();
        pauseReasons = paused ? pauseReasons | static_cast<unsigned>(reason)
                              : pauseReasons & ~static_cast<unsigned>(reason);
        // Time spent paused is not measured into the next frame (a page hidden for minutes gets no
        // frames at all, so the first one back would otherwise count the whole absence).
        if (was && !Paused())
            firstFrame = true;
    }
    // Whether any reason to pause is set.
    bool Paused() const { return pauseReasons != 0; }
    // Whether this reason to pause is set.
    bool Paused(PauseReason reason) const { return (pauseReasons & static_cast<unsigned>(reason)) != 0; }

    // Input comes from source from now on (null: no input).
    void SetInputSource(std::unique_ptr<InputSource> source);
    // Called with each new scene once it runs, before its first frame (the game adds to every
    // scene what every scene has).
    std::function<void(Scene&)> SceneStartHook;
    // Called at the end of every frame with the running scene (the renderer draws here), except in
    // a frame that changed the scene: the new scene is first drawn after its first frame.
    std::function<void(Scene&)> DrawHook;

    // Runs one frame.
    void Frame();
    // Runs frames until quit is requested or maxFrames frames ran (negative: no limit). Returns
    // the number of frames run.
    long Run(long maxFrames = -1);

private:
    void dispatchClicks();
    bool applyPendingScene();
    std::unique_ptr<Scene> loadFromList(int index);

    EngineSettings settings;
    SceneList sceneList;
    std::unique_ptr<Scene> scene;
    std::optional<int> pendingScene;
    bool quitRequested = false;
    unsigned pauseReasons = 0;
    std::unique_ptr<InputSource> input;
    InputFrame inputFrame;
    // The frame's clicks: mouse presses and fingers that landed on no control.
    std::vector<Vec2> clickPixels;
    double accumulator = 0.0;
    double realTime = 0.0;
    long frameNumber = 0;
    std::chrono::steady_clock::time_point lastFrame;
    bool firstFrame = true;
};
