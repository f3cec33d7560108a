#pragma once

#include "engine/math/Box.h"
#include "engine/mesh/TriangleMesh.h"
#include "engine/render/FaceGroups.h"
#include "engine/render/Gl.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class SceneObject;

// A mesh as uploaded: flat-shaded vertices (position, face normal, colour, projected texture
// coordinates) in one buffer, an index buffer, and its local bounds. Opaque triangles come first in
// the index buffer, then the see-through ones (a corner colour's alpha below 1), which the renderer
// blends after all opaque geometry.
struct GpuMesh
{
    GLuint Vao = 0;              // vertex layout, with the index buffer bound
    GLuint Buffer = 0;           // interleaved vertices
    GLuint Indices = 0;          // three indices a triangle
    GLsizei IndexCount = 0;      // number of indices
    GLsizei OpaqueCount = 0;     // indices of the opaque triangles, which come first
    Box Bounds;                  // in the mesh's own frame
    uint64_t Order = 0;          // when the cache first saw the mesh: a draw order that runs repeat
    FaceGroups* Faces = nullptr; // the opaque triangles by the way they face, held by the cache
};

// Uploads each TriangleMesh once and hands out its GPU copy to every renderer that shares it.
// Needs a current context; main thread only.
class MeshCache
{
public:
    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The uploaded mesh, uploading it on first use. Returns null for a null or empty mesh and for
    // a malformed one (index out of range, triangle list not a multiple of three, colour count
    // not matching), which is logged once with context as the object in question.
    const GpuMesh* Get(const std::shared_ptr<TriangleMesh>& mesh, const SceneObject* context);
    // Uploads the mesh again at its next use (after its vertices changed).
    void Invalidate(const TriangleMesh* mesh);
    // Frees the uploads of meshes nobody holds any more.
    void ReleaseUnused();
    // Number of meshes held (uploaded or known to be malformed).
    size_t Count() const { return entries.size(); }

private:
    struct Entry
    {
        std::weak_ptr<TriangleMesh> Source;
        GpuMesh Mesh;
        std::unique_ptr<FaceGroups> Faces;
        bool Valid = false;
    };
    static void release(Entry& entry);
    void upload(Entry& entry, const TriangleMesh& mesh, const SceneObject* context);

    std::unordered_map<const TriangleMesh*, Entry> entries;
    uint64_t nextOrder = 0;
    // The last lookup, since copies of one template come one after another.
    const TriangleMesh* lastKey = nullptr;
    Entry* lastEntry = nullptr;
};
