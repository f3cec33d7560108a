#include "culling/ViewVolume.h"

#include "culling/Portal.h"

#include <cassert>
#include <cmath>

namespace
{
// The reach of a box of the given size along the plane's normal: the same sum, in the same order,
// as Plane::TestPlanesBox.
float reach(const Plane& plane, Vec3 size)
{
    Vec3 e = Box({}, size).Extents();
    return std::fabs(plane.Normal.x) * e.x + std::fabs(plane.Normal.y) * e.y +
           std::fabs(plane.Normal.z) * e.z;
}
} // namespace

ViewVolume::ViewVolume(std::span<const Plane> planes, Vec3 chunkSize) : chunkSize(chunkSize)
{
    assert(planes.size() <= entries.size());
    for (const Plane& plane : planes)
    {
        Entry& entry = entries[count++];
        entry.Limit = plane;
        for (int axis = 0; axis < 3; axis++)
            entry.Reach[axis] = reach(plane, Portal::FACE_SIZES[axis]);
        entry.Reach[CHUNK] = reach(plane, chunkSize);
    }
}

bool ViewVolume::PassesBox(const Box& box) const
{
    if (box.Size == chunkSize)
        return passes(box.Center, CHUNK);
    for (int i = 0; i < count; i++)
        if (entries[i].Limit.GetDistanceToPoint(box.Center) + reach(entries[i].Limit, box.Size) < 0.0f)
            return false;
    return true;
}
