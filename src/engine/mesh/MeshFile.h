#pragma once

#include "engine/mesh/TriangleMesh.h"

#include <string>
#include <string_view>

// Reads triangle meshes from OBJ, glTF and GLB files and writes OBJ files. A file's shapes (OBJ
// objects and groups, glTF meshes and primitives) are concatenated into one mesh; glTF node
// transforms of the default scene are applied. Any thread may call these, one file per call.
class MeshFile
{
public:
    // Reads the file by its extension (.obj, .gltf or .glb, in any letter case). Throws
    // std::runtime_error naming the file and the fault when it cannot be read or is malformed.
    static TriangleMesh Load(const std::string& path);
    // Reads an OBJ file: positions, per-vertex colours when every vertex has them ("v x y z r g b"),
    // and every face, split into triangles. Throws std::runtime_error naming the file and fault.
    static TriangleMesh LoadObj(const std::string& path);
    // Reads a glTF (.gltf with its buffers) or binary glTF (.glb) file: positions, COLOR_0 when
    // present, triangle primitives. Images are not decoded. Throws std::runtime_error naming the
    // file and the fault, also for primitives that are not triangle lists.
    static TriangleMesh LoadGltf(const std::string& path);
    // Reads glTF (binary: GLB) from bytes; path names it in errors and baseDirectory is where its
    // buffer files are looked for. The container's chunk lengths and the JSON's nesting are checked
    // before the glTF library reads anything. Throws std::runtime_error like LoadGltf.
    static TriangleMesh ParseGltf(std::string_view bytes, bool binary, const std::string& path,
                                  const std::string& baseDirectory);
    // Writes the mesh as OBJ, with colours as "v x y z r g b" when the mesh has them. Throws
    // std::invalid_argument for an inconsistent mesh (before writing anything) and
    // std::runtime_error naming the file when it cannot be written.
    static void SaveObj(const TriangleMesh& mesh, const std::string& path);
};
