#pragma once

#include "engine/math/Box.h"
#include "engine/math/Plane.h"
#include "engine/math/Vec3.h"

#include <array>
#include <span>

// Up to six planes, with how far along each normal the boxes the occlusion pass tests reach
// (portal faces across each axis, chunks of one size) worked out once per set instead of once per
// box: the pass tests thousands of boxes of four sizes. Every answer is the one
// Plane::TestPlanesBox gives, bit for bit. Main thread only.
class ViewVolume
{
public:
    // No planes: every box passes.
    ViewVolume() = default;
    // The planes (at most six; more is a bug), for chunks whose boxes have size chunkSize.
    ViewVolume(std::span<const Plane> planes, Vec3 chunkSize);

    // Whether no planes limit the volume.
    bool Empty() const { return count == 0; }
    // Whether the box of a portal across axis direction (0, 1 or 2) centred at center passes.
    bool PassesFace(Vec3 center, int direction) const { return passes(center, direction); }
    // Whether a box passes; a chunk's box of the size given at construction goes the short way.
    bool PassesBox(const Box& box) const;

private:
    static constexpr int CHUNK = 3;
    struct Entry
    {
        Plane Limit;
        // Per portal axis, then for chunks.
        std::array<float, 4> Reach{};
    };
    bool passes(Vec3 center, int kind) const
    {
        for (int i = 0; i < count; i++)
            if (entries[i].Limit.GetDistanceToPoint(center) + entries[i].Reach[kind] < 0.0f)
                return false;
        return true;
    }

    std::array<Entry, 6> entries{};
    int count = 0;
    Vec3 chunkSize;
};
