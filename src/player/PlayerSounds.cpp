#include "player/PlayerSounds.h"

#include "engine/audio/Sound.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>

namespace
{
// World units walked between two steps, and running.
constexpr float STRIDE = 0.75f;
constexpr float RUN_STRIDE = 1.1f;
// A fall faster than this (world units per second) ends with a landing sound.
constexpr float LANDING_SPEED = 1.5f;
// An enemy announces itself within this distance, and again once it has been beyond the second.
constexpr float APPROACH_NEAR = 9.0f;
constexpr float APPROACH_FAR = 14.0f;
// Walking, the wind starts this high (world units) and is at its fullest this much higher.
constexpr float WIND_FROM_HEIGHT = 4.0f;
constexpr float WIND_FULL_ABOVE = 10.0f;
} // namespace

void PlayerSounds::Walk(const SceneObject& body, bool grounded, float moved, float run, bool jumped,
                        bool jetpackOn)
{
    const float dt = Time::DeltaTime();
    const float height = body.WorldPosition().y;
    // The fastest fall since leaving the ground: the frame that touches down is cut short.
    if (heightKnown && dt > 0.0f)
        fallSpeed = std::max(fallSpeed, (lastHeight - height) / dt);
    lastHeight = height;
    if (grounded && !wasGrounded && heightKnown && fallSpeed > LANDING_SPEED)
        Sound::Fire(body, "land", std::min(1.0f, 0.4f + fallSpeed / 10.0f));
    if (grounded)
        fallSpeed = 0.0f;
    wasGrounded = grounded;
    heightKnown = true;
    if (jumped)
        Sound::Fire(body, "jump");
    if (grounded && moved > 0.0f)
    {
        sinceStep += moved;
        const bool running = run > 0.5f;
        if (sinceStep >= (running ? RUN_STRIDE : STRIDE))
        {
            sinceStep = 0.0f;
            Sound::Fire(body, running ? "step-run" : "step-walk");
        }
    }
    // High above the street the wind rises: on the roofs, and climbing on the jetpack.
    const float windLevel = std::clamp((height - WIND_FROM_HEIGHT) / WIND_FULL_ABOVE, 0.0f, 1.0f) * 0.6f;
    if (windLevel > 0.02f && !Audio::IsPlaying(wind))
    {
        PlayOptions options;
        options.Loop = true;
        options.Fade = 0.5f;
        options.Volume = windLevel;
        wind = Audio::Play("wind", options);
    }
    else if (windLevel <= 0.02f && Audio::IsPlaying(wind))
    {
        Audio::Stop(wind, 0.5f);
        wind = {};
    }
    else
        Audio::SetVolume(wind, windLevel);
    if (jetpackOn && !Audio::IsPlaying(jetpack))
    {
        PlayOptions options;
        options.Loop = true;
        options.Fade = 0.05f;
        options.Volume = 0.8f;
        jetpack = Audio::Play("jetpack", options);
    }
    else if (!jetpackOn && Audio::IsPlaying(jetpack))
    {
        Audio::Stop(jetpack, 0.15f);
        jetpack = {};
    }
}

void PlayerSounds::Fly(const SceneObject&, float speed, float topSpeed)
{
    const float level = topSpeed > 0.0f ? std::clamp(speed / topSpeed, 0.0f, 1.0f) : 0.0f;
    if (!Audio::IsPlaying(wind))
    {
        PlayOptions options;
        options.Loop = true;
        options.Fade = 0.3f;
        options.Volume = 0.1f + 0.9f * level;
        wind = Audio::Play("wind", options);
    }
    else
        Audio::SetVolume(wind, 0.1f + 0.9f * level);
}

void PlayerSounds::TakeOff(const SceneObject& body)
{
    Audio::Stop(jetpack, 0.1f);
    Audio::Stop(wind, 0.3f);
    jetpack = wind = {};
    Sound::Fire(body, "take-off");
}

void PlayerSounds::TouchDown(const SceneObject& body)
{
    Audio::Stop(wind, 0.4f);
    wind = {};
    Sound::Fire(body, "touch-down");
    heightKnown = false;
}

void PlayerSounds::Silence()
{
    Audio::Stop(jetpack, 0.1f);
    Audio::Stop(wind, 0.3f);
    jetpack = wind = {};
}

void PlayerSounds::Approach(const SceneObject& enemy, float distance, bool& near)
{
    if (!near && distance < APPROACH_NEAR)
    {
        near = true;
        Sound::Fire(enemy, "zombie");
    }
    else if (near && distance > APPROACH_FAR)
        near = false;
}
