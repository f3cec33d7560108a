#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class Mixer;

// The sound card, through SDL's audio: opens the device SDL_AUDIODRIVER names (stereo floats at
// the clips' rate) and has the mixer fill its buffers on SDL's audio thread. With the disk driver
// SDL writes the mix to SDL_DISKAUDIOFILE; the dummy driver plays nothing. In lockstep the audio
// thread mixes no further than the game time the main thread has reached, so a recording made
// with fixed frame times lines up with the frames; the main thread never waits for it. Main thread
// only, except the callback.
class AudioDevice
{
public:
    // Opens the device for mixer, which must outlive the device, in lockstep or running freely
    // (lockstep is off on the web, where the callback runs on the main thread). When SDL has no
    // working audio, Opened() is false and Problem() says why; nothing else fails.
    AudioDevice(Mixer& mixer, bool lockstep);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Whether a device plays.
    bool Opened() const { return device != 0; }
    // Why no device plays (empty when one does).
    const std::string& Problem() const { return problem; }
    // The SDL audio driver in use ("pulseaudio", "disk", "dummy"), empty without a device.
    const std::string& Driver() const { return driver; }
    // Lockstep: the game has advanced by seconds; the audio thread may mix that much further.
    void AdvanceClock(double seconds);

private:
    static void fill(void* self, uint8_t* stream, int bytes);

    Mixer& mixer;
    uint32_t device = 0;
    std::string problem;
    std::string driver;
    std::atomic<bool> lockstep{false};
    std::atomic<bool> closing{false};
    // Lockstep: the frames the audio thread may have mixed.
    std::atomic<int64_t> horizon{0};
    double clockSeconds = 0.0;
    int64_t bufferFrames = 512;
};
