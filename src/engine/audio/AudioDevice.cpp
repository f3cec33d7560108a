#include "engine/audio/AudioDevice.h"

#include "engine/audio/Mixer.h"

#include <SDL.h>
#include <cmath>
#include <span>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>

namespace
{
// ALSA prints its own errors straight to standard error (eight lines when a machine has no sound
// card) before SDL tells why no device opened; they go to the debug log instead.
void alsaError(const char* file, int line, const char* function, int error, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    Log::Debug(std::string("ALSA (") + file + ":" + std::to_string(line) + " " + function +
               (error ? std::string(", ") + std::to_string(error) : std::string()) + "): " + text);
}

// Hands ALSA the handler above once, if SDL will find ALSA at all (SDL loads it the same way).
void routeAlsaErrors()
{
    static const bool routed = []
    {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(library, "snd_lib_error_set_handler"));
        // The library stays loaded for the process: the handler is ALSA's from now on.
        return setHandler && setHandler(&alsaError) == 0;
    }();
    (void)routed;
}
} // namespace
#endif

AudioDevice::AudioDevice(Mixer& mixer, bool lockstepped) : mixer(mixer)
{
#ifndef __EMSCRIPTEN__
    // Set before the device starts, so the first buffer already waits for the game's clock.
    lockstep.store(lockstepped);
#else
    (void)lockstepped;
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    routeAlsaErrors();
#endif
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        problem = std::string("SDL audio does not start: ") + SDL_GetError();
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SoundClip::SAMPLE_RATE;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = &AudioDevice::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // SDL converts to whatever the card takes, so the mixer always writes its own format.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0)
    {
        problem = std::string("no audio device opens: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    bufferFrames = obtained.samples;
    if (const char* name = SDL_GetCurrentAudioDriver())
        driver = name;
    SDL_PauseAudioDevice(device, 0);
}

AudioDevice::~AudioDevice()
{
    if (device == 0)
        return;
    // In lockstep the recording is finished up to the game's last frame first (a few seconds at
    // most; this is the end of a run, not a frame). Then a callback waiting for the game's clock
    // must not hold up the close.
    if (lockstep.load())
        for (int waited = 0; waited < 10000 && mixer.MixedFrames() + bufferFrames <= horizon.load(); waited++)
            SDL_Delay(1);
    closing.store(true);
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::AdvanceClock(double seconds)
{
    clockSeconds += seconds;
    horizon.store(static_cast<int64_t>(std::llround(clockSeconds * SoundClip::SAMPLE_RATE)));
}

void AudioDevice::fill(void* self, uint8_t* stream, int bytes)
{
    auto& device = *static_cast<AudioDevice*>(self);
    std::span<float> out(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / sizeof(float));
    const int64_t end = device.mixer.MixedFrames() + static_cast<int64_t>(out.size() / 2);
    // Only the audio thread waits here, for the game to reach the end of this buffer.
    while (device.lockstep.load() && !device.closing.load() && device.horizon.load() < end)
        SDL_Delay(1);
    device.mixer.Mix(out);
}
