#pragma once

#include <filesystem>

class Engine;
class Scene;

// What the game adds to the engine for a run: the sound bank and the audio device, the player's
// settings (read from the preference folder and applied), and the pause menu in every scene but
// the main menu. Made once after the engine and the input settings, before the first scene;
// undone when destroyed. Main thread only.
class GameServices
{
public:
    // Starts sound from assets/audio/sounds.json (without it the game runs silently with a
    // warning); lockstep makes the mix follow fixed frame times.
    GameServices(Engine& engine, const std::filesystem::path& assets, bool lockstep);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // What every scene gets at its start: steps for the players pushed by keys, and a pause menu
    // in every scene but the main menu (scene 0).
    static void AddToScene(Scene& scene);

private:
    Engine& engine;
};
