/*
 * Builds Bullet triangle mesh shapes from a mesh or from plain vertex and index lists, and lets
 * colliders with the same mesh and scale hold one shape between them. SharedShape looks in a
 * process-wide list first and falls back on CreateShape, which copies the scaled corners into
 * triangle data that the shape then owns. The list holds weak pointers only, so a shape lives just
 * as long as someone uses it.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Log.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <vector>

namespace
{
// Owns the triangle data that the mesh shape reads.
class OwnedMeshShape : public btBvhTriangleMeshShape
{
public:
    // The base is initialised before data, so it reads the pointer while mesh still owns it; the
    // move afterwards changes the owner, not the address.
    explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> mesh)
        : btBvhTriangleMeshShape(mesh.get(), true), data(std::move(mesh))
    {
    }

private:
    std::unique_ptr<btTriangleMesh> data;
};
// Shapes built from shared meshes, by mesh and scale. The mesh is watched too, so that a new mesh
// at the address of a freed one is never taken for it. Main thread only, like the physics.
struct CachedShape
{
    std::weak_ptr<const TriangleMesh> Mesh;
    Vec3 Scale;
    std::weak_ptr<btCollisionShape> Shape;
};

std::vector<CachedShape>& cache()
{
    static std::vector<CachedShape> shapes;
    return shapes;
}
} // namespace

std::shared_ptr<btCollisionShape> MeshCollider::SharedShape(Vec3 scale) const
{
    std::shared_ptr<const TriangleMesh> source = Mesh;
    if (!source)
        if (const MeshHolder* holder = Object()->GetComponent<MeshHolder>())
            source = holder->Mesh;
    if (!source)
        return CreateShape(scale);
    auto& shapes = cache();
    std::erase_if(shapes, [](const CachedShape& c) { return c.Mesh.expired() || c.Shape.expired(); });
    // Entries with an expired pointer were just erased, so a match never returns null.
    for (const CachedShape& c : shapes)
        if (c.Mesh.lock() == source && c.Scale == scale)
            return c.Shape.lock();
    std::shared_ptr<btCollisionShape> shape = CreateShape(scale);
    // A failed build is not kept, so the next call tries and logs again.
    if (shape)
        shapes.push_back({source, scale, shape});
    return shape;
}

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vec3 scale) const
{
    const TriangleMesh* source = Mesh.get();
    if (!source)
        if (const MeshHolder* holder = Object()->GetComponent<MeshHolder>())
            source = holder->Mesh.get();
    const std::vector<Vec3>& vertices = source ? source->Vertices : Vertices;
    const std::vector<int>& triangles = source ? source->Triangles : Triangles;
    auto mesh = std::make_unique<btTriangleMesh>();
    int count = static_cast<int>(vertices.size());
    // One or two indices left over at the end are ignored: 7 indices give the triangles at 0 and
    // 3, and the loop stops at 6 as 8 is not below 7.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count)
        {
            Log::Error("MeshCollider: triangle " + std::to_string(i / 3) +
                           " names a vertex that does not exist; the collider has no shape.",
                       Object());
            return nullptr;
        }
        // The scale is baked into the corners, which is why it is part of the cache key.
        auto v = [&](int k)
        {
            Vec3 p = Vec3::Scale(vertices[static_cast<size_t>(k)], scale);
            return btVector3(p.x, p.y, p.z);
        };
        mesh->addTriangle(v(a), v(b), v(c));
    }
    if (mesh->getNumTriangles() == 0)
    {
        Log::Warning("MeshCollider on '" + Object()->GetPath() +
                     "' has no triangles; it collides with nothing.");
        return nullptr;
    }
    return std::make_unique<OwnedMeshShape>(std::move(mesh));
}

void MeshCollider::DeclareFields(FieldList<MeshCollider>& fields)
{
    DeclareColliderFields(fields);
    fields.Add("Vertices", &MeshCollider::Vertices).Add("Triangles", &MeshCollider::Triangles);
}
