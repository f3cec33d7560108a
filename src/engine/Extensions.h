#pragma once

#include "engine/Vec3.h"
#include "engine/Vec3i.h"

// Small conversions shared by the game code.
class Extensions
{
public:
    // The grid vector as floats, component by component.
    static constexpr Vec3 ToVector3(Vec3i v)
    {
        return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    }
};
