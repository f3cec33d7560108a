#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"

#include <cstddef>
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
    // Whether the triangle whose indices start at Triangles[first] is see-through (glass): a
    // corner's colour has an alpha below 1. The indices must be valid.
    bool IsSeeThrough(size_t first) const
    {
        if (Colors.empty())
            return false;
        for (size_t k = 0; k < 3; ++k)
            if (Colors[static_cast<size_t>(Triangles[first + k])].a < 1.0f)
                return true;
        return false;
    }
};
