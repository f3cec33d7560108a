#include "engine/audio/Audio.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Within this distance a positioned sound is at full volume.
constexpr float NEAR_DISTANCE = 6.0f;
// Beyond this distance it is silent; it fades to silence over the last quarter.
constexpr float FAR_DISTANCE = 80.0f;
// Commands kept for a full queue before gain changes are dropped.
constexpr size_t MAX_WAITING = 4096;
// Seconds over which one scene's music gives way to the next.
constexpr float MUSIC_FADE = 1.5f;

struct VoiceState
{
    uint32_t Generation = 0;
    bool Busy = false;
    bool Loop = false;
    // When a one-shot ends, on the clock below.
    double Ends = 0.0;
    bool Positioned = false;
    Vec3 Position;
    float Volume = 1.0f;
    float Left = 0.0f, Right = 0.0f;
};

struct State
{
    bool Lockstep = false;
    int64_t LastMixed = 0;
    std::unique_ptr<SoundBank> Bank;
    std::unique_ptr<Mixer> Mix;
    std::unique_ptr<AudioDevice> Device;
    std::array<VoiceState, Mixer::VOICES> Voices{};
    double Clock = 0.0;
    Vec3 Listener;
    Vec3 Right{1, 0, 0};
    SoundHandle Music;
    const SoundClip* MusicClip = nullptr;
    std::set<std::string, std::less<>> Unknown;
    // Commands the full queue had no room for, in order.
    std::vector<Mixer::Command> Waiting;
    // Music, effects, interface and master volume as set; the effects held (paused) or not.
    std::array<float, Mixer::BUSES + 1> Volumes{1.0f, 1.0f, 1.0f, 1.0f};
    bool Held = false;
};

void sendVolumes();

State& state()
{
    static State instance;
    return instance;
}

VoiceState* live(SoundHandle sound)
{
    State& s = state();
    if (!s.Mix || sound.Voice < 0 || sound.Voice >= Mixer::VOICES)
        return nullptr;
    VoiceState& voice = s.Voices[static_cast<size_t>(sound.Voice)];
    return voice.Generation == sound.Generation && voice.Busy ? &voice : nullptr;
}

// In lockstep a command acts at the game time it was given at, however far the audio thread lags.
// Sends what waited for room in the queue, oldest first; false while some still waits.
bool flush()
{
    State& s = state();
    size_t sent = 0;
    while (sent < s.Waiting.size() && s.Mix->Send(s.Waiting[sent]))
        sent++;
    s.Waiting.erase(s.Waiting.begin(), s.Waiting.begin() + static_cast<std::ptrdiff_t>(sent));
    return s.Waiting.empty();
}

// A full queue (the audio thread held up: the app in the background, a stalled device) keeps
// the commands in order until there is room, so no Stop of a loop is ever lost. In lockstep a
// frame cannot send more than the queue holds on time: the rest act when there is room.
void send(Mixer::Command& command)
{
    State& s = state();
    // Without a device nothing mixes: the commands would only pile up.
    if (!s.Device->Opened())
        return;
    if (s.Lockstep)
        command.At = std::llround(s.Clock * SoundClip::SAMPLE_RATE);
    if (flush() && s.Mix->Send(command))
        return;
    // Gains are sent again whenever they change; a long stall keeps only the starts and stops.
    if (command.Type != Mixer::Command::Kind::SetGains || s.Waiting.size() < MAX_WAITING)
        s.Waiting.push_back(command);
}

void sendGains(int index, VoiceState& voice)
{
    State& s = state();
    auto [left, right] = voice.Positioned
                             ? Audio::PositionGains(voice.Position, voice.Volume, s.Listener, s.Right)
                             : std::pair{voice.Volume * std::numbers::sqrt2_v<float> * 0.5f,
                                         voice.Volume * std::numbers::sqrt2_v<float> * 0.5f};
    if (left == voice.Left && right == voice.Right)
        return;
    voice.Left = left;
    voice.Right = right;
    Mixer::Command command;
    command.Type = Mixer::Command::Kind::SetGains;
    command.Target = static_cast<uint8_t>(index);
    command.Left = left;
    command.Right = right;
    send(command);
}
} // namespace

bool Audio::Start(const std::filesystem::path& bankFile, bool lockstep)
{
    Stop();
    State& s = state();
    try
    {
        s.Bank = std::make_unique<SoundBank>(SoundBank::Load(bankFile));
    }
    catch (const std::exception& error)
    {
        Log::Error(std::string(error.what()) + " (the game runs without sound)");
        return false;
    }
    s.Mix = std::make_unique<Mixer>();
    s.Lockstep = lockstep;
    s.Device = std::make_unique<AudioDevice>(*s.Mix, lockstep);
    if (!s.Device->Opened())
        Log::Warning("Sound: " + s.Device->Problem() + " (the game runs without sound)");
    sendVolumes();
    return true;
}

void Audio::Stop()
{
    State& s = state();
    // A recording in lockstep gets every command still waiting for room (the end of a run, so
    // waiting for the audio thread is fine here; a few seconds at most).
    for (int waited = 0; s.Lockstep && s.Device && s.Device->Opened() && !flush() && waited < 5000; waited++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Once the device is closed its thread has ended: the count is final.
    s.Device.reset();
    if (s.Mix)
        s.LastMixed = s.Mix->MixedFrames();
    s.Mix.reset();
    s.Bank.reset();
    s.Voices = {};
    s.Waiting.clear();
    s.Unknown.clear();
    s.Held = false;
    s.Clock = 0.0;
    s.Music = {};
    s.MusicClip = nullptr;
    s.Lockstep = false;
}

int64_t Audio::LastMixedFrames()
{
    return state().LastMixed;
}

bool Audio::Started()
{
    return state().Mix != nullptr;
}

const SoundBank* Audio::Bank()
{
    return state().Bank.get();
}

const Mixer* Audio::CurrentMixer()
{
    return state().Mix.get();
}

SoundHandle Audio::Play(std::string_view name, const PlayOptions& options)
{
    State& s = state();
    if (!s.Mix)
        return {};
    const SoundClip* clip = s.Bank->Find(name);
    if (!clip)
    {
        if (s.Unknown.insert(std::string(name)).second)
            Log::Warning("Sound: there is no clip named '" + std::string(name) + "' in the sound bank.");
        return {};
    }
    // A free voice, else the one-shot nearest its end; loops are never taken over.
    int chosen = -1;
    for (int i = 0; i < Mixer::VOICES && chosen < 0; i++)
    {
        VoiceState& voice = s.Voices[static_cast<size_t>(i)];
        if (!voice.Busy || (!voice.Loop && voice.Ends <= s.Clock))
            chosen = i;
    }
    for (int i = 0; i < Mixer::VOICES && chosen < 0; i++)
        if (!s.Voices[static_cast<size_t>(i)].Loop)
            chosen = i;
    if (chosen < 0)
        return {};
    VoiceState& voice = s.Voices[static_cast<size_t>(chosen)];
    voice.Generation++;
    voice.Busy = true;
    voice.Loop = options.Loop;
    voice.Ends = s.Clock + clip->Seconds();
    voice.Positioned = options.Positioned;
    voice.Position = options.Position;
    voice.Volume = options.Volume;
    voice.Left = voice.Right = -1.0f;
    sendGains(chosen, voice);
    Mixer::Command command;
    command.Type = Mixer::Command::Kind::Play;
    command.Target = static_cast<uint8_t>(chosen);
    command.Clip = clip;
    command.Loop = options.Loop;
    command.Bus = options.Bus;
    command.Left = voice.Left;
    command.Right = voice.Right;
    command.Fade = options.Fade;
    send(command);
    return {chosen, voice.Generation};
}

void Audio::Move(SoundHandle sound, Vec3 position)
{
    if (VoiceState* voice = live(sound))
        voice->Position = position;
}

void Audio::SetVolume(SoundHandle sound, float volume)
{
    if (VoiceState* voice = live(sound))
        voice->Volume = volume;
}

void Audio::Stop(SoundHandle sound, float fade)
{
    VoiceState* voice = live(sound);
    if (!voice)
        return;
    // The voice stays taken while it fades, so a music fade is never cut short.
    voice->Loop = false;
    voice->Ends = state().Clock + fade;
    voice->Generation++;
    Mixer::Command command;
    command.Type = Mixer::Command::Kind::Stop;
    command.Target = static_cast<uint8_t>(sound.Voice);
    command.Fade = fade;
    send(command);
}

bool Audio::IsPlaying(SoundHandle sound)
{
    VoiceState* voice = live(sound);
    return voice && (voice->Loop || voice->Ends > state().Clock);
}

void Audio::SetListener(Vec3 position, Vec3 right)
{
    state().Listener = position;
    state().Right = right;
}

void Audio::Update(float seconds)
{
    State& s = state();
    if (!s.Mix)
        return;
    s.Clock += seconds;
    flush();
    for (int i = 0; i < Mixer::VOICES; i++)
    {
        VoiceState& voice = s.Voices[static_cast<size_t>(i)];
        if (voice.Busy && !voice.Loop && voice.Ends <= s.Clock)
            voice.Busy = false;
        if (voice.Busy)
            sendGains(i, voice);
    }
    s.Device->AdvanceClock(seconds);
}

void Audio::SceneStarted(std::string_view sceneName)
{
    State& s = state();
    if (!s.Mix)
        return;
    const SoundClip* clip = s.Bank->MusicFor(sceneName);
    if (clip == s.MusicClip && IsPlaying(s.Music))
        return;
    Stop(s.Music, MUSIC_FADE);
    s.Music = {};
    s.MusicClip = clip;
    if (!clip)
        return;
    PlayOptions options;
    options.Loop = true;
    options.Bus = SoundBus::Music;
    options.Fade = MUSIC_FADE;
    s.Music = Play(clip->Name, options);
}

void Audio::SetVolumes(float master, float music, float effects, bool mute)
{
    State& s = state();
    s.Volumes = {music, effects, effects, mute ? 0.0f : master};
    sendVolumes();
}

void Audio::HoldGameSounds(bool held)
{
    state().Held = held;
    sendVolumes();
}

void Audio::PlayInterface(std::string_view clip)
{
    PlayOptions options;
    options.Bus = SoundBus::Interface;
    Play(clip, options);
}

namespace
{
void sendVolumes()
{
    State& s = state();
    if (!s.Mix)
        return;
    std::array<float, Mixer::BUSES + 1> levels = s.Volumes;
    if (s.Held)
        levels[static_cast<size_t>(SoundBus::Effects)] = 0.0f;
    for (size_t bus = 0; bus < levels.size(); bus++)
    {
        Mixer::Command command;
        command.Type = Mixer::Command::Kind::SetBus;
        command.Target = static_cast<uint8_t>(bus);
        command.Left = std::clamp(levels[bus], 0.0f, 1.0f);
        send(command);
    }
}
} // namespace

std::pair<float, float> Audio::PositionGains(Vec3 position, float volume, Vec3 listener, Vec3 right)
{
    Vec3 offset = position - listener;
    float distance = offset.Length();
    float level = NEAR_DISTANCE / std::max(distance, NEAR_DISTANCE);
    const float fadeStart = FAR_DISTANCE * 0.75f;
    if (distance > fadeStart)
        level *= std::max(0.0f, (FAR_DISTANCE - distance) / (FAR_DISTANCE - fadeStart));
    float side =
        distance > 1e-4f ? std::clamp(Vec3::Dot(offset, right.Normalized()) / distance, -1.0f, 1.0f) : 0.0f;
    float angle = (side + 1.0f) * std::numbers::pi_v<float> * 0.25f;
    return {volume * level * std::cos(angle), volume * level * std::sin(angle)};
}
