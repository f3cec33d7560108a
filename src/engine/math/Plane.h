#pragma once

#include "engine/math/Box.h"
#include "engine/math/Vec3.h"

#include <span>

// A plane as unit normal and distance: the points x with Dot(Normal, x) + Distance = 0.
struct Plane
{
    Vec3 Normal{0, 1, 0};
    float Distance = 0.0f;

    constexpr Plane() = default;
    // The plane through point with the given normal (normalised here).
    Plane(Vec3 normal, Vec3 point);

    // Signed distance of the point from the plane (positive on the normal's side).
    constexpr float GetDistanceToPoint(Vec3 p) const { return Vec3::Dot(Normal, p) + Distance; }
    // Whether the point lies strictly on the positive side.
    constexpr bool GetSide(Vec3 p) const { return GetDistanceToPoint(p) > 0.0f; }

    // Whether the box passes the planes: no plane has the whole box on its negative side.
    static bool TestPlanesBox(std::span<const Plane> planes, const Box& box);
};
