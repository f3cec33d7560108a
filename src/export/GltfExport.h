#pragma once

#include "engine/math/Vec3i.h"
#include "engine/mesh/TriangleMesh.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AbstractMap;

// Writes blocks placed in the grid as one binary glTF 2.0 file (.glb): each block mesh becomes one
// glTF mesh with its vertex colours, its see-through triangles (a corner's alpha below 1, such as
// glass) in a primitive with a blended material (alphaMode BLEND) and the others in one with an
// opaque material; each placed block becomes a node that instances it at its slot's world
// position (slot (x, y, z) centred at (2x, 2y + 1, 2z)), turned by 90 degrees times its rotation
// about +y (one quarter turn carries +z onto +x). Any thread, one object per thread.
class GltfExport
{
public:
    // What a region export wrote.
    struct Stats
    {
        int Meshes = 0;
        int Instances = 0;
        int64_t Triangles = 0;
    };

    // Adds a mesh and returns its index. Throws std::invalid_argument for a mesh whose triangles
    // refer to missing vertices or whose colour list does not match its vertices, or that has no
    // triangle.
    int AddMesh(const TriangleMesh& mesh, const std::string& name);
    // Places mesh `mesh` (an index from AddMesh) at slot `position`, turned `rotation` quarter turns
    // (0..3). Throws std::out_of_range for an unknown mesh or a rotation outside 0..3.
    void AddInstance(int mesh, Vec3i position, int rotation, const std::string& name);
    // Writes the file through a temporary file beside it. Throws std::runtime_error naming the file
    // when it cannot be written or would be larger than a binary glTF file can say (4 GB); an
    // existing file is then left as it was.
    void Write(const std::filesystem::path& path) const;
    // Bytes of a binary glTF file with jsonBytes of (padded) JSON and, when given, a binary chunk.
    static uint64_t GlbSize(uint64_t jsonBytes, std::optional<uint64_t> binBytes);

    // Exports the collapsed slots of map inside the box from `lo` to `hi` (inclusive) whose
    // prototype is spawned and has a mesh: the template's loaded mesh, else the mesh file its
    // MeshHolder names, relative to assetsRoot (read once per prototype). Slots outside the map or
    // not collapsed are left out. The caller holds the map lock. Throws std::runtime_error naming a
    // mesh file that cannot be read, or the output file when it cannot be written.
    static Stats WriteRegion(const std::filesystem::path& path, AbstractMap& map, Vec3i lo, Vec3i hi,
                             const std::filesystem::path& assetsRoot);

private:
    struct Instance
    {
        int Mesh;
        Vec3i Position;
        int Rotation;
        std::string Name;
    };
    struct Entry
    {
        TriangleMesh Mesh;
        std::string Name;
    };

    std::vector<Entry> meshes;
    std::vector<Instance> instances;
};
