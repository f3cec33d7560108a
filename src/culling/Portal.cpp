#include "culling/Portal.h"

#include "catalogue/Orientations.h"
#include "culling/CullingData.h"
#include "culling/Room.h"
#include "engine/core/DebugLines.h"
#include "engine/core/Extensions.h"
#include "solver/AbstractMap.h"

#include <cmath>
#include <stdexcept>

namespace
{
constexpr const char* BAD_DIRECTION = "Portal.Direction must be 0, 1 or 2.";

// Runs while Position2 is initialised, ahead of Bounds, so a direction outside the range throws
// before it indexes the table.
int checkedDirection(int direction)
{
    if (direction < 0 || direction > 5)
        throw std::logic_error(BAD_DIRECTION);
    return direction;
}

// Unit length, or the zero vector for anything shorter than 1e-5: a degenerate edge then gives a
// plane that every box passes.
Vec3 normalisedOrZero(Vec3 v)
{
    float length = v.Length();
    return length > 1e-5f ? v / length : Vec3{};
}

// The direction of a square's edge from the difference of its two corners, which differ along one
// axis only, by a slot's width: the unit vector along that axis, exactly what normalising the
// difference gives (the square root of a square is the number itself), without the division.
Vec3 edgeDirection(Vec3 difference)
{
    auto sign = [](float v)
    {
        return v > 1e-5f ? 1.0f : v < -1e-5f ? -1.0f : 0.0f;
    };
    return {sign(difference.x), sign(difference.y), sign(difference.z)};
}

Plane planeThrough(Vec3 normal, Vec3 point)
{
    Plane plane;
    plane.Normal = normalisedOrZero(normal);
    plane.Distance = -Vec3::Dot(plane.Normal, point);
    return plane;
}

float& component(Vec3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vec3 unit(int direction)
{
    return Extensions::ToVector3(Orientations::Direction()[direction]);
}

Vec3 faceSize(int direction)
{
    Vec3 u = unit(direction);
    Vec3 size;
    for (int axis = 0; axis < 3; axis++)
        component(size, axis) = (1.0f - 0.8f * std::fabs(component(u, axis))) * AbstractMap::BLOCK_SIZE;
    return size;
}

Box faceBounds(Vec3 slotCenter, int direction)
{
    return Box(slotCenter + unit(direction) * (AbstractMap::BLOCK_SIZE * 0.5f), faceSize(direction));
}
} // namespace

// Worked out once, by the very sum that sizes each portal's box.
const std::array<Vec3, 3> Portal::FACE_SIZES = {faceSize(0), faceSize(1), faceSize(2)};

Portal::Portal(Vec3i position, int direction, const CullingData& cullingData)
    : Position1(position), Position2(position + Orientations::Direction()[checkedDirection(direction)]),
      Direction(direction), Bounds(faceBounds(cullingData.GetWorldspacePosition(position), direction)),
      Room1(cullingData.GetRoom(Position1).get()), Room2(cullingData.GetRoom(Position2).get())
{
}

void Portal::ReplaceRoom(const Room* oldRoom, Room* newRoom)
{
    if (Room1 == oldRoom)
        Room1 = newRoom;
    if (Room2 == oldRoom)
        Room2 = newRoom;
}

Room* Portal::Follow(Vec3 cameraPosition) const
{
    float side = Vec3::Dot(Bounds.Center - cameraPosition, unit(Direction));
    return side > 0.0f ? Room2 : Room1;
}

bool Portal::FacesCamera(Vec3 cameraPosition) const
{
    int k = Room1 ? Direction : Direction + 3;
    return Vec3::Dot(Bounds.Center - cameraPosition, unit(k)) < 0.0f;
}

bool Portal::FacesCamera(const Room* currentRoom, Vec3 cameraPosition) const
{
    int k = Room1 == currentRoom ? Direction + 3 : Direction;
    return Vec3::Dot(Bounds.Center - cameraPosition, unit(k)) < 0.0f;
}

std::array<Vec3, 4> Portal::getCorners() const
{
    if (Direction < 0 || Direction > 2)
        throw std::logic_error(BAD_DIRECTION);
    // The two axes in the face, in x, y, z order; corners walk once around the square.
    int p = Direction == 0 ? 1 : 0;
    int q = Direction == 2 ? 1 : 2;
    // Successive entries differ in one sign, so corners i and i + 1 share an edge, as
    // GetFrustumPlanes needs.
    static constexpr float OFFSETS[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    float half = AbstractMap::BLOCK_SIZE * 0.5f;
    std::array<Vec3, 4> corners;
    for (int i = 0; i < 4; i++)
    {
        Vec3 corner = Bounds.Center;
        component(corner, p) += OFFSETS[i][0] * half;
        component(corner, q) += OFFSETS[i][1] * half;
        corners[i] = corner;
    }
    return corners;
}

std::array<Plane, 5> Portal::GetFrustumPlanes(Vec3 cameraPosition) const
{
    std::array<Vec3, 4> k = getCorners();
    Vec3 c = Bounds.Center;
    std::array<Plane, 5> planes;
    for (int i = 0; i < 4; i++)
    {
        int j = (i + 1) % 4;
        Vec3 a = normalisedOrZero(k[i] - cameraPosition);
        Vec3 n = Vec3::Cross(a, edgeDirection(k[i] - k[j]));
        // Towards the middle of the opening. The corner's offset from the middle lies in the face,
        // and the normal has nothing along the edge: the sign of their product is the sign of one
        // product of components, which scaling the offset to unit length does not change.
        if (Vec3::Dot(c - k[i], n) < 0.0f)
            n = -n;
        // Offset by the raw normal: the camera lies just behind every edge plane.
        planes[i] = planeThrough(n, cameraPosition + n * 0.01f);
    }
    Vec3 d = unit(Direction);
    if (Vec3::Dot(normalisedOrZero(c - cameraPosition), d) < 0.0f)
        d = -d;
    // A unit axis vector is its own normalised form.
    planes[4].Normal = d;
    planes[4].Distance = -Vec3::Dot(d, c);
    return planes;
}

void Portal::Draw(Color color) const
{
    Extensions::Draw(Bounds, color);
}

void Portal::DrawFrustum(Vec3 cameraPosition, Color color) const
{
    for (Vec3 corner : getCorners())
        DebugLines::DrawLine(corner, corner + normalisedOrZero(corner - cameraPosition) * 10.0f, color);
}
