// OBJ meshes: what reads is consistent, and writes and reads back to the same mesh.

#include "FuzzSupport.h"
#include "engine/mesh/MeshFile.h"
#include "engine/mesh/ObjParser.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TriangleMesh mesh;
    try
    {
        mesh = ObjParser::Parse(Fuzz::Bytes(data, size), "mesh.obj");
    }
    catch (const std::runtime_error&)
    {
        return 0;
    }
    // Indices come in threes, one triangle each, and colours are either absent or given once per
    // vertex.
    if (mesh.Triangles.size() % 3 != 0 ||
        (!mesh.Colors.empty() && mesh.Colors.size() != mesh.Vertices.size()))
        std::abort();
    for (int index : mesh.Triangles)
        if (index < 0 || static_cast<size_t>(index) >= mesh.Vertices.size())
            std::abort();
    // From here on nothing is caught: once a mesh has parsed, an exception while saving it or
    // loading it back counts as a failure, just like a difference in vertices, colours or
    // triangles.
    const std::string path = (Fuzz::Folder() / "written.obj").string();
    MeshFile::SaveObj(mesh, path);
    TriangleMesh again = MeshFile::LoadObj(path);
    if (again.Vertices != mesh.Vertices || again.Colors != mesh.Colors || again.Triangles != mesh.Triangles)
        std::abort();
    return 0;
}
