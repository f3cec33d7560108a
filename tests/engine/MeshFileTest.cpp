/*
 * Writes small mesh files to a temporary directory, loads them and compares the resulting triangle
 * mesh or the error message. Valid models are built by helpers: OBJ text is written directly,
 * while glTF models start as a JSON text and a buffer that are then packed into one binary file.
 * Most refusal tests take such a valid model and break a single value, so the reported fault can
 * come only from that change. Loading errors must name both the file and the fault, which one
 * shared helper checks. Tests reuse file names, so each case writes its file just before loading
 * it.
 */
#include "engine/mesh/MeshFile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Creates the shared directory when needed, but no directory inside the given name, which the test
// of unwritable paths depends on.
std::string tempPath(const std::string& name)
{
    auto dir = std::filesystem::path(::testing::TempDir()) / "ec_meshfile";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

void writeText(const std::string& path, const std::string& text)
{
    // Binary mode keeps line ends and zero bytes as they are, which the glTF fixtures need. The
    // stream is a temporary, so the file is closed before the caller loads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Expects `call` to throw std::runtime_error whose message names the file and contains `fault`.
template <class F> void expectFault(F&& call, const std::string& path, const std::string& fault)
{
    // Only std::runtime_error is caught. std::invalid_argument is not derived from it, so refusals
    // of bad arguments are tested with EXPECT_THROW instead.
    try
    {
        call();
        ADD_FAILURE() << "no error for " << path;
    }
    catch (const std::runtime_error& e)
    {
        const std::string message = e.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(fault), std::string::npos) << message;
    }
}

TriangleMesh colouredQuad()
{
    TriangleMesh mesh;
    // The last vertex uses values with no short exact decimal form, so a writer that prints too
    // few digits can be noticed in the round trip.
    mesh.Vertices = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {0.1f, 1.0f / 3.0f, 1e-7f}};
    mesh.Colors = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.25f, 0.5f, 0.7f}};
    mesh.Triangles = {0, 1, 2, 0, 2, 3};
    return mesh;
}

TEST(MeshFile, ObjRoundTripKeepsPositionsColoursAndTriangles)
{
    for (bool withColours : {true, false})
    {
        TriangleMesh mesh = colouredQuad();
        // A mesh without colours must come back with an empty list and not with default colours
        // filled in.
        if (!withColours)
            mesh.Colors.clear();
        const std::string path = tempPath(withColours ? "coloured.obj" : "plain.obj");
        MeshFile::SaveObj(mesh, path);
        TriangleMesh loaded = MeshFile::Load(path);
        EXPECT_EQ(loaded.Vertices, mesh.Vertices);
        EXPECT_EQ(loaded.Colors, mesh.Colors);
        EXPECT_EQ(loaded.Triangles, mesh.Triangles);
    }
}

TEST(MeshFile, ObjShapesAreTriangulatedAndConcatenated)
{
    // The upper-case extension is deliberate: the format must be recognised in either case. The
    // material library named in the text does not exist, and loading must succeed all the same.
    const std::string path = tempPath("shapes.OBJ");
    writeText(path, "# two objects\n"
                    "mtllib missing.mtl\n"
                    "o Quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"
                    "o Triangle\nv 0 0 1\nv 1 0 1\nv 0 1 1\nf -3 -2 -1\n");
    TriangleMesh mesh = MeshFile::Load(path);
    EXPECT_EQ(mesh.Vertices.size(), 7u);
    EXPECT_TRUE(mesh.Colors.empty());
    // The quad becomes two triangles over its four corners, then the triangle follows.
    ASSERT_EQ(mesh.Triangles.size(), 9u);
    // Only the range is checked, so this test accepts either diagonal of the quad.
    for (int i = 0; i < 6; i++)
        EXPECT_LT(mesh.Triangles[i], 4);
    // Negative indices count back from the newest vertex. With 7 vertices read, -3, -2 and -1 mean
    // 4, 5 and 6 counted from zero.
    EXPECT_EQ(std::vector<int>(mesh.Triangles.begin() + 6, mesh.Triangles.end()),
              (std::vector<int>{4, 5, 6}));
}

TEST(MeshFile, BrokenFilesAreRefusedNamingFileAndFault)
{
    const std::string badIndex = tempPath("bad-index.obj");
    writeText(badIndex, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    expectFault([&] { MeshFile::Load(badIndex); }, badIndex, "vertex that does not exist");

    const std::string missing = tempPath("missing.glb");
    expectFault([&] { MeshFile::Load(missing); }, missing, "not found");

    const std::string unknown = tempPath("mesh.fbx");
    // The file has to exist, otherwise the error would be about a missing file and not about the
    // format.
    writeText(unknown, "");
    expectFault([&] { MeshFile::Load(unknown); }, unknown, "unknown mesh format");

    const std::string garbage = tempPath("garbage.glb");
    writeText(garbage, "this is not a binary glTF file");
    // The path is passed as the fault too, so this case asks only that the message names the file
    // and leaves the wording open.
    expectFault([&] { MeshFile::Load(garbage); }, garbage, garbage);
}

TEST(MeshFile, SaveObjRefusesInconsistentMeshesAndUnwritablePaths)
{
    TriangleMesh badColours = colouredQuad();
    // Three colours for four vertices: colours must be absent or match the vertices one to one.
    badColours.Colors.pop_back();
    EXPECT_THROW(MeshFile::SaveObj(badColours, tempPath("x.obj")), std::invalid_argument);
    TriangleMesh badIndex = colouredQuad();
    // With four vertices the highest valid index is 3, so 4 is the first one out of range.
    badIndex.Triangles[4] = 4;
    EXPECT_THROW(MeshFile::SaveObj(badIndex, tempPath("x.obj")), std::invalid_argument);
    TriangleMesh ragged = colouredQuad();
    // Five indices do not make whole triangles.
    ragged.Triangles.pop_back();
    EXPECT_THROW(MeshFile::SaveObj(ragged, tempPath("x.obj")), std::invalid_argument);
    const std::string unwritable = tempPath("no-such-dir/x.obj");
    expectFault([&] { MeshFile::SaveObj(colouredQuad(), unwritable); }, unwritable, "cannot be opened");
}

// A binary glTF file: a JSON chunk and a binary chunk, each padded to four bytes.
std::string glb(std::string json, std::vector<uint8_t> bin)
{
    // JSON is padded with spaces, which a parser skips, and the buffer with zeros. The lengths
    // written below are taken after padding, so they include it.
    while (json.size() % 4 != 0)
        json += ' ';
    while (bin.size() % 4 != 0)
        bin.push_back(0);
    std::string out;
    // Appends the four bytes in the machine's own order, which matches the little-endian layout of
    // the format on a little-endian machine.
    auto u32 = [&](uint32_t v)
    {
        char bytes[4];
        std::memcpy(bytes, &v, 4);
        out.append(bytes, 4);
    };
    u32(0x46546C67);
    u32(2);
    // The total covers the 12-byte file header and both chunks, each with an 8-byte header of
    // length and type. The JSON text therefore starts at byte 20.
    u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    u32(static_cast<uint32_t>(json.size()));
    u32(0x4E4F534A);
    out += json;
    u32(static_cast<uint32_t>(bin.size()));
    u32(0x004E4942);
    out.append(reinterpret_cast<const char*>(bin.data()), bin.size());
    return out;
}

// One quad: 4 float positions, 4 normalised byte RGBA colours, 6 unsigned short indices; shown
// by node 0 moved up by 2 and by node 2 (child of node 1) scaled by 2.
struct GltfParts
{
    std::string Json;
    std::vector<uint8_t> Bin;
};

// The count goes only into the JSON, while the buffer always holds six indices. A larger count
// therefore describes data that is not there, and lastIndex can point the final corner at a
// missing vertex.
GltfParts quadParts(int indexCount, int lastIndex)
{
    std::vector<uint8_t> bin;
    // Appends raw bytes. The call order fixes the offsets the JSON repeats: positions take 48
    // bytes from 0, colours 16 from 48 and indices 12 from 64, 76 in all. Changing an array means
    // changing those numbers too.
    auto put = [&](const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        bin.insert(bin.end(), bytes, bytes + size);
    };
    const float positions[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    put(positions, sizeof positions);
    const uint8_t colours[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0};
    put(colours, sizeof colours);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, static_cast<uint16_t>(lastIndex)};
    put(indices, sizeof indices);
    const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],
        "nodes":[{"mesh":0,"translation":[0,2,0]},{"children":[2]},{"mesh":0,"scale":[2,2,2]}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0,"COLOR_0":1},"indices":2}]}],
        "buffers":[{"byteLength":76}],
        "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":16},
                       {"buffer":0,"byteOffset":64,"byteLength":12}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
                     {"bufferView":1,"componentType":5121,"normalized":true,"count":4,"type":"VEC4"},
                     {"bufferView":2,"componentType":5123,"count":)" +
                             std::to_string(indexCount) + R"(,"type":"SCALAR"}]})";
    return {json, bin};
}

std::string quadGlb(int indexCount, int lastIndex)
{
    GltfParts parts = quadParts(indexCount, lastIndex);
    return glb(parts.Json, parts.Bin);
}

TEST(MeshFile, GlbAndGltfReadApplyNodeTransformsAndReadColours)
{
    const std::string glbPath = tempPath("quad.glb");
    writeText(glbPath, quadGlb(6, 3));
    // The same model as text with its buffer in a file beside it.
    GltfParts parts = quadParts(6, 3);
    const std::string bufferEntry = R"({"byteLength":76})";
    // Naming the buffer file is the only change to the JSON. The address is relative, so quad.bin
    // has to be written to the same directory as the .gltf file before loading.
    parts.Json.replace(parts.Json.find(bufferEntry), bufferEntry.size(),
                       R"({"byteLength":76,"uri":"quad.bin"})");
    const std::string gltfPath = tempPath("quad.gltf");
    writeText(gltfPath, parts.Json);
    writeText(tempPath("quad.bin"), std::string(parts.Bin.begin(), parts.Bin.end()));

    for (const std::string& path : {glbPath, gltfPath})
    {
        SCOPED_TRACE(path);
        TriangleMesh mesh = MeshFile::Load(path);
        // Two nodes show the same mesh, and each adds its own four transformed vertices.
        ASSERT_EQ(mesh.Vertices.size(), 8u);
        // Node 0 moves corner (1, 1, 0) up by 2 to (1, 3, 0). Vertex 6 is the same corner in the
        // second copy, scaled by 2 to (2, 2, 0).
        EXPECT_EQ(mesh.Vertices[2], (Vec3{1, 3, 0}));
        EXPECT_EQ(mesh.Vertices[6], (Vec3{2, 2, 0}));
        ASSERT_EQ(mesh.Colors.size(), 8u);
        EXPECT_EQ(mesh.Colors[1], (Color{0, 1, 0, 1}));
        // Byte colours are divided by 255, alpha included: the last corner is white with alpha 0.
        EXPECT_EQ(mesh.Colors[7], (Color{1, 1, 1, 0}));
        // The second copy repeats the first six indices with 4 added, the number of vertices
        // already in the mesh.
        EXPECT_EQ(mesh.Triangles, (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    }
}

TEST(MeshFile, GlbWithBadAccessorsIsRefused)
{
    const std::string tooLong = tempPath("too-long.glb");
    // Sixty two-byte indices would need 120 bytes, but their buffer view holds 12.
    writeText(tooLong, quadGlb(60, 3));
    expectFault([&] { MeshFile::Load(tooLong); }, tooLong, "indices");

    const std::string badIndex = tempPath("bad-index.glb");
    writeText(badIndex, quadGlb(6, 9));
    expectFault([&] { MeshFile::Load(badIndex); }, badIndex, "refers to vertex 9");
}
} // namespace

namespace
{
// Replaces the first occurrence of `from` in text; the fixture must contain it.
std::string edited(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // When the text is not found the failure is recorded and the unchanged text returned, so the
    // test carries on without an out-of-range replace.
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(MeshFile, ObjNumbersAndIndicesAreChecked)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::pair<std::string, std::string> cases[] = {
        // An exponent beyond the int range once overflowed inside the parser.
        {"v 3e2147483649 0 0\n" + triangle + "f 2 3 4\n", "line 1: \"3e2147483649\" is not a finite number"},
        {"v 1e39 0 0\n", "line 1: \"1e39\" is not a finite number"},
        {"v nan 0 0\n", "\"nan\" is not a finite number"},
        {"v 0 0\n", "line 1: a vertex has 3 coordinates"},
        {triangle + "f 1 2\n", "line 4: a face needs at least 3 corners"},
        {triangle + "f 1 2 99999999999\n", "line 4: \"99999999999\" is not a vertex index"},
        {triangle + "f 1 2 0\n", "\"0\" is not a vertex index"},
        {triangle + "f -1 -2 -4\n", "line 4: \"-4\" counts back past the first vertex"},
        {triangle + "f 1 2 x/1\n", "\"x/1\" is not a vertex index"},
        {triangle + "f 1 2 4\n",
         "line 4: a face refers to vertex 4, a vertex that does not exist (3 vertices)"},
    };
    for (const auto& [text, fault] : cases)
    {
        const std::string path = tempPath("checked.obj");
        writeText(path, text);
        expectFault([&] { MeshFile::Load(path); }, path, fault);
    }
    // Corner forms with texture and normal indices, comments and a leading plus sign.
    const std::string path = tempPath("forms.obj");
    // Texture and normal indices are skipped, and -1 is the fourth vertex. The four-cornered face
    // is split from its first corner into 0 1 2 and 0 2 3.
    writeText(path, triangle + "v +1 +1 0 # fourth\nvt 0 0\nvn 0 0 1\nf 1/1/1 2//1 3/1 -1\n");
    TriangleMesh mesh = MeshFile::Load(path);
    EXPECT_EQ(mesh.Vertices[3], (Vec3{1, 1, 0}));
    EXPECT_EQ(mesh.Triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
}

TEST(MeshFile, GltfOffsetsCountsAndIndicesAreCheckedWithoutOverflow)
{
    const GltfParts parts = quadParts(6, 3);
    // Must match the accessor text that quadParts writes for six indices character by character,
    // or the edits below find nothing to replace.
    const std::string indexAccessor = R"({"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"})";
    // With 12 bytes per position, 12 * 2^62 is a multiple of 2^64 and wraps to 0. The large offset
    // is 2^64 - 16, so adding the length 16 also gives 0. Either sum would pass a plain comparison
    // with the buffer size. The float index case asks for 12 values, which fit in the 48 bytes of
    // positions, so only their type is at fault. Node 1 is both a scene root and its own child,
    // hence reached twice.
    const std::pair<std::string, std::string> cases[] = {
        // count * stride wraps around to a small number for 2^62 elements.
        {edited(parts.Json, R"("count":4,"type":"VEC3")", R"("count":4611686018427387904,"type":"VEC3")"),
         "POSITION (accessor 0) runs past the end of its buffer view"},
        {edited(parts.Json, R"("byteOffset":48,"byteLength":16)",
                R"("byteOffset":18446744073709551600,"byteLength":16)"),
         "runs past the end of its buffer"},
        // Float indices of -1 or 3e29 would be converted to size_t unchecked.
        {edited(parts.Json, indexAccessor,
                R"({"bufferView":0,"componentType":5126,"count":12,"type":"SCALAR"})"),
         "indices are not unsigned integer scalars"},
        {edited(parts.Json, indexAccessor,
                R"({"bufferView":2,"componentType":5123,"normalized":true,"count":6,"type":"SCALAR"})"),
         "indices are not unsigned integer scalars"},
        {edited(parts.Json, R"("nodes":[{"mesh":0,"translation":[0,2,0]},{"children":[2]})",
                R"("nodes":[{"mesh":0,"translation":[0,2,0]},{"children":[1]})"),
         "node 1 is reached twice"},
        {edited(parts.Json, R"("asset":{"version":"2.0"})",
                R"("asset":{"version":"2.0","extras":)" + std::string(100000, '[') +
                    std::string(100000, ']') + "}"),
         "arrays and objects nested deeper than 64 levels"},
    };
    for (const auto& [json, fault] : cases)
    {
        const std::string path = tempPath("checked.glb");
        // The file is packed again after the edit, so its chunk lengths are right and the fault
        // lies in the JSON alone.
        writeText(path, glb(json, parts.Bin));
        expectFault([&] { MeshFile::Load(path); }, path, fault);
    }
}

TEST(MeshFile, GlbChunkLengthsAreCheckedAgainstTheFile)
{
    const std::string good = quadGlb(6, 3);
    // Patches one 32-bit word in a copy, so the cases do not affect each other. Offset 4 holds the
    // version, 8 the total length and 12 the length of the JSON chunk.
    auto withU32 = [&](size_t offset, uint32_t value)
    {
        std::string bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    // Read back from the file because the length includes the padding that glb adds.
    const uint32_t jsonLength = [&]
    {
        uint32_t v;
        std::memcpy(&v, good.data() + 12, 4);
        return v;
    }();
    // The binary chunk's header follows the 12-byte file header, the 8-byte JSON chunk header and
    // the JSON itself.
    const size_t binHeader = 20 + jsonLength;
    // Two cases cut the file at the same place, four bytes into the binary chunk's header. In the
    // first the header still gives the old length, so that is reported; in the second the length
    // is corrected, so the check gets as far as the incomplete chunk header.
    const std::pair<std::string, std::string> cases[] = {
        // The binary chunk claims more bytes than the file holds: read one byte past the buffer.
        {withU32(binHeader, static_cast<uint32_t>(good.size())), "the binary chunk claims"},
        {withU32(12, static_cast<uint32_t>(good.size())), "the JSON chunk claims"},
        {withU32(8, static_cast<uint32_t>(good.size() + 1)), "the header gives a length of"},
        {withU32(4, 1), "binary glTF version 1"},
        {good.substr(0, binHeader + 4), "the header gives a length of"},
        {withU32(8, static_cast<uint32_t>(binHeader + 4)).substr(0, binHeader + 4),
         "a chunk header is cut off"},
        {good.substr(0, 12), "not a binary glTF file"},
    };
    for (const auto& [bytes, fault] : cases)
    {
        const std::string path = tempPath("chunks.glb");
        writeText(path, bytes);
        expectFault([&] { MeshFile::Load(path); }, path, fault);
    }
}

TEST(MeshFile, ALongChainOfNodesIsReadWithoutRecursion)
{
    // 100,000 nodes each the child of the one before, the last showing the quad.
    GltfParts parts = quadParts(6, 3);
    const int depth = 100000;
    std::string nodes = R"("nodes":[)";
    // Writes nodes 0 to 99998, each naming the next as its child. The final node is added after
    // the loop, with the mesh and without a trailing comma.
    for (int i = 0; i + 1 < depth; i++)
        nodes += R"({"children":[)" + std::to_string(i + 1) + "]},";
    nodes += R"({"mesh":0,"translation":[0,1,0]}])";
    // Node 1 has to go from the scene's roots, since it is now also a child of node 0 and would be
    // refused as reached twice.
    std::string json = edited(parts.Json, R"("scenes":[{"nodes":[0,1]}])", R"("scenes":[{"nodes":[0]}])");
    json = edited(json,
                  R"("nodes":[{"mesh":0,"translation":[0,2,0]},{"children":[2]},{"mesh":0,"scale":[2,2,2]}])",
                  nodes);
    const std::string path = tempPath("chain.glb");
    writeText(path, glb(json, parts.Bin));
    TriangleMesh mesh = MeshFile::Load(path);
    // Only the last node shows the mesh, so there is one copy of four vertices. Its move up by 1
    // takes corner (1, 1, 0) to (1, 2, 0), and the other nodes add no transform.
    ASSERT_EQ(mesh.Vertices.size(), 4u);
    EXPECT_EQ(mesh.Vertices[2], (Vec3{1, 2, 0}));
}
} // namespace
