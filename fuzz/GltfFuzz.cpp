// glTF files: text with buffers inline (data URIs) or beside them, or, built with
// EC_FUZZ_BINARY, binary glTF (GLB) with its container, JSON and buffers.

#include "FuzzSupport.h"
#include "engine/mesh/MeshFile.h"

#include <cstdlib>
#include <stdexcept>

#ifdef EC_FUZZ_BINARY
constexpr bool BINARY = true;
#else
constexpr bool BINARY = false;
#endif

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
        mesh = MeshFile::ParseGltf(Fuzz::Bytes(data, size), BINARY, BINARY ? "mesh.glb" : "mesh.gltf",
                                   Fuzz::Folder().string());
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
