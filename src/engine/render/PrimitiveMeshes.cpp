#include "engine/render/PrimitiveMeshes.h"

#include <array>

std::shared_ptr<TriangleMesh> PrimitiveMeshes::Box(float sizeX, float sizeY, float sizeZ, Color color)
{
    auto mesh = std::make_shared<TriangleMesh>();
    Vec3 h{sizeX * 0.5f, sizeY * 0.5f, sizeZ * 0.5f};
    // Each face: its normal axis and two tangent axes; corners go around the face.
    struct Face
    {
        Vec3 Normal, U, V;
    };
    const std::array<Face, 6> faces{{
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    }};
    for (const Face& face : faces)
    {
        int base = static_cast<int>(mesh->Vertices.size());
        const std::array<std::array<float, 2>, 4> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
        for (const auto& c : corners)
        {
            Vec3 p = face.Normal + face.U * c[0] + face.V * c[1];
            mesh->Vertices.push_back(Vec3::Scale(p, h));
            mesh->Colors.push_back(color);
        }
        // Wound so that Cross(b - a, c - a) points out of the box, the front-face rule of meshes.
        for (int i : {0, 2, 1, 0, 3, 2})
            mesh->Triangles.push_back(base + i);
    }
    return mesh;
}

std::shared_ptr<TriangleMesh> PrimitiveMeshes::Quad(float side, Color color)
{
    auto mesh = std::make_shared<TriangleMesh>();
    float h = side * 0.5f;
    mesh->Vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    mesh->Colors.assign(4, color);
    mesh->Triangles = {0, 2, 1, 0, 3, 2};
    return mesh;
}
