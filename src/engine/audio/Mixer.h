#pragma once

#include "engine/audio/CommandQueue.h"
#include "engine/audio/SoundClip.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

// Where a voice's volume comes from besides its own gain: music and ambience, or effects.
enum class SoundBus : uint8_t
{
    Music = 0,
    Effects = 1,
    // Menus: heard while the game's effects are held (a pause menu).
    Interface = 2,
};

// Mixes up to VOICES clips into interleaved stereo floats. The main thread sends commands through
// a lock-free queue (Play, SetGains, Stop, SetBus); the audio thread applies them at the start of
// each Mix and then mixes. Every gain moves smoothly towards its target, so no change clicks. Mix
// never allocates and never waits. The clips must outlive the mixer and stay unchanged.
class Mixer
{
public:
    // Voices that can sound at once.
    static constexpr int VOICES = 64;
    // The buses of SoundBus; SetBus with Target BUSES sets the master volume.
    static constexpr size_t BUSES = 3;

    // A request from the main thread to the audio thread.
    struct Command
    {
        enum class Kind : uint8_t
        {
            Play,
            SetGains,
            Stop,
            SetBus,
        };
        Kind Type = Kind::Play;
        // The voice (Play, SetGains, Stop) or the bus index (SetBus; BUSES is the master volume).
        uint8_t Target = 0;
        SoundBus Bus = SoundBus::Effects;
        bool Loop = false;
        const SoundClip* Clip = nullptr;
        // Left and right gains (SetBus: Left is the volume).
        float Left = 0.0f;
        float Right = 0.0f;
        // Seconds to fade in (Play) or out (Stop); 0 gives the short click-free ramp.
        float Fade = 0.0f;
        // The mixed frame from which the command acts (commands come in this order); 0: at once.
        int64_t At = 0;
    };

    Mixer();

    // Main thread (or any one producer): queues a command; false when the queue is full and the
    // command was dropped.
    bool Send(const Command& command) { return commands.Push(command); }

    // Audio thread: writes out.size() / 2 stereo frames into out, clamped to [-1, 1], applying each
    // queued command at the first block of 256 frames that starts at or after its time.
    void Mix(std::span<float> out);
    // Audio thread (or tests): voices sounding after the last Mix.
    int ActiveVoices() const { return activeVoices.load(std::memory_order_relaxed); }
    // Audio thread (or tests): frames mixed so far.
    int64_t MixedFrames() const { return mixedFrames.load(std::memory_order_relaxed); }

private:
    struct Voice
    {
        const SoundClip* Clip = nullptr;
        size_t Position = 0;
        bool Loop = false;
        SoundBus Bus = SoundBus::Effects;
        float Left = 0.0f, Right = 0.0f;
        float TargetLeft = 0.0f, TargetRight = 0.0f;
        // Fade: the envelope of Play and Stop fades, moving by FadeStep per frame towards FadeTarget.
        float FadeLevel = 0.0f, FadeTarget = 0.0f, FadeStep = 1.0f;
    };

    void apply(const Command& command);
    // Applies the queued commands due at frame position.
    void applyDue(int64_t position);

    CommandQueue<Command, 1024> commands;
    // A command taken from the queue that is not due yet.
    Command held;
    bool holding = false;
    std::array<Voice, VOICES> voices{};
    // Music, effects, interface, master; each smoothed like the voices' gains.
    std::array<float, BUSES + 1> busLevel{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, BUSES + 1> busTarget{1.0f, 1.0f, 1.0f, 1.0f};
    std::atomic<int> activeVoices{0};
    std::atomic<int64_t> mixedFrames{0};
};
