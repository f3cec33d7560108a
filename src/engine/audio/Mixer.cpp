/*
 * Turns queued commands into stereo sound, block by block. For each block of up to 256 frames, Mix
 * applies the commands that have come due, works out a gain per frame for each bus, adds the
 * voices that hold a clip and clamps the sum. Commands set targets, and the levels then walk
 * towards them frame by frame during mixing. Voices, bus levels and the held command are used
 * without a lock, so they belong to the thread that calls Mix; the producer reaches them through
 * the queue.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gains settle to their targets with this time constant: short enough to follow a moving source,
// long enough that no change is a step in the signal.
constexpr float SMOOTHING_SECONDS = 0.005f;
// The shortest fade, used by a Play or Stop without one.
constexpr float MIN_FADE_SECONDS = 0.004f;
// Frames mixed per block; the bus gains are worked out for a block at a time.
constexpr int BLOCK = 256;

// The share of the remaining distance a gain covers per frame: 1 - exp(-1 / 220.5), about 0.0045,
// so some 63% of a change is done after 220 frames.
float smoothing()
{
    return 1.0f - std::exp(-1.0f / (SMOOTHING_SECONDS * SoundClip::SAMPLE_RATE));
}

// Fade change per frame for a full 0 to 1 ramp. A fade of 0 seconds is raised to 0.004, which
// gives 1 / 176.4 per frame; the floor also keeps the division away from zero.
float fadeStep(float seconds)
{
    return 1.0f / (std::max(seconds, MIN_FADE_SECONDS) * SoundClip::SAMPLE_RATE);
}
} // namespace

Mixer::Mixer() = default;

void Mixer::apply(const Command& command)
{
    // Handled before the voice lookup because Target is a bus index here, not a voice.
    if (command.Type == Command::Kind::SetBus)
    {
        // The array has BUSES + 1 entries, so Target 3, the master volume, passes this check.
        if (command.Target < busTarget.size())
            busTarget[command.Target] = std::clamp(command.Left, 0.0f, 4.0f);
        return;
    }
    if (command.Target >= VOICES)
        return;
    Voice& voice = voices[command.Target];
    switch (command.Type)
    {
    case Command::Kind::Play:
        // A voice taken over while sounding starts from silence again: its gains restart at the
        // new targets under a fresh fade-in, so the cut is a ramp, not a jump.
        voice.Clip = command.Clip;
        voice.Position = 0;
        voice.Loop = command.Loop;
        voice.Bus = command.Bus;
        // Gains jump straight to their targets, so nothing glides over from the voice's former
        // clip or place; the fade alone shapes the start.
        voice.Left = voice.TargetLeft = command.Left;
        voice.Right = voice.TargetRight = command.Right;
        voice.FadeLevel = 0.0f;
        voice.FadeTarget = 1.0f;
        voice.FadeStep = fadeStep(command.Fade);
        break;
    case Command::Kind::SetGains:
        voice.TargetLeft = command.Left;
        voice.TargetRight = command.Right;
        break;
    case Command::Kind::Stop:
        // The fade runs down from wherever FadeLevel stands, so a voice at 0.5 is silent in half
        // the time.
        voice.FadeTarget = 0.0f;
        voice.FadeStep = fadeStep(command.Fade);
        break;
    case Command::Kind::SetBus:
        break;
    }
}

void Mixer::applyDue(int64_t position)
{
    for (;;)
    {
        // At most one command is kept back. While it waits, later ones stay in the queue, so order
        // holds even if a later one has a smaller At.
        if (!holding && !commands.Pop(held))
            return;
        holding = true;
        // With blocks starting at 0, 256 and 512, a command with At 300 is still held at 256 and
        // acts at 512.
        if (held.At > position)
            return;
        apply(held);
        holding = false;
    }
}

void Mixer::Mix(std::span<float> out)
{
    const int64_t first = mixedFrames.load(std::memory_order_relaxed);
    std::fill(out.begin(), out.end(), 0.0f);
    const size_t frames = out.size() / 2;
    const float k = smoothing();
    std::array<std::array<float, BLOCK>, BUSES> bus{};
    for (size_t start = 0; start < frames; start += BLOCK)
    {
        // The last block may be short: 600 frames are mixed as 256, 256 and 88.
        const size_t count = std::min<size_t>(BLOCK, frames - start);
        applyDue(first + static_cast<int64_t>(start));
        for (size_t i = 0; i < count; i++)
        {
            // Runs to BUSES inclusive, so the master level moves in the same pass, before it is
            // multiplied into each bus below.
            for (size_t b = 0; b <= BUSES; b++)
            {
                busLevel[b] += (busTarget[b] - busLevel[b]) * k;
                // Settled levels are exact, so muting gives true silence (the last step is below
                // -80 dB).
                if (std::abs(busTarget[b] - busLevel[b]) < 1e-4f)
                    busLevel[b] = busTarget[b];
            }
            for (size_t b = 0; b < BUSES; b++)
                bus[b][i] = busLevel[b] * busLevel[BUSES];
        }
        float* frame = out.data() + 2 * start;
        for (Voice& voice : voices)
        {
            if (!voice.Clip)
                continue;
            const std::vector<int16_t>& samples = voice.Clip->Samples;
            const std::array<float, BLOCK>& gain = bus[static_cast<size_t>(voice.Bus)];
            // Gains settle exactly, so a voice that is neither moving nor fading takes the short
            // loop without the per-sample smoothing.
            if (std::abs(voice.TargetLeft - voice.Left) < 1e-5f &&
                std::abs(voice.TargetRight - voice.Right) < 1e-5f)
            {
                // Smoothing covers a fraction of the gap each time and may never land on the
                // target; snapping lets the exact comparison below succeed.
                voice.Left = voice.TargetLeft;
                voice.Right = voice.TargetRight;
            }
            if (voice.Left == voice.TargetLeft && voice.Right == voice.TargetRight &&
                voice.FadeLevel == voice.FadeTarget && voice.FadeLevel > 0.0f)
            {
                const float left = voice.Left * voice.FadeLevel * SoundClip::TO_LEVEL;
                const float right = voice.Right * voice.FadeLevel * SoundClip::TO_LEVEL;
                size_t i = 0;
                while (i < count && voice.Clip)
                {
                    if (voice.Position >= samples.size())
                    {
                        // The empty test matters for loops: without it a clip with no samples
                        // would give runs of length 0 and never leave this loop.
                        if (!voice.Loop || samples.empty())
                        {
                            voice.Clip = nullptr;
                            break;
                        }
                        voice.Position = 0;
                    }
                    // Copies up to the end of the block or of the clip, whichever comes first. A
                    // looping clip of 1000 samples at position 900 gives a run of 100, wraps, then
                    // a run of 156.
                    const size_t run = std::min(count - i, samples.size() - voice.Position);
                    const int16_t* source = samples.data() + voice.Position;
                    for (size_t j = 0; j < run; j++)
                    {
                        const float sample = static_cast<float>(source[j]) * gain[i + j];
                        frame[2 * (i + j)] += sample * left;
                        frame[2 * (i + j) + 1] += sample * right;
                    }
                    voice.Position += run;
                    i += run;
                }
                continue;
            }
            for (size_t i = 0; i < count; i++)
            {
                if (voice.Position >= samples.size())
                {
                    if (!voice.Loop || samples.empty())
                    {
                        voice.Clip = nullptr;
                        break;
                    }
                    voice.Position = 0;
                }
                voice.Left += (voice.TargetLeft - voice.Left) * k;
                voice.Right += (voice.TargetRight - voice.Right) * k;
                // Clamping to the target makes the level land on it exactly, which the short
                // loop's equality test relies on.
                if (voice.FadeLevel < voice.FadeTarget)
                    voice.FadeLevel = std::min(voice.FadeTarget, voice.FadeLevel + voice.FadeStep);
                else if (voice.FadeLevel > voice.FadeTarget)
                {
                    voice.FadeLevel = std::max(voice.FadeTarget, voice.FadeLevel - voice.FadeStep);
                    if (voice.FadeLevel <= 0.0f)
                    {
                        // A fade-out that has reached zero frees the voice, even in the middle of
                        // a loop.
                        voice.Clip = nullptr;
                        break;
                    }
                }
                const float sample = voice.Clip->Level(voice.Position++) * voice.FadeLevel * gain[i];
                frame[2 * i] += sample * voice.Left;
                frame[2 * i + 1] += sample * voice.Right;
            }
        }
        // Clamped only after all voices are added, so loud voices can still cancel each other
        // within the sum.
        for (size_t i = 0; i < 2 * count; i++)
            frame[i] = std::clamp(frame[i], -1.0f, 1.0f);
    }
    // A voice whose last sample fell exactly at the end of the buffer still counts; it is freed
    // when the next block finds its position past the end.
    int active = 0;
    for (const Voice& voice : voices)
        active += voice.Clip ? 1 : 0;
    activeVoices.store(active, std::memory_order_relaxed);
    mixedFrames.fetch_add(static_cast<int64_t>(frames), std::memory_order_relaxed);
}
