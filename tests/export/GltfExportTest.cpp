/*
 * Builds small meshes in memory, writes them with GltfExport as binary glTF files in temporary
 * folders and checks what lands on disk. Results are read in two ways: MeshFile::LoadGltf turns a
 * file back into one TriangleMesh, which shows where the corners end up, while the JSON chunk
 * shows how the file is organised, such as shared meshes and separate materials. An exporter is
 * filled in a fixed order: AddMesh returns the index that AddInstance needs, and Write comes last.
 */
#include "export/GltfExport.h"

#include "CatalogueFixtures.h"
#include "engine/mesh/MeshFile.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace
{
// One triangle with a colour per corner.
TriangleMesh triangle()
{
    // The corners lie one unit out on three different axes, so a turn about y moves two of them
    // and leaves the third in place. Colours go with vertices one to one.
    TriangleMesh mesh;
    mesh.Vertices = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    mesh.Colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    mesh.Triangles = {0, 1, 2};
    return mesh;
}

// The JSON chunk of a binary glTF file.
nlohmann::json readGlbJson(const std::filesystem::path& file)
{
    // A binary glTF file has a 12-byte header, then the first chunk's length in bytes 12 to 15 and
    // its type in bytes 16 to 19, so the JSON text begins at byte 20.
    const std::string bytes = TestCatalogue::ReadText(file);
    uint32_t jsonLength = 0;
    if (bytes.size() >= 20)
        std::memcpy(&jsonLength, bytes.data() + 12, 4);
    EXPECT_GE(bytes.size(), 20u + jsonLength) << file;
    return nlohmann::json::parse(bytes.substr(20, jsonLength));
}

// Leaves room for rounding in the rotation and in the trip through the file, yet is tiny beside
// the unit distances between corners.
bool near(Vec3 a, Vec3 b)
{
    return (a - b).Length() < 1e-5f;
}

TEST(GltfExport, PlacesEachInstanceAtItsSlotTurnedByItsRotation)
{
    GltfExport exporter;
    int mesh = exporter.AddMesh(triangle(), "Triangle");
    // Slot (1, 2, 3) is centred at (2, 5, 6); one quarter turn carries +z onto +x and +x onto -z.
    exporter.AddInstance(mesh, {1, 2, 3}, 1, "turned");
    exporter.AddInstance(mesh, {0, 0, 0}, 0, "plain");
    // Slots are 2 units apart and their centres sit 1 unit up: (-1, 0, 0) gives (-2, 1, 0), just
    // as (1, 2, 3) gives (2, 5, 6). Negative slots are valid.
    exporter.AddInstance(mesh, {-1, 0, 0}, 2, "half turn");
    TestCatalogue::TempDir dir;
    exporter.Write(dir / "region.glb");

    TriangleMesh read = MeshFile::LoadGltf((dir / "region.glb").string());
    // The reader flattens the instances into one mesh: 3 instances of 3 corners make 9 vertices
    // and 9 indices.
    ASSERT_EQ(read.Vertices.size(), 9u);
    ASSERT_EQ(read.Triangles.size(), 9u);
    // Searches by position, so the checks do not depend on the order in which the instances come
    // back.
    auto has = [&](Vec3 p)
    {
        return std::any_of(read.Vertices.begin(), read.Vertices.end(), [&](Vec3 v) { return near(v, p); });
    };
    // Turned: (0,0,1) -> (1,0,0), (1,0,0) -> (0,0,-1), (0,1,0) stays; then moved to (2,5,6).
    EXPECT_TRUE(has({3, 5, 6}));
    EXPECT_TRUE(has({2, 5, 5}));
    EXPECT_TRUE(has({2, 6, 6}));
    // Plain at (0,1,0).
    EXPECT_TRUE(has({0, 1, 1}));
    EXPECT_TRUE(has({1, 1, 0}));
    // Half turn at (-2,1,0): (0,0,1) -> (0,0,-1), (1,0,0) -> (-1,0,0).
    EXPECT_TRUE(has({-2, 1, -1}));
    EXPECT_TRUE(has({-3, 1, 0}));
    ASSERT_EQ(read.Colors.size(), 9u);
    // Red is the colour of the triangle's first corner, so this holds whichever instance is read
    // first.
    EXPECT_EQ(read.Colors[0], (Color{1, 0, 0, 1}));
}

TEST(GltfExport, RefusesBadMeshesAndPlacements)
{
    GltfExport exporter;
    TriangleMesh broken = triangle();
    // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
    broken.Triangles = {0, 1, 3};
    EXPECT_THROW(exporter.AddMesh(broken, "broken"), std::invalid_argument);
    TriangleMesh colours = triangle();
    colours.Colors.pop_back();
    EXPECT_THROW(exporter.AddMesh(colours, "colours"), std::invalid_argument);
    EXPECT_THROW(exporter.AddMesh(TriangleMesh{}, "empty"), std::invalid_argument);
    int mesh = exporter.AddMesh(triangle(), "Triangle");
    // The newest mesh has the index in mesh, so mesh + 1 refers to nothing. Rotations count
    // quarter turns from 0 to 3, which makes 4 the first refused value.
    EXPECT_THROW(exporter.AddInstance(mesh + 1, {0, 0, 0}, 0, "unknown"), std::out_of_range);
    EXPECT_THROW(exporter.AddInstance(mesh, {0, 0, 0}, 4, "turned too far"), std::out_of_range);
    EXPECT_THROW(exporter.Write("/nonexistent-folder/region.glb"), std::runtime_error);
}

TEST(GltfExport, SharesOneMeshBetweenItsInstances)
{
    GltfExport exporter;
    int mesh = exporter.AddMesh(triangle(), "Triangle");
    // The rotations run 0, 1, 2, 3, 0. A turn belongs to the instance, so differing turns must not
    // cause a second copy of the geometry.
    for (int x = 0; x < 5; x++)
        exporter.AddInstance(mesh, {x, 0, 0}, x % 4, "block");
    TestCatalogue::TempDir dir;
    exporter.Write(dir / "shared.glb");
    const std::string bytes = TestCatalogue::ReadText(dir / "shared.glb");
    // One mesh's vertex data (3 positions, 3 colours, 3 indices) however many instances.
    ASSERT_GE(bytes.size(), 20u);
    uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    const std::string json = bytes.substr(20, jsonLength);
    // Positions take 36 bytes (3 x 3 floats), colours 48 (3 x 4 floats) and indices 12 (3 x 4
    // bytes), 96 together; a copy per instance would need 480. The text searches here rely on JSON
    // written without spaces after its colons.
    EXPECT_NE(json.find("\"byteLength\":96"), std::string::npos) << json;
    auto occurrences = [&](const std::string& text)
    {
        size_t count = 0;
        for (size_t at = json.find(text); at != std::string::npos; at = json.find(text, at + 1))
            count++;
        return count;
    };
    EXPECT_EQ(occurrences("\"primitives\""), 1u);
    EXPECT_EQ(occurrences("\"mesh\":0"), 5u);
}
TEST(GltfExport, SeeThroughTrianglesAreBlendedAndTheRestStaysOpaque)
{
    // Two triangles of one mesh; alpha below 1 on any corner makes a triangle see-through, as the
    // game's renderer tells glass from walls.
    struct Case
    {
        const char* Name;
        // Applies to all three corners of the first triangle, while SecondCornerAlpha changes just
        // the middle corner of the second.
        float FirstAlpha;
        float SecondCornerAlpha;
        // Both counts are in indices, three per triangle.
        size_t Opaque;
        size_t SeeThrough;
    };
    // In the last row a single corner at 0.99 is enough to move the second triangle over: there is
    // no tolerance below 1.
    const Case cases[] = {
        {"all opaque", 1.0f, 1.0f, 6, 0},
        {"one pane", 1.0f, 0.35f, 3, 3},
        {"all glass", 0.35f, 0.99f, 0, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TriangleMesh mesh;
        mesh.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
        mesh.Colors = {{1, 0, 0, c.FirstAlpha},        {1, 0, 0, c.FirstAlpha},
                       {1, 0, 0, c.FirstAlpha},        {0, 0, 1, 1},
                       {0, 0, 1, c.SecondCornerAlpha}, {0, 0, 1, 1}};
        mesh.Triangles = {0, 1, 2, 3, 4, 5};
        GltfExport exporter;
        exporter.AddInstance(exporter.AddMesh(mesh, "Window"), {0, 0, 0}, 0, "window");
        TestCatalogue::TempDir dir;
        exporter.Write(dir / "window.glb");

        const nlohmann::json json = readGlbJson(dir / "window.glb");
        size_t opaque = 0, seeThrough = 0, blendedMaterials = 0;
        for (const auto& primitive : json["meshes"][0]["primitives"])
        {
            // Parts of a glTF file refer to each other by index: the primitive gives the numbers
            // of its material and of its index accessor, whose count is the number of corners
            // drawn.
            const auto& material = json["materials"][primitive["material"].get<size_t>()];
            const size_t count = json["accessors"][primitive["indices"].get<size_t>()]["count"];
            // glTF lets alphaMode be left out and then means OPAQUE, hence the default value.
            const bool blended = material.value("alphaMode", "OPAQUE") == "BLEND";
            (blended ? seeThrough : opaque) += count;
            // Both parts read the mesh's one list of corners with their colours.
            EXPECT_EQ(primitive["attributes"]["COLOR_0"],
                      json["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"]);
        }
        for (const auto& material : json["materials"])
            blendedMaterials += material.value("alphaMode", "OPAQUE") == "BLEND" ? 1 : 0;
        EXPECT_EQ(opaque, c.Opaque);
        EXPECT_EQ(seeThrough, c.SeeThrough);
        // One material is expected when the mesh is all opaque or all glass, and two when it mixes
        // both.
        EXPECT_EQ(json["materials"].size(), (c.Opaque > 0 ? 1u : 0u) + (c.SeeThrough > 0 ? 1u : 0u))
            << "only the materials in use";
        EXPECT_EQ(blendedMaterials, c.SeeThrough > 0 ? 1u : 0u);
        // Read back, the file still holds every triangle.
        EXPECT_EQ(MeshFile::LoadGltf((dir / "window.glb").string()).Triangles.size(), 6u);
    }
}
} // namespace

namespace
{
// Writing an exporter that was given no mesh and no instance succeeds, and the reader accepts the
// result instead of failing on missing geometry.
TEST(GltfExport, AnEmptyRegionIsAFileWithAnEmptyScene)
{
    TestCatalogue::TempDir dir;
    GltfExport().Write(dir / "empty.glb");
    TriangleMesh read = MeshFile::LoadGltf((dir / "empty.glb").string());
    EXPECT_TRUE(read.Vertices.empty());
    EXPECT_TRUE(read.Empty());
}
} // namespace
