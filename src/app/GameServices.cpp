/*
 * Starts sound, opens the player's settings and hooks into the engine so that each scene gets its
 * extras when it starts. The destructor undoes these steps in reverse order. AddToScene is static
 * and uses nothing but the scene, so it also works without a GameServices object.
 */
#include "app/GameServices.h"

#include "app/PauseMenu.h"
#include "app/SettingsStore.h"
#include "engine/audio/Audio.h"
#include "engine/core/AssetReader.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "player/AddPlayerControlledVelocity.h"
#include "player/Footsteps.h"
#include "player/MoveOneButton.h"

#include <set>

namespace
{
// The level players (bodies pushed by keys) get their steps.
void addFootsteps(Scene& scene)
{
    // A set, because one object may carry both kinds of push component and must be handled once.
    std::set<SceneObject*> players;
    for (auto* push : scene.FindObjectsOfType<AddPlayerControlledVelocity>())
        players.insert(push->Object());
    for (auto* push : scene.FindObjectsOfType<MoveOneButton>())
        players.insert(push->Object());
    // A player that already has Footsteps keeps its own.
    for (SceneObject* player : players)
        if (!player->GetComponent<Footsteps>())
            player->AddComponent<Footsteps>();
}
} // namespace

void GameServices::AddToScene(Scene& scene)
{
    addFootsteps(scene);
    // The main menu (scene 0, where MenuScript's MainMenu leads) is its own way out.
    if (scene.Index == 0)
        return;
    scene.CreateObject("Pause Menu")->AddComponent<PauseMenu>();
}

GameServices::GameServices(Engine& engine, const std::filesystem::path& assets, bool lockstep)
    : engine(engine)
{
    std::filesystem::path bank = assets / "audio" / "sounds.json";
    if (AssetReader::Exists(bank))
    {
        Audio::Start(bank, lockstep);
    }
    else
        Log::Warning("Sound: there is no sound bank " + bank.string() + "; the game runs without sound.");
    std::filesystem::path input = assets / "input.json";
    // The shipped bindings, or the built-in ones without input.json, are the base the player's
    // settings build on.
    SettingsStore::Open(AssetReader::Exists(input) ? InputSettings::Load(input) : InputSettings::Defaults(),
                        GameSettings::DefaultFile());
    engine.SceneStartHook = [](Scene& scene)
    {
        AddToScene(scene);
    };
}

GameServices::~GameServices()
{
    // The hook goes first, so no scene starting later gets a pause menu from here.
    engine.SceneStartHook = nullptr;
    SettingsStore::Close();
    Audio::Stop();
}
