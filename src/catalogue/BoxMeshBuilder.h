#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/mesh/TriangleMesh.h"

#include <memory>

// Builds a block mesh from axis-aligned boxes, in the block's local frame (a block spans -1..+1
// on each axis). Each box face gets four vertices of its own (so faces can carry their own colour
// and be shaded flat) and two triangles, wound counter-clockwise seen from outside and split
// along the diagonal from the face's first corner to its third.
class BoxMeshBuilder
{
public:
    // Adds the box between the corners min and max in the given colour. Throws
    // std::invalid_argument unless min is below max on every axis.
    BoxMeshBuilder& AddBox(Vec3 min, Vec3 max, Color color = Color::White());
    // Adds one face of a box only: the square of the box's side towards direction index
    // `direction` (0..5, as in Orientations). Throws std::invalid_argument for a flat or inverted
    // box or a direction outside 0..5.
    BoxMeshBuilder& AddBoxFace(Vec3 min, Vec3 max, int direction, Color color = Color::White());
    // The mesh built so far.
    const TriangleMesh& Mesh() const { return mesh; }
    // A shared copy of the mesh built so far, as a MeshHolder holds it.
    std::shared_ptr<TriangleMesh> BuildShared() const { return std::make_shared<TriangleMesh>(mesh); }

    // The full block: one box from (-1, -1, -1) to (1, 1, 1).
    static TriangleMesh UnitCube();

private:
    TriangleMesh mesh;
};
