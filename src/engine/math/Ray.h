#pragma once

#include "engine/math/Vec3.h"

// A half-line from Origin along Direction (unit length).
struct Ray
{
    Vec3 Origin;
    Vec3 Direction{0, 0, 1};

    // The point at distance along the ray.
    constexpr Vec3 GetPoint(float distance) const { return Origin + Direction * distance; }
};
