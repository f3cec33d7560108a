#pragma once

#include "engine/math/Color.h"
#include "engine/mesh/TriangleMesh.h"

#include <memory>

// Small meshes made in code for tools, tests and placeholders.
class PrimitiveMeshes
{
public:
    // An axis-aligned box of the given size centred on the origin, with its own vertices per face
    // (24) so that faces keep sharp edges; every vertex carries color.
    static std::shared_ptr<TriangleMesh> Box(float sizeX, float sizeY, float sizeZ,
                                             Color color = Color::White());
    // A horizontal square of the given side in the y = 0 plane, centred on the origin.
    static std::shared_ptr<TriangleMesh> Quad(float side, Color color = Color::White());
};
