// Binary glTF files (GLB): the container, its JSON and its buffers.

#include "FuzzSupport.h"
#include "engine/mesh/MeshFile.h"

#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Quiet();
    // A buffer file that inputs may name.
    std::string bytes(96, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>(i * 7);
    Fuzz::Write("buffer.bin", bytes);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TriangleMesh mesh;
    try
    {
        mesh = MeshFile::ParseGltf(Fuzz::Bytes(data, size), true, "mesh.glb", Fuzz::Folder().string());
    }
    catch (const std::runtime_error&)
    {
        return 0;
    }
    for (int index : mesh.Triangles)
        if (index < 0 || static_cast<size_t>(index) >= mesh.Vertices.size())
            std::abort();
    return 0;
}
