#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"

#include <vector>

// A triangle mesh in its object's local frame: vertex positions, optional per-vertex colours
// (empty or one per vertex) and one index list with three vertex indices per triangle.
struct TriangleMesh
{
    std::vector<Vec3> Vertices;
    std::vector<Color> Colors;
    std::vector<int> Triangles;

    // Whether the mesh holds no triangle.
    bool Empty() const { return Triangles.size() < 3; }
};
