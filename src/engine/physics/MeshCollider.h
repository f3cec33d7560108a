#pragma once

#include "engine/mesh/TriangleMesh.h"
#include "engine/physics/Collider.h"

#include <memory>
#include <vector>

// A static triangle mesh: Mesh when set, else the mesh of the object's MeshHolder, else the
// Vertices and Triangles given in scene data. Always static, also below a body. A triangle naming
// a missing vertex leaves the collider without a shape (logged).
class MeshCollider : public ComponentOf<MeshCollider, Collider>
{
public:
    // The mesh, shared with its source; null to use the MeshHolder or the lists below.
    std::shared_ptr<TriangleMesh> Mesh;
    // Vertex positions in the object's frame (scene data).
    std::vector<Vec3> Vertices;
    // Three vertex indices per triangle (scene data).
    std::vector<int> Triangles;

    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
    // Colliders on the same TriangleMesh at the same scale share one shape: a city of copies of
    // a few templates builds each mesh's search tree once. A mesh edited in place is not seen:
    // give the collider a new TriangleMesh and call ShapeChanged.
    std::shared_ptr<btCollisionShape> SharedShape(Vec3 scale) const override;
    bool CanJoinBody() const override { return false; }
    static void DeclareFields(FieldList<MeshCollider>& fields);
};
