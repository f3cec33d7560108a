#pragma once

#include "engine/math/Vec3i.h"
#include "world/AddressSet.h"

#include <cstddef>

class GenerateMapNearPlayer;

// How well the city keeps up with its target: sampled once per frame, the share of the chunks
// whose centre lies within a distance of the target (horizontally) that stand built, every slot
// of them built into the scene. Main thread.
class CityCoverage
{
public:
    explicit CityCoverage(float distance = 24.0f) : distance(distance) {}

    // Counts the chunks near the generator's target, and those of them built.
    void Sample(const GenerateMapNearPlayer& generator);

    float Distance() const { return distance; }
    // Chunk samples taken, and how many of them were built.
    long Samples() const { return samples; }
    long Built() const { return built; }
    // Built / Samples in percent (100 before any sample).
    double Percent() const { return samples > 0 ? 100.0 * static_cast<double>(built) / samples : 100.0; }
    // Frames in which at least one near chunk was missing.
    long FramesWithGaps() const { return framesWithGaps; }

private:
    float distance;
    long samples = 0;
    long built = 0;
    long framesWithGaps = 0;
    // The chunks of the generator's list that stand built (the list is built in order), as bits,
    // and how many of the list they are.
    AddressSet builtChunks;
    size_t seen = 0;
};
