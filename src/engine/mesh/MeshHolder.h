#pragma once

#include "engine/mesh/TriangleMesh.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>

// Holds the shared mesh of an object and the asset path it comes from. Copies of a template share
// the same mesh.
class MeshHolder : public ComponentOf<MeshHolder>
{
public:
    // Asset path of the mesh file, relative to the assets folder; empty for a mesh made in code.
    std::string Source;
    // The mesh, shared by every copy; null until loaded.
    std::shared_ptr<TriangleMesh> Mesh;
};
