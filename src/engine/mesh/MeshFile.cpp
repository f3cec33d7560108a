/*
 * Turns OBJ, glTF and GLB files into a single TriangleMesh and writes such a mesh back as OBJ
 * text. Load picks the reader by extension. OBJ text goes to ObjParser together with the opacities
 * from its material libraries, while glTF bytes pass the container and nesting checks, then the
 * glTF library, then GltfBuilder. The builder walks the node trees, multiplies transforms
 * downwards and appends each primitive to one shared mesh, fetching numbers through
 * AccessorReader, whose constructor must accept an accessor before values are read from it. Faults
 * found in a file surface as std::runtime_error naming it, whereas SaveObj reports an inconsistent
 * mesh as std::invalid_argument.
 */
#include "engine/mesh/MeshFile.h"

#include "engine/core/AssetReader.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/mesh/ObjParser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <stdexcept>
#include <tiny_gltf.h>
#include <vector>

namespace
{
// Being [[noreturn]], this can stand where a value would otherwise have to be returned, as in the
// catch block of readBytes and the last line of Load.
[[noreturn]] void fail(const std::string& path, const std::string& fault)
{
    throw std::runtime_error("Mesh file " + path + ": " + fault);
}

// The result keeps its leading dot and is empty for a name without an extension: "Model.GLB" gives
// ".glb". The lambda takes unsigned char because std::tolower is undefined for negative char
// values.
std::string lowerExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Column-major 4x4 affine transform, as glTF stores node matrices.
using Matrix4 = std::array<double, 16>;

constexpr Matrix4 IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Row r of column c sits at index c * 4 + r. The product applies b to a point first and a second,
// so a parent's transform belongs on the left.
Matrix4 multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 result{};
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 4; row++)
        {
            double sum = 0;
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + row] * b[column * 4 + k];
            result[column * 4 + row] = sum;
        }
    return result;
}

// A node carries either a full matrix or separate translation, rotation and scale. A full matrix
// wins; otherwise a part whose length is not the expected one counts as absent and falls back to
// its identity value.
Matrix4 localMatrix(const tinygltf::Node& node)
{
    if (node.matrix.size() == 16)
    {
        Matrix4 m;
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    const std::vector<double>& t = node.translation;
    const std::vector<double>& r = node.rotation;
    const std::vector<double>& s = node.scale;
    double tx = t.size() == 3 ? t[0] : 0, ty = t.size() == 3 ? t[1] : 0, tz = t.size() == 3 ? t[2] : 0;
    // The quaternion is stored x, y, z, w and is used as it stands, so the formulas below give a
    // pure rotation only for unit length. For example (0, 0, 0.7071, 0.7071) with scale 1 makes
    // the first column about (0, 1, 0), a quarter turn that takes the x axis to the y axis.
    double qx = r.size() == 4 ? r[0] : 0, qy = r.size() == 4 ? r[1] : 0, qz = r.size() == 4 ? r[2] : 0,
           qw = r.size() == 4 ? r[3] : 1;
    double sx = s.size() == 3 ? s[0] : 1, sy = s.size() == 3 ? s[1] : 1, sz = s.size() == 3 ? s[2] : 1;
    // T * R * S, written out column by column.
    return {(1 - 2 * (qy * qy + qz * qz)) * sx,
            (2 * (qx * qy + qw * qz)) * sx,
            (2 * (qx * qz - qw * qy)) * sx,
            0,
            (2 * (qx * qy - qw * qz)) * sy,
            (1 - 2 * (qx * qx + qz * qz)) * sy,
            (2 * (qy * qz + qw * qx)) * sy,
            0,
            (2 * (qx * qz + qw * qy)) * sz,
            (2 * (qy * qz - qw * qx)) * sz,
            (1 - 2 * (qx * qx + qy * qy)) * sz,
            0,
            tx,
            ty,
            tz,
            1};
}

// Treats p as having w = 1 and ignores the bottom row, which suits affine matrices only. The sums
// run in double and narrow to float at the end, so a large transform can give a non-finite result;
// addPrimitive tests for that.
Vec3 transformPoint(const Matrix4& m, Vec3 p)
{
    return {static_cast<float>(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
            static_cast<float>(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
            static_cast<float>(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
}

// Reads the components of one accessor as doubles, after checking that every element lies inside
// its buffer view and buffer.
class AccessorReader
{
public:
    // All validation happens here so that Get can index without checks of its own. The reader
    // keeps a reference to path and a pointer into the model's buffer, so both must outlive it and
    // the buffer must not be resized meanwhile.
    AccessorReader(const std::string& path, const tinygltf::Model& model, int accessorIndex,
                   const std::string& what)
        : path(path), what(what)
    {
        if (accessorIndex < 0 || static_cast<std::size_t>(accessorIndex) >= model.accessors.size())
            fail(path, what + " names accessor " + std::to_string(accessorIndex) + ", which does not exist");
        const tinygltf::Accessor& accessor = model.accessors[accessorIndex];
        // The parameter hides the member of the same name, hence this->what from here on; the
        // member's text also carries the accessor number.
        this->what = what + " (accessor " + std::to_string(accessorIndex) + ")";
        if (accessor.sparse.isSparse)
            fail(path, this->what + " is sparse, which is not supported");
        if (accessor.bufferView < 0 ||
            static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size())
            fail(path, this->what + " has no valid buffer view");
        const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
            fail(path, this->what + " refers to a buffer that does not exist");
        const std::vector<unsigned char>& data = model.buffers[view.buffer].data;

        componentType = accessor.componentType;
        componentCount = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
        int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(componentType));
        if (componentCount <= 0 || componentSize <= 0)
            fail(path, this->what + " has an unknown element type");
        normalized = accessor.normalized;
        count = accessor.count;
        std::size_t elementSize = static_cast<std::size_t>(componentCount * componentSize);
        // A stride of 0 means tightly packed elements. Three floats then advance by 12 bytes,
        // while a view that interleaves other data gives a larger step.
        stride = view.byteStride != 0 ? view.byteStride : elementSize;
        if (stride < elementSize)
            fail(path, this->what + " has a byte stride smaller than its elements");
        // Every sum and product below is checked before it is formed: offsets, strides and counts come
        // from the file and can be anything up to 2^64.
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
            fail(path, this->what + ": its buffer view runs past the end of its buffer");
        // The first branch covers a view too short for even one element, which is acceptable only
        // when there are none. Past it, the subtraction in the other branch cannot wrap. With 40
        // bytes available, elements of 12 and a stride of 12, (40 - 12) / 12 is 2, so count - 1
        // may be at most 2 and three elements fit.
        if (accessor.byteOffset > view.byteLength || elementSize > view.byteLength - accessor.byteOffset)
        {
            if (count > 0)
                fail(path, this->what + " runs past the end of its buffer view");
        }
        else if (count > 0 && (count - 1) > (view.byteLength - accessor.byteOffset - elementSize) / stride)
            fail(path, this->what + " runs past the end of its buffer view");
        // An accessor with no elements may pass the checks above with an offset beyond its view;
        // the clamp keeps the pointer within the buffer or at its end even then.
        std::size_t start = view.byteOffset + std::min(accessor.byteOffset, view.byteLength);
        bytes = data.data() + start;
    }

    std::size_t Count() const { return count; }
    int ComponentCount() const { return componentCount; }
    int ComponentType() const { return componentType; }
    bool Normalized() const { return normalized; }

    // The element must be below Count() and the component below ComponentCount(); neither is
    // tested here. Small integer types are scaled when the accessor is normalized, while floats
    // and 32-bit integers come back as stored.
    double Get(std::size_t element, int component) const
    {
        const unsigned char* p = bytes + element * stride;
        switch (componentType)
        {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return read<float>(p, component);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return scale(read<uint8_t>(p, component), 255.0);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return scale(read<uint16_t>(p, component), 65535.0);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            return read<uint32_t>(p, component);
        case TINYGLTF_COMPONENT_TYPE_BYTE:
            return scale(read<int8_t>(p, component), 127.0);
        case TINYGLTF_COMPONENT_TYPE_SHORT:
            return scale(read<int16_t>(p, component), 32767.0);
        default:
            fail(path, what + " has an unsupported component type " + std::to_string(componentType));
        }
    }

private:
    template <class T> static double read(const unsigned char* p, int component)
    {
        // Buffers carry no alignment guarantee, so the bytes are copied out.
        T value;
        // Components of one element are adjacent, so they step by sizeof(T), whereas elements step
        // by stride. Double represents every value of the types read here exactly, which lets
        // vertex indices pass through it without loss.
        std::memcpy(&value, p + component * sizeof(T), sizeof(T));
        return static_cast<double>(value);
    }
    // Maps normalized integers to 0..1 or -1..1: an unsigned byte 51 becomes 51 / 255 = 0.2. The
    // lower clamp matters for signed types, where -128 / 127 would fall just below -1.
    double scale(double value, double maximum) const
    {
        return normalized ? std::max(value / maximum, -1.0) : value;
    }

    const std::string& path;
    std::string what;
    const unsigned char* bytes = nullptr;
    std::size_t count = 0;
    std::size_t stride = 0;
    int componentType = 0;
    int componentCount = 0;
    bool normalized = false;
};

// Accumulates every primitive into one mesh. After each addPrimitive, Colors is as long as
// Vertices, with white standing in where a primitive has no colours; anyColour records whether any
// real ones were read. The path and model are held by reference and must outlive the builder.
struct GltfBuilder
{
    const std::string& path;
    const tinygltf::Model& model;
    TriangleMesh mesh;
    bool anyColour = false;

    // Several nodes may name the same mesh; each call appends a separate copy of its vertices
    // under that node's transform.
    void addMesh(int meshIndex, const Matrix4& transform)
    {
        if (meshIndex < 0 || static_cast<std::size_t>(meshIndex) >= model.meshes.size())
            fail(path, "a node names mesh " + std::to_string(meshIndex) + ", which does not exist");
        const tinygltf::Mesh& source = model.meshes[meshIndex];
        for (std::size_t p = 0; p < source.primitives.size(); p++)
            addPrimitive(source.primitives[p], transform,
                         "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(p));
    }

    void addPrimitive(const tinygltf::Primitive& primitive, const Matrix4& transform,
                      const std::string& where)
    {
        // glTF takes a missing mode to mean a triangle list, so the unset value -1 is accepted
        // beside the explicit one. Strips and fans are refused, because the corners below are read
        // in plain groups of three.
        if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1)
            fail(path, where + " has drawing mode " + std::to_string(primitive.mode) +
                           "; only triangle lists are read");
        auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end())
            fail(path, where + " has no POSITION attribute");
        AccessorReader positions(path, model, position->second, where + " POSITION");
        if (positions.ComponentCount() != 3 || positions.ComponentType() != TINYGLTF_COMPONENT_TYPE_FLOAT)
            fail(path, where + " POSITION is not a list of float triples");

        // Indices in a primitive count from its own first vertex, so this offset is added when
        // they join the shared list: with 100 vertices already present, corner 2 becomes 102.
        const std::size_t first = mesh.Vertices.size();
        const std::size_t vertexCount = positions.Count();
        // Triangles hold int indices.
        if (vertexCount > static_cast<std::size_t>(INT_MAX) - first)
            fail(path, where + " brings the mesh beyond " + std::to_string(INT_MAX) + " vertices");
        for (std::size_t i = 0; i < vertexCount; i++)
        {
            Vec3 p{static_cast<float>(positions.Get(i, 0)), static_cast<float>(positions.Get(i, 1)),
                   static_cast<float>(positions.Get(i, 2))};
            Vec3 placed = transformPoint(transform, p);
            // Testing the placed point rather than the raw one catches both a NaN or infinity in
            // the file and an overflow caused by the transform.
            if (!std::isfinite(placed.x) || !std::isfinite(placed.y) || !std::isfinite(placed.z))
                fail(path, where + " POSITION " + std::to_string(i) +
                               " is not finite (in the file or once placed)");
            mesh.Vertices.push_back(placed);
        }

        // Either branch must leave Colors as long as Vertices, or the colours of later primitives
        // would attach to the wrong vertices. RGB colours get alpha 1, which makes them opaque.
        auto colour = primitive.attributes.find("COLOR_0");
        if (colour != primitive.attributes.end())
        {
            AccessorReader colours(path, model, colour->second, where + " COLOR_0");
            if (colours.Count() != vertexCount ||
                (colours.ComponentCount() != 3 && colours.ComponentCount() != 4))
                fail(path, where + " COLOR_0 does not hold one RGB or RGBA colour per vertex");
            for (std::size_t i = 0; i < vertexCount; i++)
                mesh.Colors.emplace_back(
                    static_cast<float>(colours.Get(i, 0)), static_cast<float>(colours.Get(i, 1)),
                    static_cast<float>(colours.Get(i, 2)),
                    colours.ComponentCount() == 4 ? static_cast<float>(colours.Get(i, 3)) : 1.0f);
            anyColour = true;
        }
        else
            mesh.Colors.resize(mesh.Vertices.size(), Color::White());

        // Corners are collected and their count checked before any reach the mesh. Without an
        // index accessor the vertices serve in file order, so six vertices make two triangles.
        std::vector<std::size_t> corners;
        if (primitive.indices >= 0)
        {
            AccessorReader indices(path, model, primitive.indices, where + " indices");
            // Normalized indices are refused as well, since Get would scale them into fractions.
            int type = indices.ComponentType();
            if (indices.ComponentCount() != 1 ||
                (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                 type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                 type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) ||
                indices.Normalized())
                fail(path, where + " indices are not unsigned integer scalars");
            for (std::size_t i = 0; i < indices.Count(); i++)
            {
                // Converted only once known to be a whole number below the vertex count.
                double index = indices.Get(i, 0);
                if (!(index >= 0 && index < static_cast<double>(vertexCount)) || index != std::floor(index))
                    fail(path, where + " refers to vertex " + fmt::format("{}", index) + " of " +
                                   std::to_string(vertexCount));
                corners.push_back(static_cast<std::size_t>(index));
            }
        }
        else
            for (std::size_t i = 0; i < vertexCount; i++)
                corners.push_back(i);
        if (corners.size() % 3 != 0)
            fail(path, where + " has " + std::to_string(corners.size()) + " corners, not a multiple of 3");
        for (std::size_t corner : corners)
        {
            if (corner >= vertexCount)
                fail(path, where + " refers to vertex " + std::to_string(corner) + " of " +
                               std::to_string(vertexCount));
            // The cast fits because first + corner stays below first + vertexCount, which was held
            // to INT_MAX before the vertices were added.
            mesh.Triangles.push_back(static_cast<int>(first + corner));
        }
    }

    // The scene's node trees, depth first with an explicit stack: a chain of nodes as long as the
    // file is never a chain of calls. A node reached twice is its own ancestor or has two parents,
    // which glTF forbids.
    void addNodes(const std::vector<int>& roots)
    {
        // Marks nodes over the whole walk, not just the current branch. Each node is therefore
        // expanded at most once, which also guarantees that the loop ends on a cyclic file.
        std::vector<bool> reached(model.nodes.size(), false);
        std::vector<std::pair<int, Matrix4>> stack;
        // Pushed in reverse so that popping follows file order: roots 0 and 3 go on as 3, 0, and
        // node 0 is finished with all its descendants before node 3 starts. Children are pushed
        // the same way below, which keeps the vertex order predictable.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            stack.emplace_back(*it, IDENTITY);
        while (!stack.empty())
        {
            // The binding copies the entry; a reference would dangle after pop_back and the later
            // pushes.
            auto [nodeIndex, parentTransform] = stack.back();
            stack.pop_back();
            if (nodeIndex < 0 || static_cast<std::size_t>(nodeIndex) >= model.nodes.size())
                fail(path, "node " + std::to_string(nodeIndex) + " does not exist");
            if (reached[static_cast<std::size_t>(nodeIndex)])
                fail(path, "node " + std::to_string(nodeIndex) +
                               " is reached twice (it is its own ancestor or has two parents)");
            reached[static_cast<std::size_t>(nodeIndex)] = true;
            const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(nodeIndex)];
            // With the parent on the left, a point goes through the node's own transform first and
            // then through its ancestors' in turn.
            Matrix4 transform = multiply(parentTransform, localMatrix(node));
            if (node.mesh >= 0)
                addMesh(node.mesh, transform);
            for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
                stack.emplace_back(*it, transform);
        }
    }
};

// The opacity is part of the name, printed with the shortest digits that still identify the float,
// so 0.5 gives "see-through-0.5" and different opacities below 1 get different names. SaveObj uses
// it for both the definition and the reference, which must match exactly.
std::string materialName(float opacity)
{
    return opacity >= 1.0f ? std::string("opaque") : fmt::format("see-through-{}", opacity);
}

// Replaces AssetError with the runtime_error that the loaders promise, keeping the path but not
// the reader's own message.
std::string readBytes(const std::string& path)
{
    try
    {
        return AssetReader::ReadBytes(path, path);
    }
    catch (const AssetError&)
    {
        fail(path, "cannot be read");
    }
}

// The caller must make sure that four bytes exist at offset. They are copied because the offset
// may be unaligned, and taken in the host's byte order, which agrees with GLB's little-endian
// fields on a little-endian host.
uint32_t u32At(std::string_view bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Checks the binary container (header, JSON chunk, optional binary chunk) against the real size
// and returns the JSON chunk.
std::string_view checkGlbContainer(std::string_view bytes, const std::string& path)
{
    constexpr uint32_t MAGIC = 0x46546C67, JSON_CHUNK = 0x4E4F534A, BIN_CHUNK = 0x004E4942;
    // Twenty bytes cover the 12-byte file header and the 8-byte header of the first chunk, so the
    // fixed offsets up to 16 read below are in range once this passes.
    if (bytes.size() < 20 || u32At(bytes, 0) != MAGIC)
        fail(path, "not a binary glTF file (no \"glTF\" header)");
    if (u32At(bytes, 4) != 2)
        fail(path, "binary glTF version " + std::to_string(u32At(bytes, 4)) + " (only version 2 is read)");
    uint64_t length = u32At(bytes, 8);
    if (length > bytes.size() || length < 20)
        fail(path, "the header gives a length of " + std::to_string(length) + " bytes, but the file holds " +
                       std::to_string(bytes.size()));
    // Lengths are widened to 64 bits so that adding offsets to a value near 2^32 cannot wrap and
    // slip past a comparison. For a length of 1000 and 600 bytes of JSON, the next chunk header
    // starts at 620, its data at 628, and the binary chunk may claim at most 372 bytes.
    uint64_t jsonLength = u32At(bytes, 12);
    if (u32At(bytes, 16) != JSON_CHUNK)
        fail(path, "the first chunk is not the JSON chunk");
    if (20 + jsonLength > length)
        fail(path, "the JSON chunk claims " + std::to_string(jsonLength) + " bytes, but only " +
                       std::to_string(length - 20) + " follow");
    uint64_t next = 20 + jsonLength;
    if (next < length)
    {
        if (next + 8 > length)
            fail(path, "a chunk header is cut off at byte " + std::to_string(next));
        uint64_t binLength = u32At(bytes, next);
        if (u32At(bytes, next + 4) != BIN_CHUNK)
            fail(path, "the second chunk is not the binary chunk");
        if (next + 8 + binLength > length)
            fail(path, "the binary chunk claims " + std::to_string(binLength) + " bytes, but only " +
                           std::to_string(length - next - 8) + " follow");
    }
    // The result is a view into the caller's bytes, not a copy, so it is valid only as long as
    // they are.
    return bytes.substr(20, jsonLength);
}

// Buffer files named by a glTF file: only regular files are read, so a name such as /dev/zero or
// a pipe cannot make the reader wait or fill memory without end.
bool readBufferFile(std::vector<unsigned char>* out, std::string* error, const std::string& file, void*)
{
    if (!AssetReader::Exists(file))
    {
        if (error)
            *error += "buffer file " + file + " is not a regular file\n";
        return false;
    }
    // The glTF library expects a false return and an error text from this callback, so a read
    // failure is turned into that form instead of being thrown through the library.
    try
    {
        std::string bytes = AssetReader::ReadBytes(file, file);
        out->assign(bytes.begin(), bytes.end());
        return true;
    }
    catch (const AssetError& fault)
    {
        if (error)
            *error += std::string(fault.what()) + "\n";
        return false;
    }
}

// Embedded textures are irrelevant to the mesh, so images are left undecoded.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*)
{
    // Reporting success keeps the library from rejecting a file because of its textures.
    return true;
}
} // namespace

TriangleMesh MeshFile::Load(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    if (extension == ".obj")
        return LoadObj(path);
    if (extension == ".gltf" || extension == ".glb")
        return LoadGltf(path);
    fail(path, "unknown mesh format '" + extension + "' (expected .obj, .gltf or .glb)");
}

TriangleMesh MeshFile::LoadObj(const std::string& path)
{
    if (!AssetReader::Exists(path))
        fail(path, "file not found");
    const std::string text = readBytes(path);
    // See-through materials come from the libraries beside the file; a missing one is no fault,
    // and a name with folders in it is not followed out of the mesh's folder.
    ObjParser::Opacities opacities;
    for (const std::string& library : ObjParser::MaterialLibraries(text))
    {
        // Compares the name with its own last component: "glass.mtl" is equal and goes on, while
        // "lib/glass.mtl" differs from "glass.mtl" and is passed over.
        if (std::filesystem::path(library).filename() != std::filesystem::path(library))
            continue;
        const std::filesystem::path libraryPath = std::filesystem::path(path).parent_path() / library;
        if (AssetReader::Exists(libraryPath))
            opacities.merge(ObjParser::ParseOpacities(readBytes(libraryPath.string()), libraryPath.string()));
    }
    return ObjParser::Parse(text, path, opacities);
}

TriangleMesh MeshFile::LoadGltf(const std::string& path)
{
    if (!AssetReader::Exists(path))
        fail(path, "file not found");
    // Only the extension decides between the two forms; a file with any extension other than .glb
    // is parsed as JSON text. Buffer names are resolved against the file's own folder.
    return ParseGltf(readBytes(path), lowerExtension(path) == ".glb", path,
                     std::filesystem::path(path).parent_path().string());
}

TriangleMesh MeshFile::ParseGltf(std::string_view bytes, bool binary, const std::string& path,
                                 const std::string& baseDirectory)
{
    // The library takes lengths as unsigned int, so this bound also keeps the casts below from
    // cutting the size short.
    if (bytes.size() > UINT32_MAX)
        fail(path, "larger than 4 GB, the most a glTF file can describe");
    // The glTF library trusts the binary container's lengths and converts nested JSON values
    // recursively, so both are checked here before it sees the bytes.
    std::string_view json = binary ? checkGlbContainer(bytes, path) : bytes;
    try
    {
        CheckJsonNesting(json, "Mesh file " + path);
    }
    catch (const JsonError& error)
    {
        // The label passed to the check already has the form that fail would prepend, so the
        // message is rethrown as it is and the path is not named twice.
        throw std::runtime_error(error.what());
    }
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(skipImage, nullptr);
    // Only the reading callback is replaced; the others remain the library's own. It has to be set
    // before loading, because buffer files are opened during the parse.
    loader.SetFsCallbacks(
        {tinygltf::FileExists, tinygltf::ExpandFilePath, readBufferFile, tinygltf::WriteWholeFile, nullptr});
    tinygltf::Model model;
    std::string error, warning;
    bool ok = false;
    try
    {
        ok = binary ? loader.LoadBinaryFromMemory(&model, &error, &warning,
                                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                                  static_cast<unsigned int>(bytes.size()), baseDirectory)
                    : loader.LoadASCIIFromString(&model, &error, &warning, bytes.data(),
                                                 static_cast<unsigned int>(bytes.size()), baseDirectory);
    }
    catch (const std::exception& thrown)
    {
        // The glTF library throws std::out_of_range from its own at() calls for some files (a GLB
        // whose buffer 0 is empty); whatever it throws is a fault of the file.
        fail(path, std::string("cannot be parsed: ") + thrown.what());
    }
    if (!ok)
        fail(path, error.empty() ? std::string("cannot be parsed") : error);
    if (!warning.empty())
        Log::Warning("Mesh file " + path + ": " + warning);

    GltfBuilder builder{path, model, {}, false};
    if (!model.scenes.empty())
    {
        // A negative default scene means that the file names none, and the first scene is used.
        int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
        if (static_cast<std::size_t>(sceneIndex) >= model.scenes.size())
            fail(path, "the default scene " + std::to_string(sceneIndex) + " does not exist");
        builder.addNodes(model.scenes[static_cast<std::size_t>(sceneIndex)].nodes);
    }
    else
        // A file without scenes is a plain mesh library: every mesh, untransformed.
        for (std::size_t m = 0; m < model.meshes.size(); m++)
            builder.addMesh(static_cast<int>(m), IDENTITY);
    // If no primitive had colours, the list holds nothing but white filler. Clearing it restores
    // the TriangleMesh convention that an empty list means no colours.
    if (!builder.anyColour)
        builder.mesh.Colors.clear();
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // mesh would be copied.
    return std::move(builder.mesh);
}

void MeshFile::SaveObj(const TriangleMesh& mesh, const std::string& path)
{
    // The three consistency checks run before any text is formed, and the loops below rely on them
    // to index Vertices, Colors and Triangles directly.
    const std::size_t vertexCount = mesh.Vertices.size();
    if (!mesh.Colors.empty() && mesh.Colors.size() != vertexCount)
        throw std::invalid_argument("MeshFile::SaveObj: " + std::to_string(mesh.Colors.size()) +
                                    " colours for " + std::to_string(vertexCount) + " vertices (" + path +
                                    ")");
    if (mesh.Triangles.size() % 3 != 0)
        throw std::invalid_argument("MeshFile::SaveObj: the triangle list's length " +
                                    std::to_string(mesh.Triangles.size()) + " is not a multiple of 3 (" +
                                    path + ")");
    for (int index : mesh.Triangles)
        if (index < 0 || static_cast<std::size_t>(index) >= vertexCount)
            throw std::invalid_argument("MeshFile::SaveObj: triangle index " + std::to_string(index) +
                                        " outside the " + std::to_string(vertexCount) + " vertices (" + path +
                                        ")");

    // The whole text is formed first so that a failure leaves no half-written mesh behind.
    std::string text = fmt::format("# {} vertices, {} triangles\n", vertexCount, mesh.Triangles.size() / 3);
    for (std::size_t i = 0; i < vertexCount; i++)
    {
        const Vec3& v = mesh.Vertices[i];
        // fmt's default float format prints the shortest digits that read back as the same float,
        // so positions keep their exact values. Alpha has no place on a vertex line and travels
        // through the materials instead.
        if (mesh.Colors.empty())
            text += fmt::format("v {} {} {}\n", v.x, v.y, v.z);
        else
        {
            const Color& c = mesh.Colors[i];
            text += fmt::format("v {} {} {} {} {} {}\n", v.x, v.y, v.z, c.r, c.g, c.b);
        }
    }
    // See-through triangles name a material of their opacity; the rest the opaque one.
    std::string library;
    std::vector<float> opacities;
    // Opacity 1 counts as in force from the start, so a fully opaque mesh gets neither usemtl
    // lines nor a library. Triangles with opacities 1, 0.5, 0.5, 1 yield a face, "usemtl
    // see-through-0.5", two faces, "usemtl opaque" and the last face.
    float current = 1.0f;
    for (std::size_t t = 0; t < mesh.Triangles.size(); t += 3)
    {
        float opacity =
            mesh.Colors.empty()
                ? 1.0f
                : std::clamp(mesh.Colors[static_cast<std::size_t>(mesh.Triangles[t])].a, 0.0f, 1.0f);
        if (opacity != current)
        {
            // Each opacity is defined once in the library, however often the triangles switch back
            // to it.
            if (std::find(opacities.begin(), opacities.end(), opacity) == opacities.end())
            {
                opacities.push_back(opacity);
                library += fmt::format("newmtl {}\nKd 1 1 1\nd {}\n", materialName(opacity), opacity);
            }
            text += fmt::format("usemtl {}\n", materialName(opacity));
            current = opacity;
        }
        // OBJ counts vertices from 1, so the triangle 0, 1, 2 is written as "f 1 2 3".
        text += fmt::format("f {} {} {}\n", mesh.Triangles[t] + 1, mesh.Triangles[t + 1] + 1,
                            mesh.Triangles[t + 2] + 1);
    }
    const std::filesystem::path libraryPath = std::filesystem::path(path).replace_extension(".mtl");
    if (!library.empty())
    {
        // The opaque material is defined above only if the triangles return to it after a
        // see-through one. Otherwise it is added here, so every library that is written contains
        // it exactly once.
        if (std::find(opacities.begin(), opacities.end(), 1.0f) == opacities.end())
            library = fmt::format("newmtl {}\nKd 1 1 1\nd 1\n", materialName(1.0f)) + library;
        // Only the file name is written, without folders, which is also the one form of library
        // name that LoadObj follows.
        text = fmt::format("mtllib {}\n", libraryPath.filename().string()) + text;
        // The library goes first: if writing it throws, the mesh file is left untouched, and a new
        // mesh file never appears before the library it names.
        WriteFileAtomically(libraryPath, library);
    }
    WriteFileAtomically(path, text);
}
