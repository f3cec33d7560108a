#pragma once

#include "engine/TriangleMesh.h"
#include "engine/physics/Collider.h"

#include <memory>
#include <vector>

// A static triangle mesh: Mesh when set, else the mesh of the object's MeshHolder, else the
// Vertices and Triangles given in scene data. Always static, also below a body. A triangle naming
// a missing vertex leaves the collider without a shape (logged).
class MeshCollider : public ComponentOf<MeshCollider, Collider>
{
public:
    std::shared_ptr<TriangleMesh> Mesh;
    std::vector<Vec3> Vertices;
    std::vector<int> Triangles;

    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
    bool CanJoinBody() const override { return false; }
    static void DeclareFields(FieldList<MeshCollider>& fields);
};
