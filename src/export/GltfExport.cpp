/*
 * Collects meshes and their placements, then serialises them into one GLB file. AddMesh and
 * AddInstance check their input and fill two lists; Write turns these into a JSON description plus
 * one binary buffer and hands the finished bytes to an atomic file write. Instances refer to
 * meshes by index, so a mesh must be added before it is placed. WriteRegion drives the whole
 * sequence for a box of map slots, sharing one mesh among the slots of a prototype.
 */
#include "export/GltfExport.h"

#include "catalogue/Module.h"
#include "catalogue/ModulePrototype.h"
#include "engine/core/AtomicFile.h"
#include "engine/mesh/MeshFile.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/scene/SceneObject.h"
#include "solver/AbstractMap.h"
#include "solver/Slot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace
{
constexpr uint32_t GLB_MAGIC = 0x46546C67; // "glTF"
constexpr uint32_t CHUNK_JSON = 0x4E4F534A;
constexpr uint32_t CHUNK_BIN = 0x004E4942;
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_INT = 5125;
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;

void append(std::vector<uint8_t>& bytes, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

// The bytes go out in the host's order; GLB fields are little-endian, so this relies on a
// little-endian host.
void appendU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    append(bytes, &value, sizeof value);
}
} // namespace

int GltfExport::AddMesh(const TriangleMesh& mesh, const std::string& name)
{
    if (mesh.Triangles.size() < 3)
        throw std::invalid_argument("GltfExport: mesh \"" + name + "\" has no triangle");
    if (!mesh.Colors.empty() && mesh.Colors.size() != mesh.Vertices.size())
        throw std::invalid_argument("GltfExport: mesh \"" + name + "\" has " +
                                    std::to_string(mesh.Colors.size()) + " colours for " +
                                    std::to_string(mesh.Vertices.size()) + " vertices");
    // All checks run before the mesh is stored, so a refused mesh leaves the exporter unchanged.
    // Indices of a trailing incomplete triangle are checked too, although they are dropped below.
    for (int index : mesh.Triangles)
        if (index < 0 || static_cast<size_t>(index) >= mesh.Vertices.size())
            throw std::invalid_argument("GltfExport: mesh \"" + name + "\" refers to vertex " +
                                        std::to_string(index) + " of " +
                                        std::to_string(mesh.Vertices.size()));
    // The exporter keeps its own copy, so trimming leaves the caller's mesh alone: 7 indices
    // become 6 here.
    meshes.push_back({mesh, name});
    // A trailing incomplete triangle would make an invalid index accessor.
    meshes.back().Mesh.Triangles.resize(mesh.Triangles.size() / 3 * 3);
    return static_cast<int>(meshes.size()) - 1;
}

void GltfExport::AddInstance(int mesh, Vec3i position, int rotation, const std::string& name)
{
    // Checking here lets Write use the index as it stands, without looking it up again.
    if (mesh < 0 || mesh >= static_cast<int>(meshes.size()))
        throw std::out_of_range("GltfExport: no mesh " + std::to_string(mesh));
    if (rotation < 0 || rotation > 3)
        throw std::out_of_range("GltfExport: rotation " + std::to_string(rotation) + " is outside 0..3");
    instances.push_back({mesh, position, rotation, name});
}

// Builds everything in memory from the stored lists and touches the disk only in the last step. It
// changes no member, so it can be called again, also after more meshes were added.
void GltfExport::Write(const std::filesystem::path& path) const
{
    // One buffer holds the data of all meshes. Only 4-byte values (floats and 32-bit indices) go
    // in, so each view starts at a multiple of 4, the alignment glTF asks of such accessors.
    std::vector<uint8_t> bin;
    // Materials are listed as the first primitive needs them: glTF frowns on unused ones.
    Json materials = Json::array();
    // Slot 0 is the opaque material and slot 1 the see-through one; -1 means not listed yet. The
    // final index depends on which is needed first.
    int materialIndex[2] = {-1, -1};
    auto materialFor = [&](bool seeThrough)
    {
        int& index = materialIndex[seeThrough ? 1 : 0];
        if (index < 0)
        {
            Json material = {{"name", seeThrough ? "See-through vertex colours" : "Vertex colours"},
                             {"pbrMetallicRoughness",
                              {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}},
                               {"metallicFactor", 0.0},
                               {"roughnessFactor", 1.0}}}};
            // The vertex colours' alpha is the opacity. Panes are closed boxes drawn with their back
            // faces culled, as the game draws them, so they stay single-sided.
            if (seeThrough)
                material["alphaMode"] = "BLEND";
            index = static_cast<int>(materials.size());
            materials.push_back(material);
        }
        return index;
    };
    Json bufferViews = Json::array(), accessors = Json::array(), jsonMeshes = Json::array();
    auto addView = [&](const void* data, size_t size, int target)
    {
        // The offset is the buffer's size before the data goes in, so this entry must be made
        // ahead of the append.
        bufferViews.push_back(
            {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}, {"target", target}});
        append(bin, data, size);
        return static_cast<int>(bufferViews.size()) - 1;
    };
    for (const Entry& entry : meshes)
    {
        const TriangleMesh& mesh = entry.Mesh;
        std::vector<float> positions;
        float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::max()};
        // Starting from the opposite extremes lets the first vertex replace both bounds. There is
        // at least one vertex, because AddMesh accepts only meshes with three valid indices. glTF
        // requires min and max on the position accessor.
        float hi[3] = {-lo[0], -lo[1], -lo[2]};
        for (const Vec3& v : mesh.Vertices)
        {
            const float c[3] = {v.x, v.y, v.z};
            for (int i = 0; i < 3; i++)
            {
                positions.push_back(c[i]);
                lo[i] = std::min(lo[i], c[i]);
                hi[i] = std::max(hi[i], c[i]);
            }
        }
        // Both primitives of a mesh use these same attributes, so vertices are stored once even
        // when the mesh mixes opaque and see-through triangles.
        Json attributes;
        int view = addView(positions.data(), positions.size() * sizeof(float), ARRAY_BUFFER);
        accessors.push_back({{"bufferView", view},
                             {"componentType", FLOAT},
                             {"count", mesh.Vertices.size()},
                             {"type", "VEC3"},
                             {"min", {lo[0], lo[1], lo[2]}},
                             {"max", {hi[0], hi[1], hi[2]}}});
        // An accessor's index is its place in the array, so it is read right after the push.
        attributes["POSITION"] = accessors.size() - 1;
        if (!mesh.Colors.empty())
        {
            // Float colours in glTF lie between 0 and 1, hence the clamp. A mesh without colours
            // gets no COLOR_0 attribute and shows the plain white base colour.
            std::vector<float> colors;
            for (const Color& c : mesh.Colors)
                for (float channel : {c.r, c.g, c.b, c.a})
                    colors.push_back(std::clamp(channel, 0.0f, 1.0f));
            view = addView(colors.data(), colors.size() * sizeof(float), ARRAY_BUFFER);
            accessors.push_back({{"bufferView", view},
                                 {"componentType", FLOAT},
                                 {"count", mesh.Vertices.size()},
                                 {"type", "VEC4"}});
            attributes["COLOR_0"] = accessors.size() - 1;
        }
        // See-through triangles (a corner's alpha below 1, as the renderer tells glass) go into a
        // primitive of their own with the blended material; viewers draw the rest opaque.
        std::vector<uint32_t> parts[2];
        // t is the position of a triangle's first corner in the index list, not the triangle's
        // number: the second triangle has t = 3. IsSeeThrough is given that same position.
        for (size_t t = 0; t + 2 < mesh.Triangles.size(); t += 3)
        {
            const bool seeThrough = mesh.IsSeeThrough(t);
            for (size_t k = 0; k < 3; k++)
                parts[seeThrough ? 1 : 0].push_back(static_cast<uint32_t>(mesh.Triangles[t + k]));
        }
        Json primitives = Json::array();
        for (int part = 0; part < 2; part++)
        {
            const std::vector<uint32_t>& indices = parts[part];
            // Skipping an empty part avoids an accessor with count 0, which glTF forbids, and a
            // material that nothing uses. At least one part is filled, since each stored mesh has
            // a triangle.
            if (indices.empty())
                continue;
            view = addView(indices.data(), indices.size() * sizeof(uint32_t), ELEMENT_ARRAY_BUFFER);
            accessors.push_back({{"bufferView", view},
                                 {"componentType", UNSIGNED_INT},
                                 {"count", indices.size()},
                                 {"type", "SCALAR"}});
            // materialFor may append to the material list here, so a material exists only once a
            // primitive refers to it.
            primitives.push_back({{"attributes", attributes},
                                  {"indices", accessors.size() - 1},
                                  {"material", materialFor(part == 1)}});
        }
        jsonMeshes.push_back({{"name", entry.Name}, {"primitives", primitives}});
    }

    Json nodes = Json::array(), roots = Json::array();
    for (const Instance& instance : instances)
    {
        // Slots are 2 units apart and the node sits 1 unit above the slot's base: slot (3, 1, 2)
        // goes to (6, 3, 4).
        Json node = {{"name", instance.Name},
                     {"mesh", instance.Mesh},
                     {"translation",
                      {2.0f * static_cast<float>(instance.Position.x),
                       2.0f * static_cast<float>(instance.Position.y) + 1.0f,
                       2.0f * static_cast<float>(instance.Position.z)}}};
        // A node without a rotation is unturned by glTF's default, so the entry is left out.
        if (instance.Rotation != 0)
        {
            // A turn about +y by a positive angle carries +z onto +x.
            const double half = instance.Rotation * std::numbers::pi / 4.0;
            // A quaternion in x, y, z, w order takes half the angle, so a quarter turn counts as
            // pi/4: rotation 1 gives (0, 0.707, 0, 0.707) and rotation 2 gives (0, 1, 0, 0).
            node["rotation"] = {0.0f, static_cast<float>(std::sin(half)), 0.0f,
                                static_cast<float>(std::cos(half))};
        }
        // The size before the push is the index the node is about to get. Every node is a root;
        // there is no hierarchy.
        roots.push_back(nodes.size());
        nodes.push_back(node);
    }

    Json document = {
        {"asset", {{"version", "2.0"}, {"generator", "Endless City GltfExport"}}},
        {"scene", 0},
        {"scenes", Json::array({{{"name", "City"}, {"nodes", roots}}})},
        {"nodes", nodes},
        {"materials", materials},
        {"meshes", jsonMeshes},
        {"accessors", accessors},
        {"bufferViews", bufferViews},
        {"buffers", Json::array({{{"byteLength", bin.size()}}})},
    };
    // With no meshes there are no instances either, since AddInstance refuses an unknown index, so
    // all of these arrays are empty together.
    if (meshes.empty())
    {
        // glTF refuses empty arrays: a file without blocks has a scene and nothing else.
        for (const char* key : {"nodes", "materials", "meshes", "accessors", "bufferViews", "buffers"})
            document.erase(key);
        document["scenes"] = Json::array({{{"name", "City"}}});
    }
    std::string json = document.dump();
    // GLB chunks must be a multiple of 4 bytes long, and JSON is padded with spaces so that it
    // still parses: 101 bytes become 104. This must precede the size calculation, which expects
    // padded lengths.
    json.resize((json.size() + 3) / 4 * 4, ' ');
    // The buffer holds only 4-byte values, so its length still equals the byteLength already
    // written into the JSON.
    bin.resize((bin.size() + 3) / 4 * 4, 0);

    const uint64_t total = GlbSize(json.size(), meshes.empty() ? std::nullopt : std::optional(bin.size()));
    // The header stores lengths in 32 bits, so this check has to come before the casts below.
    // Throwing here also leaves an existing output file untouched.
    if (total > UINT32_MAX)
        throw std::runtime_error(path.string() + ": not written: the export would take " +
                                 std::to_string(total) +
                                 " bytes, but a binary glTF file holds at most 4 GB (4294967295 bytes)");
    std::vector<uint8_t> file;
    appendU32(file, GLB_MAGIC);
    appendU32(file, 2);
    // The total counts the whole file, including the 12-byte header it stands in.
    appendU32(file, static_cast<uint32_t>(total));
    appendU32(file, static_cast<uint32_t>(json.size()));
    appendU32(file, CHUNK_JSON);
    append(file, json.data(), json.size());
    // The binary chunk is left out entirely when there is no mesh, matching the empty optional
    // passed to GlbSize.
    if (!meshes.empty())
    {
        appendU32(file, static_cast<uint32_t>(bin.size()));
        appendU32(file, CHUNK_BIN);
        append(file, bin.data(), bin.size());
    }

    WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

// Works in 64 bits so that a size beyond the 4 GB limit is reported rather than wrapped. For
// example, 104 bytes of JSON and 36 of binary data give 12 + 8 + 104 + 8 + 36 = 168.
uint64_t GltfExport::GlbSize(uint64_t jsonBytes, std::optional<uint64_t> binBytes)
{
    // The header, the JSON chunk's header and its text, then the binary chunk's header and data.
    return 12 + 8 + jsonBytes + (binBytes ? 8 + *binBytes : 0);
}

GltfExport::Stats GltfExport::WriteRegion(const std::filesystem::path& path, AbstractMap& map, Vec3i lo,
                                          Vec3i hi, const std::filesystem::path& assetsRoot)
{
    GltfExport exporter;
    // One glTF mesh per prototype; -1 for a prototype that builds nothing.
    std::map<const ModulePrototype*, int> meshOf;
    Stats stats;
    // Both corners are included, so lo equal to hi exports a single slot. If lo exceeds hi on an
    // axis, no slot is visited and the file holds an empty scene.
    for (int x = lo.x; x <= hi.x; x++)
        for (int y = lo.y; y <= hi.y; y++)
            for (int z = lo.z; z <= hi.z; z++)
            {
                Slot* slot = map.GetSlot({x, y, z});
                if (!slot || !slot->Collapsed())
                    continue;
                const Module& module = *slot->Module;
                // The key is the prototype, so modules that differ only in rotation share one mesh
                // and the turn goes into the instance. The first slot met supplies the mesh's
                // name.
                auto found = meshOf.find(module.Prototype);
                if (found == meshOf.end())
                {
                    int index = -1;
                    std::shared_ptr<TriangleMesh> mesh = module.Prototype->GetMesh(false);
                    const MeshHolder* holder = module.Template->GetComponent<MeshHolder>();
                    // The file is read only when the prototype supplies no mesh. A failed load
                    // throws out of the export before anything is written.
                    if (!mesh && holder && !holder->Source.empty())
                        mesh = std::make_shared<TriangleMesh>(
                            MeshFile::Load((assetsRoot / holder->Source).string()));
                    if (module.Prototype->Spawn && mesh && !mesh->Empty())
                    {
                        index = exporter.AddMesh(*mesh, module.Template->Name);
                        stats.Meshes++;
                    }
                    // The -1 is stored as well, so a prototype without a usable mesh is examined
                    // once and its later slots are skipped cheaply.
                    found = meshOf.emplace(module.Prototype, index).first;
                }
                if (found->second < 0)
                    continue;
                exporter.AddInstance(found->second, slot->Position, module.Rotation,
                                     module.Name + " " + slot->Position.ToString());
                stats.Instances++;
                // Triangles are counted per placement, not per stored mesh: a mesh of 12 triangles
                // placed 5 times adds 60. The stored copy is used because AddMesh may have trimmed
                // it.
                stats.Triangles +=
                    static_cast<int64_t>(exporter.meshes[found->second].Mesh.Triangles.size() / 3);
            }
    exporter.Write(path);
    return stats;
}
