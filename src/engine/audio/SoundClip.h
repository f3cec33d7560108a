#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One synthesised sound: mono 16-bit samples at the mixer's rate (half the memory of floats, and
// all the precision a game's sounds need). Clips are made before the
// mixer starts and stay unchanged while it plays them, so the audio thread reads them freely.
struct SoundClip
{
    // The clip's name in the sound bank ("shot").
    std::string Name;
    // Mono samples at SAMPLE_RATE; 32767 is full scale.
    std::vector<int16_t> Samples;
    // Whether the clip is made to repeat seamlessly (music, ambience, engine hums).
    bool Loop = false;
    // Samples per second of every clip and of the mix.
    static constexpr int SAMPLE_RATE = 44100;

    // A stored sample as a level in [-1, 1].
    static constexpr float TO_LEVEL = 1.0f / 32767.0f;

    // Sample i as a level in [-1, 1].
    float Level(size_t i) const { return static_cast<float>(Samples[i]) * TO_LEVEL; }
    // A level in [-1, 1] (clamped) as a stored sample.
    static int16_t FromLevel(double level);
    // The clip's length in seconds.
    double Seconds() const { return static_cast<double>(Samples.size()) / SAMPLE_RATE; }
};
