#pragma once

#include "engine/math/Vec3.h"

// Axis-aligned box given by centre and size.
struct Box
{
    Vec3 Center;
    Vec3 Size;

    constexpr Box() = default;
    constexpr Box(Vec3 center, Vec3 size) : Center(center), Size(size) {}

    // The corner with the smallest coordinates.
    constexpr Vec3 Min() const { return Center - Size * 0.5f; }
    // The corner with the largest coordinates.
    constexpr Vec3 Max() const { return Center + Size * 0.5f; }
    // Half the size along each axis.
    constexpr Vec3 Extents() const { return Size * 0.5f; }
    // Whether the point lies inside or on the box.
    constexpr bool Contains(Vec3 p) const
    {
        Vec3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    // The smallest box holding this box and the point.
    Box Encapsulate(Vec3 p) const;
};
