#pragma once

#include "engine/audio/Mixer.h"
#include "engine/math/Vec3.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

class SoundBank;

// A playing sound; a stale handle (its sound ended or was replaced) is ignored by every call.
struct SoundHandle
{
    int Voice = -1;
    uint32_t Generation = 0;
    explicit operator bool() const { return Voice >= 0; }
};

// How a sound plays.
struct PlayOptions
{
    // Gain of the sound (1: as synthesised).
    float Volume = 1.0f;
    // Repeat until stopped.
    bool Loop = false;
    // Placed at Position in the world: panned and quieter with distance from the listener.
    bool Positioned = false;
    Vec3 Position;
    // Music and ambience, or effects (each has its own volume setting).
    SoundBus Bus = SoundBus::Effects;
    // Seconds to fade in.
    float Fade = 0.0f;
};

// The game's sound: the bank of synthesised clips, the mixer and the device, started once per
// run. Sounds play by clip name, positioned ones relative to the listener (the camera); each
// scene's music loop cross-fades with the last. Without Start, or without a working audio device,
// every call is accepted and nothing is heard. Main thread only.
class Audio
{
public:
    // Synthesises the bank from file and opens the audio device; lockstep makes the mix follow
    // the game's frame times (repeatable runs, see AudioDevice). Returns false, with an error
    // logged naming the file, when the bank cannot be read (nothing will sound); a missing device
    // is only a warning (true: the game runs silently).
    static bool Start(const std::filesystem::path& bankFile, bool lockstep = false);
    // Closes the device and forgets the bank; Start may follow again.
    static void Stop();
    // The frames the mixer made for the device the last Stop closed (0 before any). A recording
    // driver (SDL's disk driver) also writes a buffer of silence for every buffer it takes before
    // the device is first unpaused, as many as it can while the opening thread is held up: a
    // recording's mix is its last LastMixedFrames frames, after that silence. Main thread only.
    static int64_t LastMixedFrames();
    // Whether Start succeeded and Stop has not been called.
    static bool Started();
    // The bank, or null before Start.
    static const SoundBank* Bank();
    // The mixer, or null before Start (tests and the benchmark read its state).
    static const Mixer* CurrentMixer();

    // Plays the clip of that name; an unknown name logs one warning per name and returns an empty
    // handle.
    static SoundHandle Play(std::string_view clip, const PlayOptions& options = {});
    // Moves a positioned sound.
    static void Move(SoundHandle sound, Vec3 position);
    // Changes a sound's volume.
    static void SetVolume(SoundHandle sound, float volume);
    // Stops a sound, fading out over fade seconds.
    static void Stop(SoundHandle sound, float fade = 0.0f);
    // Whether the sound is still playing (as far as the main thread knows: one-shots count as
    // playing for their length).
    static bool IsPlaying(SoundHandle sound);

    // Where the listener is and which way its right points (the main camera, once per frame).
    static void SetListener(Vec3 position, Vec3 right);
    // The frame loop, once per frame with the frame's duration: follows moved sounds and the
    // listener, and in lockstep lets the mix advance.
    static void Update(float seconds);
    // A new scene runs: its music loop (SoundBank::MusicFor) fades in over the last one.
    static void SceneStarted(std::string_view sceneName);
    // Volumes in [0, 1] of everything, the music bus and the effects bus (also the menus'); mute
    // silences all.
    static void SetVolumes(float master, float music, float effects, bool mute);
    // Holds the game's effects (fading them out, loops and all) while a pause menu is open, or
    // lets them sound again; music and menu sounds go on.
    static void HoldGameSounds(bool held);
    // Plays a menu's sound (the interface bus: heard while the game's effects are held).
    static void PlayInterface(std::string_view clip);

    // Left and right gains of a sound at position of volume, heard by a listener at listener
    // facing so that right points to its right: equal-power panning, inverse-distance falloff.
    static std::pair<float, float> PositionGains(Vec3 position, float volume, Vec3 listener, Vec3 right);
};
