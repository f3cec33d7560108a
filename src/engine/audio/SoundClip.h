#pragma once

#include <string>
#include <vector>

// One synthesised sound: mono samples in [-1, 1] at the mixer's rate. Clips are made before the
// mixer starts and stay unchanged while it plays them, so the audio thread reads them freely.
struct SoundClip
{
    // The clip's name in the sound bank ("shot").
    std::string Name;
    // Mono samples at SAMPLE_RATE.
    std::vector<float> Samples;
    // Whether the clip is made to repeat seamlessly (music, ambience, engine hums).
    bool Loop = false;
    // Samples per second of every clip and of the mix.
    static constexpr int SAMPLE_RATE = 44100;

    // The clip's length in seconds.
    double Seconds() const { return static_cast<double>(Samples.size()) / SAMPLE_RATE; }
};
