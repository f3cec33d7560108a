#include "engine/math/Plane.h"

#include <cmath>

Plane::Plane(Vec3 normal, Vec3 point) : Normal(normal.Normalized()), Distance(-Vec3::Dot(Normal, point)) {}

bool Plane::TestPlanesBox(std::span<const Plane> planes, const Box& box)
{
    Vec3 e = box.Extents();
    for (const Plane& plane : planes)
    {
        // The box corner furthest along the normal decides: if even it is behind, all are.
        float reach = std::fabs(plane.Normal.x) * e.x + std::fabs(plane.Normal.y) * e.y +
                      std::fabs(plane.Normal.z) * e.z;
        if (plane.GetDistanceToPoint(box.Center) + reach < 0.0f)
            return false;
    }
    return true;
}
