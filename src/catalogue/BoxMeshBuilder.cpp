/*
 * Appends box faces to one growing mesh as separate squares of four vertices and two triangles.
 * AddBox goes through AddBoxFace for all six sides, giving 24 vertices and 36 indices per box, and
 * both return the builder so calls can be chained.
 */
#include "catalogue/BoxMeshBuilder.h"

#include <stdexcept>
#include <string>

namespace
{
void checkBox(Vec3 min, Vec3 max)
{
    // Written as a negated "all below" test so that a NaN coordinate is refused too. It runs
    // before anything is appended, so a throw leaves the mesh as it was.
    if (!(min.x < max.x && min.y < max.y && min.z < max.z))
        throw std::invalid_argument("BoxMeshBuilder: box from " + min.ToString() + " to " + max.ToString() +
                                    " is flat or inverted");
}
} // namespace

BoxMeshBuilder& BoxMeshBuilder::AddBox(Vec3 min, Vec3 max, Color color)
{
    checkBox(min, max);
    for (int direction = 0; direction < 6; direction++)
        AddBoxFace(min, max, direction, color);
    return *this;
}

BoxMeshBuilder& BoxMeshBuilder::AddBoxFace(Vec3 min, Vec3 max, int direction, Color color)
{
    checkBox(min, max);
    if (direction < 0 || direction > 5)
        throw std::invalid_argument("BoxMeshBuilder: face direction " + std::to_string(direction) +
                                    " is not 0..5");
    // Corners listed counter-clockwise as seen from outside the box, per direction index
    // (LEFT, DOWN, BACK, RIGHT, UP, FORWARD).
    const float x0 = min.x, y0 = min.y, z0 = min.z, x1 = max.x, y1 = max.y, z1 = max.z;
    const Vec3 corners[6][4] = {
        {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
        {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}},
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
    };
    // Taken before the new corners are added, as the offset of this face's indices: the second
    // face of a fresh mesh starts at 4 and gets 4, 5, 6, 4, 6, 7.
    const int first = static_cast<int>(mesh.Vertices.size());
    for (const Vec3& corner : corners[direction])
    {
        mesh.Vertices.push_back(corner);
        mesh.Colors.push_back(color);
    }
    for (int offset : {0, 1, 2, 0, 2, 3})
        mesh.Triangles.push_back(first + offset);
    return *this;
}

TriangleMesh BoxMeshBuilder::UnitCube()
{
    BoxMeshBuilder builder;
    builder.AddBox({-1, -1, -1}, {1, 1, 1});
    return builder.Mesh();
}
