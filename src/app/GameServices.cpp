#include "app/GameServices.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/loop/Engine.h"

GameServices::GameServices(Engine& engine, const std::filesystem::path& assets, bool lockstep)
    : engine(engine)
{
    std::filesystem::path bank = assets / "audio" / "sounds.json";
    if (std::filesystem::exists(bank))
    {
        if (Audio::Start(bank))
            Audio::SetLockstep(lockstep);
    }
    else
        Log::Warning("Sound: there is no sound bank " + bank.string() + "; the game runs without sound.");
}

GameServices::~GameServices()
{
    Audio::Stop();
}
