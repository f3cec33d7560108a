#pragma once

#include "engine/math/Vec3i.h"

#include <utility>

// Chunk addresses (x, 0, z) in a square spiral from the origin: (0,0), (1,0), (1,1), (0,1),
// (-1,1), (-1,0), (-1,-1), (0,-1), (1,-1), (2,-1), ... Every n*n square around the origin is
// complete after n*n steps for odd n. Used to visit chunks the way a player exploring outwards
// would (tools, tests, benchmarks).
class ChunkSpiral
{
public:
    // The current address.
    Vec3i Current() const { return {x, 0, z}; }
    // Moves to the next address.
    void Next()
    {
        x += dx;
        z += dz;
        if (++taken == run)
        {
            taken = 0;
            std::swap(dx, dz);
            dx = -dx;
            if (++turns % 2 == 0)
                run++;
        }
    }

private:
    int x = 0, z = 0, dx = 1, dz = 0, run = 1, taken = 0, turns = 0;
};
