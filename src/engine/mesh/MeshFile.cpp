#include "engine/mesh/MeshFile.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <stdexcept>
#include <tiny_gltf.h>
#include <tiny_obj_loader.h>
#include <vector>

namespace
{
[[noreturn]] void fail(const std::string& path, const std::string& fault)
{
    throw std::runtime_error("Mesh file " + path + ": " + fault);
}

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
    AccessorReader(const std::string& path, const tinygltf::Model& model, int accessorIndex,
                   const std::string& what)
        : path(path), what(what)
    {
        if (accessorIndex < 0 || static_cast<std::size_t>(accessorIndex) >= model.accessors.size())
            fail(path, what + " names accessor " + std::to_string(accessorIndex) + ", which does not exist");
        const tinygltf::Accessor& accessor = model.accessors[accessorIndex];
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
        stride = view.byteStride != 0 ? view.byteStride : elementSize;
        if (stride < elementSize)
            fail(path, this->what + " has a byte stride smaller than its elements");
        std::size_t start = view.byteOffset + accessor.byteOffset;
        std::size_t span = count == 0 ? 0 : stride * (count - 1) + elementSize;
        if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
            fail(path, this->what + ": its buffer view runs past the end of its buffer");
        if (accessor.byteOffset > view.byteLength || span > view.byteLength - accessor.byteOffset)
            fail(path, this->what + " runs past the end of its buffer view");
        bytes = data.data() + start;
    }

    std::size_t Count() const { return count; }
    int ComponentCount() const { return componentCount; }
    int ComponentType() const { return componentType; }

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
        std::memcpy(&value, p + component * sizeof(T), sizeof(T));
        return static_cast<double>(value);
    }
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

struct GltfBuilder
{
    const std::string& path;
    const tinygltf::Model& model;
    TriangleMesh mesh;
    bool anyColour = false;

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
        if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1)
            fail(path, where + " has drawing mode " + std::to_string(primitive.mode) +
                           "; only triangle lists are read");
        auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end())
            fail(path, where + " has no POSITION attribute");
        AccessorReader positions(path, model, position->second, where + " POSITION");
        if (positions.ComponentCount() != 3 || positions.ComponentType() != TINYGLTF_COMPONENT_TYPE_FLOAT)
            fail(path, where + " POSITION is not a list of float triples");

        const std::size_t first = mesh.Vertices.size();
        const std::size_t vertexCount = positions.Count();
        for (std::size_t i = 0; i < vertexCount; i++)
        {
            Vec3 p{static_cast<float>(positions.Get(i, 0)), static_cast<float>(positions.Get(i, 1)),
                   static_cast<float>(positions.Get(i, 2))};
            mesh.Vertices.push_back(transformPoint(transform, p));
        }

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

        std::vector<std::size_t> corners;
        if (primitive.indices >= 0)
        {
            AccessorReader indices(path, model, primitive.indices, where + " indices");
            if (indices.ComponentCount() != 1)
                fail(path, where + " indices are not scalars");
            for (std::size_t i = 0; i < indices.Count(); i++)
                corners.push_back(static_cast<std::size_t>(indices.Get(i, 0)));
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
            mesh.Triangles.push_back(static_cast<int>(first + corner));
        }
    }

    void addNode(int nodeIndex, const Matrix4& parentTransform, std::vector<int>& path_)
    {
        if (nodeIndex < 0 || static_cast<std::size_t>(nodeIndex) >= model.nodes.size())
            fail(path, "node " + std::to_string(nodeIndex) + " does not exist");
        if (std::find(path_.begin(), path_.end(), nodeIndex) != path_.end())
            fail(path, "node " + std::to_string(nodeIndex) + " is its own ancestor");
        const tinygltf::Node& node = model.nodes[nodeIndex];
        Matrix4 transform = multiply(parentTransform, localMatrix(node));
        if (node.mesh >= 0)
            addMesh(node.mesh, transform);
        path_.push_back(nodeIndex);
        for (int child : node.children)
            addNode(child, transform, path_);
        path_.pop_back();
    }
};

std::string materialName(float opacity)
{
    return opacity >= 1.0f ? std::string("opaque") : fmt::format("see-through-{}", opacity);
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        fail(path, "cannot be opened for writing");
    file << text;
    file.close();
    if (!file)
        fail(path, "could not be written completely");
}

// Embedded textures are irrelevant to the mesh, so images are left undecoded.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
               void*)
{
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
    if (!std::filesystem::is_regular_file(path))
        fail(path, "file not found");
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    // Without the fallback, colours are kept only when every vertex carries one.
    config.vertex_color = false;
    config.mtl_search_path = std::filesystem::path(path).parent_path().string();
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config))
        fail(path, reader.Error().empty() ? std::string("cannot be parsed") : reader.Error());
    if (!reader.Warning().empty())
        Log::Warning("Mesh file " + path + ": " + reader.Warning());

    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    TriangleMesh mesh;
    const std::size_t vertexCount = attrib.vertices.size() / 3;
    for (std::size_t i = 0; i < vertexCount; i++)
        mesh.Vertices.emplace_back(attrib.vertices[3 * i], attrib.vertices[3 * i + 1],
                                   attrib.vertices[3 * i + 2]);
    if (attrib.colors.size() == 3 * vertexCount && vertexCount > 0)
        for (std::size_t i = 0; i < vertexCount; i++)
            mesh.Colors.emplace_back(attrib.colors[3 * i], attrib.colors[3 * i + 1],
                                     attrib.colors[3 * i + 2]);

    const std::vector<tinyobj::material_t>& materials = reader.GetMaterials();
    for (const tinyobj::shape_t& shape : reader.GetShapes())
    {
        std::size_t offset = 0;
        for (std::size_t face = 0; face < shape.mesh.num_face_vertices.size(); face++)
        {
            std::size_t corners = shape.mesh.num_face_vertices[face];
            if (corners != 3)
                fail(path, "shape '" + shape.name + "' face " + std::to_string(face + 1) + " has " +
                               std::to_string(corners) + " corners after triangulation");
            for (std::size_t c = 0; c < 3; c++)
            {
                int vertex = shape.mesh.indices[offset + c].vertex_index;
                if (vertex < 0 || static_cast<std::size_t>(vertex) >= vertexCount)
                    fail(path, "shape '" + shape.name + "' face " + std::to_string(face + 1) +
                                   " refers to a vertex that does not exist (" + std::to_string(vertexCount) +
                                   " vertices)");
                mesh.Triangles.push_back(vertex);
            }
            // A see-through material's opacity becomes the alpha of its corners.
            int material = face < shape.mesh.material_ids.size() ? shape.mesh.material_ids[face] : -1;
            if (material >= 0 && static_cast<std::size_t>(material) < materials.size() &&
                materials[static_cast<std::size_t>(material)].dissolve < 1.0f)
            {
                if (mesh.Colors.empty())
                    mesh.Colors.resize(vertexCount, Color::White());
                for (std::size_t c = 0; c < 3; c++)
                    mesh.Colors[static_cast<std::size_t>(shape.mesh.indices[offset + c].vertex_index)].a =
                        materials[static_cast<std::size_t>(material)].dissolve;
            }
            offset += corners;
        }
    }
    return mesh;
}

TriangleMesh MeshFile::LoadGltf(const std::string& path)
{
    if (!std::filesystem::is_regular_file(path))
        fail(path, "file not found");
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(skipImage, nullptr);
    tinygltf::Model model;
    std::string error, warning;
    bool ok = lowerExtension(path) == ".glb" ? loader.LoadBinaryFromFile(&model, &error, &warning, path)
                                             : loader.LoadASCIIFromFile(&model, &error, &warning, path);
    if (!ok)
        fail(path, error.empty() ? std::string("cannot be parsed") : error);
    if (!warning.empty())
        Log::Warning("Mesh file " + path + ": " + warning);

    GltfBuilder builder{path, model, {}, false};
    if (!model.scenes.empty())
    {
        int sceneIndex = model.defaultScene >= 0 ? model.defaultScene : 0;
        if (static_cast<std::size_t>(sceneIndex) >= model.scenes.size())
            fail(path, "the default scene " + std::to_string(sceneIndex) + " does not exist");
        std::vector<int> ancestors;
        for (int node : model.scenes[sceneIndex].nodes)
            builder.addNode(node, IDENTITY, ancestors);
    }
    else
        // A file without scenes is a plain mesh library: every mesh, untransformed.
        for (std::size_t m = 0; m < model.meshes.size(); m++)
            builder.addMesh(static_cast<int>(m), IDENTITY);
    if (!builder.anyColour)
        builder.mesh.Colors.clear();
    return std::move(builder.mesh);
}

void MeshFile::SaveObj(const TriangleMesh& mesh, const std::string& path)
{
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
    float current = 1.0f;
    for (std::size_t t = 0; t < mesh.Triangles.size(); t += 3)
    {
        float opacity =
            mesh.Colors.empty()
                ? 1.0f
                : std::clamp(mesh.Colors[static_cast<std::size_t>(mesh.Triangles[t])].a, 0.0f, 1.0f);
        if (opacity != current)
        {
            if (std::find(opacities.begin(), opacities.end(), opacity) == opacities.end())
            {
                opacities.push_back(opacity);
                library += fmt::format("newmtl {}\nKd 1 1 1\nd {}\n", materialName(opacity), opacity);
            }
            text += fmt::format("usemtl {}\n", materialName(opacity));
            current = opacity;
        }
        text += fmt::format("f {} {} {}\n", mesh.Triangles[t] + 1, mesh.Triangles[t + 1] + 1,
                            mesh.Triangles[t + 2] + 1);
    }
    const std::filesystem::path libraryPath = std::filesystem::path(path).replace_extension(".mtl");
    if (!library.empty())
    {
        if (std::find(opacities.begin(), opacities.end(), 1.0f) == opacities.end())
            library = fmt::format("newmtl {}\nKd 1 1 1\nd 1\n", materialName(1.0f)) + library;
        text = fmt::format("mtllib {}\n", libraryPath.filename().string()) + text;
        writeText(libraryPath.string(), library);
    }
    writeText(path, text);
}
