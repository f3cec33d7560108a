/*
 * Turns shared triangle meshes into OpenGL vertex and index buffers and keeps them in a map keyed
 * by the mesh's address. Get tries the entry of the last lookup, then the map, and calls upload
 * only for a mesh without an entry. upload checks the whole mesh before it creates any GL object,
 * then builds the vertices, fills the buffers and marks the entry valid. A mesh that fails a check
 * keeps its invalid entry, so it is not checked or logged again while that entry stays. Entries
 * hold raw GL names, so release must run before an entry is erased.
 */
#include "engine/render/MeshCache.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <vector>

namespace
{
// Position 3, normal 3, colour 4 and texture coordinates 2; the attribute sizes in upload must add
// up to this.
constexpr int FLOATS_PER_VERTEX = 12;

std::string describe(const SceneObject* context)
{
    return context ? fmt::format("Mesh of \"{}\"", context->GetPath()) : std::string("Mesh");
}

// Texture coordinates projected along the face's main axis in the mesh's own frame, one repeat
// per unit: meshes carry no coordinates of their own, and blocks tile seamlessly this way.
void projectUv(Vec3 normal, Vec3 p, float& u, float& v)
{
    float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Ties go to y first, then x: a normal of (0.7, 0.7, 0) still projects onto x and z. Both
    // upright cases use y as v, so a pattern stands the same way up on all walls.
    if (ay >= ax && ay >= az)
    {
        u = p.x;
        v = p.z;
    }
    else if (ax >= az)
    {
        u = p.z;
        v = p.y;
    }
    else
    {
        u = p.x;
        v = p.y;
    }
}
} // namespace

MeshCache::~MeshCache()
{
    for (auto& [key, entry] : entries)
        release(entry);
}

const GpuMesh* MeshCache::Get(const std::shared_ptr<TriangleMesh>& mesh, const SceneObject* context)
{
    if (!mesh || mesh->Empty())
        return nullptr;
    const TriangleMesh* key = mesh.get();
    // Our weak pointer keeps the old control block alive, so a new mesh at a reused address
    // always has another owner.
    auto sameOwner = [&](const Entry& e)
    {
        return !e.Source.owner_before(mesh) && !mesh.owner_before(e.Source);
    };
    // lastKey is null whenever lastEntry is, and key is not null here, so lastEntry is never
    // dereferenced while null. Keeping the pointer across insertions works because unordered_map
    // does not move its elements when it rehashes; only erasing ends it.
    Entry* entry = key == lastKey && sameOwner(*lastEntry) ? lastEntry : nullptr;
    if (!entry)
    {
        auto it = entries.find(key);
        if (it != entries.end() && !sameOwner(it->second))
        {
            // The address was reused by a new mesh after the old one was freed.
            if (&it->second == lastEntry)
            {
                lastKey = nullptr;
                lastEntry = nullptr;
            }
            release(it->second);
            entries.erase(it);
            it = entries.end();
        }
        if (it == entries.end())
        {
            it = entries.emplace(key, Entry{}).first;
            it->second.Source = mesh;
            upload(it->second, *mesh, context);
            // Set after upload, and malformed meshes use up a number too. A mesh uploaded again
            // after Invalidate gets a new, later number.
            it->second.Mesh.Order = nextOrder++;
        }
        entry = &it->second;
        lastKey = key;
        lastEntry = entry;
    }
    return entry->Valid ? &entry->Mesh : nullptr;
}

// The address serves only as a key and is not dereferenced; an unknown one changes nothing.
// Pointers that Get returned for this mesh dangle afterwards.
void MeshCache::Invalidate(const TriangleMesh* mesh)
{
    auto it = entries.find(mesh);
    if (it == entries.end())
        return;
    release(it->second);
    entries.erase(it);
    lastKey = nullptr;
    lastEntry = nullptr;
}

void MeshCache::ReleaseUnused()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->second.Source.expired())
        {
            release(it->second);
            it = entries.erase(it);
        }
        else
            ++it;
    }
    lastKey = nullptr;
    lastEntry = nullptr;
}

void MeshCache::release(Entry& entry)
{
    if (entry.Mesh.Vao)
        glDeleteVertexArrays(1, &entry.Mesh.Vao);
    if (entry.Mesh.Buffer)
        glDeleteBuffers(1, &entry.Mesh.Buffer);
    if (entry.Mesh.Indices)
        glDeleteBuffers(1, &entry.Mesh.Indices);
    // Clears the names and the Faces pointer along with the counts, so a second release of the
    // same entry deletes nothing.
    entry.Mesh = {};
    entry.Faces.reset();
    entry.Valid = false;
}

void MeshCache::upload(Entry& entry, const TriangleMesh& mesh, const SceneObject* context)
{
    size_t vertexCount = mesh.Vertices.size();
    if (mesh.Triangles.size() % 3 != 0)
    {
        Log::Error(fmt::format("{}: {} triangle indices are not a multiple of three; not drawn",
                               describe(context), mesh.Triangles.size()),
                   context);
        return;
    }
    if (!mesh.Colors.empty() && mesh.Colors.size() != vertexCount)
    {
        Log::Error(fmt::format("{}: {} colours for {} vertices; not drawn", describe(context),
                               mesh.Colors.size(), vertexCount),
                   context);
        return;
    }
    // Every index is checked up front because the code below uses them to read Vertices and Colors
    // unchecked.
    for (size_t i = 0; i < mesh.Triangles.size(); ++i)
    {
        int index = mesh.Triangles[i];
        if (index < 0 || static_cast<size_t>(index) >= vertexCount)
        {
            Log::Error(
                fmt::format("{}: triangle index {} at position {} is outside the {} vertices; not drawn",
                            describe(context), index, i, vertexCount),
                context);
            return;
        }
    }

    // Corners of one triangle get that triangle's normal; corners alike in every attribute (the
    // faces of a box split into two triangles) are shared, so each is shaded once.
    std::vector<float> data;
    std::vector<GLuint> indices;
    std::map<std::array<float, FLOATS_PER_VERTEX>, GLuint> unique;
    indices.reserve(mesh.Triangles.size());
    // Bounds start at a real corner, not at zero, which would pull the origin in. Vertices that no
    // triangle uses do not count.
    Vec3 lo = mesh.Vertices[static_cast<size_t>(mesh.Triangles[0])], hi = lo;
    GLsizei opaqueCount = 0;
    // Two passes put the opaque triangles first: with 10 opaque and 2 see-through ones,
    // OpaqueCount becomes 30 and IndexCount 36.
    for (bool transparentPart : {false, true})
    {
        for (size_t t = 0; t < mesh.Triangles.size(); t += 3)
        {
            if (mesh.IsSeeThrough(t) != transparentPart)
                continue;
            const Vec3* p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = &mesh.Vertices[static_cast<size_t>(mesh.Triangles[t + static_cast<size_t>(k)])];
            Vec3 normal = Vec3::Cross(*p[1] - *p[0], *p[2] - *p[0]).Normalized();
            for (int k = 0; k < 3; ++k)
            {
                size_t index = static_cast<size_t>(mesh.Triangles[t + static_cast<size_t>(k)]);
                Vec3 q = *p[k];
                Color c = mesh.Colors.empty() ? Color::White() : mesh.Colors[index];
                float u = 0.0f, v = 0.0f;
                projectUv(normal, q, u, v);
                std::array<float, FLOATS_PER_VERTEX> vertex{q.x, q.y, q.z, normal.x, normal.y, normal.z,
                                                            c.r, c.g, c.b, c.a,      u,        v};
                // unique.size() is read before the insertion, so a new corner gets the next vertex
                // number, while a known one yields its earlier number. A box face with indices 0,
                // 2, 1, 0, 3, 2 and one colour thus stores 4 vertices for 6 indices.
                auto [it, added] = unique.emplace(vertex, static_cast<GLuint>(unique.size()));
                if (added)
                    data.insert(data.end(), vertex.begin(), vertex.end());
                indices.push_back(it->second);
                lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
                hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
            }
        }
        if (!transparentPart)
            opaqueCount = static_cast<GLsizei>(indices.size());
    }

    GpuMesh& gpu = entry.Mesh;
    gpu.IndexCount = static_cast<GLsizei>(indices.size());
    gpu.OpaqueCount = opaqueCount;
    gpu.Bounds = Box((lo + hi) * 0.5f, hi - lo);
    glGenVertexArrays(1, &gpu.Vao);
    glGenBuffers(1, &gpu.Buffer);
    glBindVertexArray(gpu.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.Buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &gpu.Indices);
    // The vertex array records this binding, so it must be bound here and unbound before another
    // index buffer is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.Indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = FLOATS_PER_VERTEX * sizeof(float);
    // Offsets come out as 0, 3, 6 and 10 floats, or bytes 0, 12, 24 and 40 in a stride of 48.
    const GLint sizes[4] = {3, 3, 4, 2};
    size_t offset = 0;
    for (GLuint location = 0; location < 4; ++location)
    {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, sizes[location], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += static_cast<size_t>(sizes[location]);
    }
    // Locations 4 to 7 take the four columns of the instance matrix, which Renderer::drawBatches
    // points at its own buffer. The divisor is kept in the vertex array, so setting it once is
    // enough.
    for (GLuint location = 4; location < 8; ++location)
        glVertexAttribDivisor(location, 1);
    glBindVertexArray(0);
    // Taken from the merged vertices, not mesh.Vertices, because indices now number the merged
    // ones.
    std::vector<Vec3> positions(data.size() / FLOATS_PER_VERTEX);
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = {data[i * FLOATS_PER_VERTEX], data[i * FLOATS_PER_VERTEX + 1],
                        data[i * FLOATS_PER_VERTEX + 2]};
    entry.Faces = std::make_unique<FaceGroups>(indices, opaqueCount, positions, gpu.Indices);
    gpu.Faces = entry.Faces.get();
    entry.Valid = true;
}
