#pragma once

#include "engine/Vec3.h"

// A half line from Origin along Direction (unit length).
struct Ray
{
    Vec3 Origin;             // where the ray starts
    Vec3 Direction{0, 0, 1}; // unit length

    // The point at distance t along the ray.
    constexpr Vec3 GetPoint(float t) const { return Origin + Direction * t; }
};
