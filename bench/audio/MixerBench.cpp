// Sound benchmarks: the mixer's cost per second of audio with N sounds playing (the audio thread's
// work, in buffers of 512 frames as SDL asks for them), with the heap allocations made while
// mixing, which must be none; and the start-up cost of synthesising the shipped sound bank.

#include "../solver/AllocationCounter.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/Log.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
const SoundBank& bank()
{
    static SoundBank shipped = SoundBank::Load(EC_SOURCE_DIR "/assets/audio/sounds.json");
    return shipped;
}

void MixOneSecond(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    const std::vector<SoundClip>& clips = bank().Clips();
    Mixer mixer;
    for (int i = 0; i < voices; i++)
    {
        Mixer::Command play;
        play.Type = Mixer::Command::Kind::Play;
        play.Target = static_cast<uint8_t>(i);
        play.Clip = &clips[static_cast<size_t>(i) % clips.size()];
        // Every sound loops, so all of them sound for the whole second.
        play.Loop = true;
        play.Left = 0.3f;
        play.Right = 0.2f;
        play.Bus = i % 4 == 0 ? SoundBus::Music : SoundBus::Effects;
        mixer.Send(play);
    }
    std::vector<float> buffer(2 * 512);
    constexpr int BUFFERS_PER_SECOND = SoundClip::SAMPLE_RATE / 512 + 1;
    int64_t allocations = 0;
    for (auto _ : state)
    {
        const int64_t before = AllocationCounter::Allocations();
        for (int b = 0; b < BUFFERS_PER_SECOND; b++)
        {
            // A moving sound's gains change every buffer, as a frame's update would send them.
            Mixer::Command gains;
            gains.Type = Mixer::Command::Kind::SetGains;
            gains.Target = static_cast<uint8_t>(b % voices);
            gains.Left = 0.1f + 0.001f * static_cast<float>(b);
            gains.Right = 0.3f;
            mixer.Send(gains);
            mixer.Mix(buffer);
        }
        allocations += AllocationCounter::Allocations() - before;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["voices"] = mixer.ActiveVoices();
    state.counters["allocations_per_second_of_audio"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    // The share of one core the audio thread needs: wall time per second of audio.
    state.SetLabel("time per iteration = time per second of audio");
}
BENCHMARK(MixOneSecond)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

void SynthesiseTheShippedBank(benchmark::State& state)
{
    LogCapture quiet;
    size_t samples = 0;
    for (auto _ : state)
    {
        SoundBank made = SoundBank::Load(EC_SOURCE_DIR "/assets/audio/sounds.json");
        samples = 0;
        for (const SoundClip& clip : made.Clips())
            samples += clip.Samples.size();
        benchmark::DoNotOptimize(made);
    }
    state.counters["clips"] = static_cast<double>(bank().Clips().size());
    state.counters["seconds_of_sound"] = static_cast<double>(samples) / SoundClip::SAMPLE_RATE;
    state.counters["megabytes"] = static_cast<double>(samples * sizeof(int16_t)) / 1e6;
}
BENCHMARK(SynthesiseTheShippedBank)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
