#pragma once

#include "engine/math/Box.h"
#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"

// Small conversions shared by the game code.
class Extensions
{
public:
    // The grid vector as floats, component by component.
    static constexpr Vec3 ToVector3(Vec3i v)
    {
        return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    }
    // Draws the twelve edges of the box as debug lines for this frame: the four along x first,
    // then the four along y, then the four along z. Main thread only.
    static void Draw(const Box& bounds, Color color);
};
