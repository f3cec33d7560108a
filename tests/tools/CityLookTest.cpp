// How the generated city looks, drawn headless from the shipped catalogue and block meshes.

#include "catalogue/BlockPalette.h"
#include "catalogue/CityConstraints.h"
#include "catalogue/Module.h"
#include "catalogue/ModuleData.h"
#include "engine/math/Quat.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/MeshCache.h"
#include "engine/render/RenderHandle.h"
#include "engine/render/Renderer.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneObject.h"
#include "solver/InfiniteMap.h"
#include "wfc-solve/CityPictures.h"
#include "wfc-solve/WalkwaySpans.h"
#include "world/ChunkSpiral.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace
{
[[maybe_unused]] const bool ENVIRONMENT_SET = []
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    return true;
}();

constexpr int W = 320;
constexpr int H = 240;
// The background of the close-up views: a colour no block has.
const Color BACKGROUND{1.0f, 0.0f, 1.0f};

const std::string SOURCE = EC_SOURCE_DIR;

const ModuleData& catalogue()
{
    static const std::unique_ptr<ModuleData> data = []
    {
        auto loaded = ModuleData::Load(SOURCE + "/assets/catalogue.json");
        loaded->LoadMeshes(SOURCE + "/assets");
        return loaded;
    }();
    return *data;
}

const Module& moduleOf(const std::string& prototype, int rotation)
{
    for (const Module& module : catalogue().Modules)
        if (module.Prototype->Object()->Name == prototype && module.Rotation == rotation)
            return module;
    throw std::runtime_error("no module " + prototype + " turned " + std::to_string(rotation));
}

bool isBackground(const std::uint8_t* p)
{
    return p[0] > 200 && p[1] < 60 && p[2] > 200;
}

// Draws the scene head-on along +z from `eye`, over a plain background, without fog or ground.
Image drawCloseUp(const SceneObject& scene, Vec3 eye, Vec3 target)
{
    HeadlessSurface surface(W, H);
    Renderer renderer;
    renderer.Settings.SkyZenith = renderer.Settings.SkyHorizon = renderer.Settings.SkyGround = BACKGROUND;
    renderer.Settings.SunDiscCosine = 1.0f;
    renderer.Settings.FogEnd = 0.0f;
    renderer.Settings.SunDirection = {0.3f, -0.6f, 1.0f};
    auto camera = SceneObject::Create("Eye");
    camera->SetWorldPosition(eye);
    camera->SetWorldRotation(Quat::LookRotation(target - eye));
    auto* lens = camera->AddComponent<CameraHandle>();
    lens->FieldOfView = 55.0f;
    surface.BeginFrame();
    renderer.Render(scene, *lens, W, H);
    Image image = surface.ReadPixels();
    surface.EndFrame();
    return image;
}

// Counts the background pixels in the rectangle from (left, top) to (right, bottom), both
// included, and adds the pixels looked at to seen.
int countBackground(const Image& image, int left, int top, int right, int bottom, int& seen)
{
    int holes = 0;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
        {
            seen++;
            holes += isBackground(image.At(x, y));
        }
    return holes;
}

// Expects no background among at least minimum pixels looked at; writes the picture to /tmp when
// some shows.
void expectClosed(const Image& image, int seen, int minimum, int holes, const std::string& name)
{
    EXPECT_GT(seen, minimum);
    EXPECT_EQ(holes, 0) << "picture written to /tmp/" << name << ".png";
    if (holes > 0)
        image.WritePng("/tmp/" + name + ".png");
}

// Compares with tests/fixtures/city/<name>.png; EC_UPDATE_REFERENCE_IMAGES=1 rewrites it first.
void expectMatchesReference(const Image& image, const std::string& name)
{
    const std::string path = SOURCE + "/tests/fixtures/city/" + name + ".png";
    if (std::getenv("EC_UPDATE_REFERENCE_IMAGES"))
        image.WritePng(path);
    Image reference = Image::LoadPng(path);
    // Another Mesa may round a little differently; a changed block or renderer moves far more.
    const int different = Image::CountDifferent(image, reference, 12);
    EXPECT_LE(different, image.Width() * image.Height() / 100)
        << name << ": largest difference " << Image::MaxDifference(image, reference)
        << "; frame written to /tmp/" << name << "-actual.png";
    if (different > 0)
        image.WritePng("/tmp/" + name + "-actual.png");
}
// The blocks of the fixed region whose pictures are committed, read from its layout file.
std::vector<CityPictures::Block> fixedRegion()
{
    return CityPictures::ReadLayout(catalogue(), SOURCE + "/tests/fixtures/city/layout-seed-7.jsonl");
}

// The lowest and highest slot positions of a region's blocks (at least one).
void boundsOf(const std::vector<CityPictures::Block>& blocks, Vec3i& lo, Vec3i& hi)
{
    lo = blocks.front().Position;
    hi = lo;
    for (const auto& block : blocks)
    {
        lo = {std::min(lo.x, block.Position.x), std::min(lo.y, block.Position.y),
              std::min(lo.z, block.Position.z)};
        hi = {std::max(hi.x, block.Position.x), std::max(hi.y, block.Position.y),
              std::max(hi.z, block.Position.z)};
    }
}
} // namespace

// A wall of several blocks seen head-on: wherever the wall stands, nothing of the background may
// show through the joints between the blocks, from the ground floor to the parapet on the roof. A
// second wall stands behind, so that windows show rooms, not the background.
TEST(CityLook, FacadesOfNeighbouringBlocksCloseTheirJoints)
{
    struct Case
    {
        const char* Name;
        const char* Ground;
        const char* Storey;
    };
    const Case cases[] = {{"offices over shops", "Shop Front", "Office Edge"},
                          {"blank walls over an entrance", "Entrance", "Office Edge Blank"},
                          {"rooms with walls between them", "Shop Front", "Room Wall"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::vector<CityPictures::Block> blocks;
        for (int x = 0; x < 3; x++)
        {
            blocks.push_back({&moduleOf(c.Ground, 0), {x, 0, 0}});
            blocks.push_back({&moduleOf("Shop Front", 2), {x, 0, 1}});
            for (int y = 1; y <= 2; y++)
            {
                blocks.push_back({&moduleOf(c.Storey, 0), {x, y, 0}});
                blocks.push_back({&moduleOf("Office Edge Blank", 2), {x, y, 1}});
            }
            blocks.push_back({&moduleOf("Roof Edge", 0), {x, 3, 0}});
            blocks.push_back({&moduleOf("Roof Edge", 2), {x, 3, 1}});
        }
        auto scene = CityPictures::BuildScene(blocks, 0);
        const Vec3 middle{2.0f, 3.4f, 0.0f};
        const float distance = 9.0f;
        Image image = drawCloseUp(*scene, middle + Vec3{0, 0, -distance}, middle);

        // The joints at x = 1 and x = 3 from the street (y = 0.2) to the parapet's top (y = 6.55),
        // with a margin either side, a few pixels inside the wall's outline.
        auto project = [&](Vec3 p)
        {
            const float scale =
                (H / 2.0f) / std::tan(55.0f * 3.14159265f / 360.0f) / (p.z - middle.z + distance);
            return std::pair<int, int>{static_cast<int>(W / 2.0f + (p.x - middle.x) * scale),
                                       static_cast<int>(H / 2.0f - (p.y - middle.y) * scale)};
        };
        int holes = 0, seen = 0;
        for (float joint : {1.0f, 3.0f})
        {
            auto [left, top] = project({joint - 0.3f, 6.55f, -0.98f});
            auto [right, bottom] = project({joint + 0.3f, 0.2f, -0.98f});
            holes += countBackground(image, left, top + 3, right, bottom - 4, seen);
        }
        expectClosed(image, seen, 1000, holes, "facade-joints");
    }
}

// Where a building turns inwards, the façades of the two blocks beside the corner end at the
// corner post of the block between them; looked at along either façade's normal, the joints on
// both sides of the post are closed, from the street through the first storey above.
TEST(CityLook, InwardCornersCloseTheirJoints)
{
    // Rooms at (0, 0), (0, 1) and (1, 1) of each layer; (1, 0) stays empty, so the corner is at
    // x = 1, z = 1, with one façade in the plane x = 0.98 and the other in z = 1.02.
    std::vector<CityPictures::Block> blocks;
    const std::pair<const char*, const char*> layers[] = {{"Shop Front", "Hall"},
                                                          {"Office Edge", "Office Inner"}};
    for (int y = 0; y < 2; y++)
    {
        blocks.push_back({&moduleOf(layers[y].first, 3), {0, y, 0}});
        blocks.push_back({&moduleOf(layers[y].second, 0), {0, y, 1}});
        blocks.push_back({&moduleOf(layers[y].first, 0), {1, y, 1}});
    }
    auto scene = CityPictures::BuildScene(blocks, 0);
    struct Case
    {
        const char* Name;
        Vec3 Normal; // towards the viewer
        float Plane; // the façade plane's coordinate along the normal's axis
    };
    const Case cases[] = {{"along the façade facing +x", {1, 0, 0}, 0.98f},
                          {"along the façade facing -z", {0, 0, -1}, 1.02f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const float distance = 4.0f;
        const Vec3 joint{c.Normal.x != 0 ? c.Plane : 1.0f, 2.0f, c.Normal.z != 0 ? c.Plane : 1.0f};
        const Vec3 eye = joint + c.Normal * distance;
        Image image = drawCloseUp(*scene, eye, joint);
        // The joint's band, 0.04 either side of the corner, from the street (y = 0.2) to y = 3.8.
        const float scale = (H / 2.0f) / std::tan(55.0f * 3.14159265f / 360.0f) / distance;
        const int halfWidth = static_cast<int>(std::ceil(0.04f * scale));
        const int top = static_cast<int>(H / 2.0f - 1.8f * scale),
                  bottom = static_cast<int>(H / 2.0f + 1.8f * scale);
        int seen = 0;
        const int holes = countBackground(image, W / 2 - halfWidth, top, W / 2 + halfWidth, bottom - 1, seen);
        expectClosed(image, seen, 500, holes, "inward-corner");
    }
}

// Through a window from the street one sees the room behind it: its glass lets the furniture,
// floor and back of the room through, where opaque glass would show one flat colour.
TEST(CityLook, RoomShowsThroughItsWindow)
{
    const Module& office = moduleOf("Office Edge", 0);
    std::vector<CityPictures::Block> blocks = {{&office, {0, 1, 0}},
                                               {&moduleOf("Office Inner", 0), {0, 1, 1}}};
    auto scene = CityPictures::BuildScene(blocks, 0);
    const Vec3 window{0.0f, 3.1f, -1.0f};
    Image through = drawCloseUp(*scene, window + Vec3{0.3f, 0.2f, -2.2f}, window + Vec3{0, 0, 1});

    // The same block with its glass made opaque.
    auto* handle = scene->GetChildren()[0]->GetComponent<RenderHandle>();
    auto opaque = std::make_shared<TriangleMesh>(*handle->GetMesh());
    for (Color& c : opaque->Colors)
        c.a = 1.0f;
    handle->Mesh = opaque;
    Image glazed = drawCloseUp(*scene, window + Vec3{0.3f, 0.2f, -2.2f}, window + Vec3{0, 0, 1});

    std::set<int> throughColours, glazedColours;
    int differing = 0;
    for (int y = H / 2 - 20; y < H / 2 + 20; y++)
        for (int x = W / 2 - 20; x < W / 2 + 20; x++)
        {
            const std::uint8_t* a = through.At(x, y);
            const std::uint8_t* b = glazed.At(x, y);
            throughColours.insert((a[0] / 16) << 8 | (a[1] / 16) << 4 | a[2] / 16);
            glazedColours.insert((b[0] / 16) << 8 | (b[1] / 16) << 4 | b[2] / 16);
            differing += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30;
        }
    EXPECT_GT(differing, 40 * 40 / 2);
    EXPECT_GE(throughColours.size(), 4u);
    EXPECT_LE(glazedColours.size(), 2u);
    if (throughColours.size() < 4)
        through.WritePng("/tmp/room-through-window.png");
}

// A fixed region of the city from the air, from a roof and from the street, against committed
// pictures: the layout comes from a file, so the pictures change only with the blocks and the
// renderer (EC_UPDATE_REFERENCE_IMAGES=1 rewrites them after an intended change).
TEST(CityLook, FixedRegionMatchesItsReferencePictures)
{
    const auto blocks = fixedRegion();
    ASSERT_FALSE(blocks.empty());
    Vec3i lo, hi;
    boundsOf(blocks, lo, hi);
    auto scene = CityPictures::BuildScene(blocks, 7);
    const auto views = CityPictures::Views(blocks, lo, hi);
    const float span = (std::max(hi.x - lo.x, hi.z - lo.z) + 1) * 2.0f;
    Image pictures = CityPictures::Draw(*scene, views, span, W, H);
    const char* names[] = {"aerial", "roof", "street"};
    for (int v = 0; v < 3; v++)
    {
        Image view(W, H);
        for (int y = 0; y < H; y++)
            std::memcpy(view.At(0, y), pictures.At(v * W, y), 4 * static_cast<size_t>(W));
        expectMatchesReference(view, std::string("seed-7-") + names[v]);
    }
}

// The aerial view stands farther from a wide region than the usual shadow reach: its shadows still
// fall across the far part of the region. The fixed region laid out four by four times makes one
// wide enough; drawn with the usual reach, the far half of the picture changes.
TEST(CityLook, AerialShadowsReachAcrossAWideRegion)
{
    const auto layout = fixedRegion();
    ASSERT_FALSE(layout.empty());
    Vec3i lo, hi;
    boundsOf(layout, lo, hi);
    const Vec3i size = hi - lo + Vec3i(1, 1, 1);
    std::vector<CityPictures::Block> blocks;
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++)
            for (CityPictures::Block block : layout)
            {
                block.Position = block.Position + Vec3i(i * size.x, 0, k * size.z);
                blocks.push_back(block);
            }
    hi = lo + Vec3i(4 * size.x - 1, size.y - 1, 4 * size.z - 1);
    auto scene = CityPictures::BuildScene(blocks, 7);
    auto views = CityPictures::Views(blocks, lo, hi);
    const float span = static_cast<float>(std::max(hi.x - lo.x, hi.z - lo.z) + 1) * 2.0f;
    CityPictures::View usualReach = views[0];
    usualReach.ShadowDistance = 0.0f;
    Image pictures = CityPictures::Draw(*scene, {views[0], usualReach, views[0]}, span, W, H);
    int farChanged = 0;
    for (int y = 0; y < H / 2; y++)
        for (int x = 0; x < W; x++)
        {
            const uint8_t* a = pictures.At(x, y);
            const uint8_t* b = pictures.At(W + x, y);
            farChanged += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24 ? 1 : 0;
        }
    EXPECT_GT(farChanged, W * H / 2 / 50) << "shadows in the far half of the aerial view";
}

// The palettes: blocks of one district share theirs, the city shows every one of them, and another
// seed paints the same place differently.
TEST(CityLook, PalettesVaryByDistrictAndSeed)
{
    std::set<int> used;
    int sameAsNeighbourInDistrict = 0, pairs = 0, seedsDiffer = 0;
    for (int x = -30; x < 30; x++)
        for (int z = -30; z < 30; z++)
        {
            const int here = BlockPalette::IndexAt({x, 0, z}, 7);
            used.insert(here);
            EXPECT_EQ(here, BlockPalette::IndexAt({x, 5, z}, 7));
            if (BlockPalette::IndexAt({x, 0, z}, 7) != BlockPalette::IndexAt({x, 0, z}, 8))
                seedsDiffer++;
            const int nx = x + 1;
            if (std::floor(nx / 3.0) == std::floor(x / 3.0))
            {
                pairs++;
                sameAsNeighbourInDistrict += BlockPalette::IndexAt({nx, 0, z}, 7) == here;
            }
        }
    EXPECT_EQ(used.size(), static_cast<size_t>(BlockPalette::COUNT));
    EXPECT_EQ(sameAsNeighbourInDistrict, pairs);
    EXPECT_GT(seedsDiffer, 60 * 60 / 2);
}

TEST(CityLook, LayoutFilesRefuseUnknownModulesAndMalformedLines)
{
    struct Case
    {
        const char* Name;
        const char* Text;
        const char* Message;
    };
    const Case cases[] = {
        {"unknown module", "[0, 1, 0, \"Office Edge R0\"]\n[0, 2, 0, \"Castle\"]\n",
         ":2: unknown module \"Castle\""},
        {"not an array", "{\"x\": 1}\n", ":1: expected [x, y, z, \"module name\"]"},
        {"position not whole", "[0.5, 1, 0, \"Air\"]\n", ":1: expected"},
    };
    const std::string path = (std::filesystem::temp_directory_path() / "city-layout-test.jsonl").string();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::ofstream(path) << c.Text;
        try
        {
            CityPictures::ReadLayout(catalogue(), path);
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find(path + c.Message), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(CityPictures::ReadLayout(catalogue(), path + ".missing"), std::runtime_error);
}

// Walkways and bridges stand on something: over a thousand chunks of the city, hanging blocks come
// only one at a time between supports (there are many of them, so the count sees them at all).
TEST(CityLook, WalkwaysHangAtMostOneBlockBetweenSupports)
{
    catalogue();
    InfiniteMap map(6, 20261223);
    map.ApplyBoundaryConstraints(CityConstraints::Shipped());
    Vec3i lo{0, 0, 0}, hi{0, 5, 0};
    ChunkSpiral spiral;
    for (int i = 0; i < 1000; i++, spiral.Next())
    {
        const Vec3i a = spiral.Current();
        map.CollapseChunk(a, 4);
        lo = {std::min(lo.x, a.x * 4), 0, std::min(lo.z, a.z * 4)};
        hi = {std::max(hi.x, a.x * 4 + 3), 5, std::max(hi.z, a.z * 4 + 3)};
    }
    const auto spans = WalkwaySpans::Count(map, lo, hi);
    ASSERT_FALSE(spans.empty());
    EXPECT_GT(spans.begin()->second, 100);
    EXPECT_EQ(WalkwaySpans::Longest(spans), 1);
}
