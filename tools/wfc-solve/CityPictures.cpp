/*
 * Turns a region of collapsed slots into one picture of three views, and keeps the same region as
 * a text layout. Write runs the chain: Collect lists the blocks, BuildScene makes the objects,
 * Views chooses the cameras from the block list, and Draw renders each camera into its own strip.
 * Configure sets fog, shadows and ground for a region's span, and Draw then stretches the shadow
 * reach per view. WriteLayout and ReadLayout exchange the block list with JSON lines. Blocks hold
 * plain pointers to modules, so the modules must outlive each list.
 */
#include "CityPictures.h"

#include "catalogue/BlockPalette.h"
#include "catalogue/Module.h"
#include "catalogue/ModuleData.h"
#include "catalogue/ModulePrototype.h"
#include "engine/core/AtomicFile.h"
#include "engine/math/Quat.h"
#include "engine/render/HeadlessSurface.h"
#include "engine/render/Material.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RenderHandle.h"
#include "engine/render/Renderer.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneObject.h"
#include "solver/AbstractMap.h"
#include "solver/Slot.h"
#include "world/PaletteMaterials.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_map>

namespace
{
constexpr float SIZE = AbstractMap::BLOCK_SIZE;
// The top of the ground slab of the bottom layer: the street level.
constexpr float STREET_LEVEL = 0.1f * SIZE;

// The mesh of a block: the one its template holds, else a cube in a colour of its name.
std::shared_ptr<TriangleMesh> meshOf(const Module& module,
                                     std::map<const ModulePrototype*, std::shared_ptr<TriangleMesh>>& cache)
{
    // Keyed by prototype, not module: the turned variants of a prototype share one mesh, and
    // BuildScene puts the rotation on the object.
    auto found = cache.find(module.Prototype);
    if (found != cache.end())
        return found->second;
    std::shared_ptr<TriangleMesh> mesh = module.Prototype->GetMesh(false);
    if (!mesh)
    {
        // Each channel takes one byte of the name's hash, giving 0.35 to about 0.99: a byte of 200
        // becomes 0.35 + 0.5 = 0.85. No cube turns out black, and blocks of one name match within
        // a run.
        size_t hash = std::hash<std::string>{}(module.Prototype->Object()->Name);
        Color tint{0.35f + (hash & 0xFF) / 400.0f, 0.35f + ((hash >> 8) & 0xFF) / 400.0f,
                   0.35f + ((hash >> 16) & 0xFF) / 400.0f};
        mesh = PrimitiveMeshes::Box(1.9f, 1.9f, 1.9f, tint);
    }
    cache[module.Prototype] = mesh;
    return mesh;
}

// Slots sit on multiples of SIZE in x and z, but half a block up in y, so that layer 0 fills the
// heights 0 to SIZE. Slot (2, 1, 0) lands at (2, 1.5, 0) times SIZE.
Vec3 worldOf(Vec3i slot)
{
    return {SIZE * slot.x, SIZE * slot.y + SIZE / 2, SIZE * slot.z};
}
} // namespace

std::vector<CityPictures::Block> CityPictures::Collect(AbstractMap& map, Vec3i lo, Vec3i hi)
{
    std::vector<Block> blocks;
    for (int x = lo.x; x <= hi.x; x++)
        for (int y = lo.y; y <= hi.y; y++)
            for (int z = lo.z; z <= hi.z; z++)
            {
                Slot* slot = map.GetSlot({x, y, z});
                // Missing and undecided slots are left out, so every listed block has a decided
                // module. The loops fix the order: x outermost, then y, then z.
                if (slot && slot->Collapsed())
                    blocks.push_back({slot->Module, {x, y, z}});
            }
    return blocks;
}

std::shared_ptr<SceneObject> CityPictures::BuildScene(const std::vector<Block>& blocks, uint64_t paletteSeed)
{
    auto city = SceneObject::Create("City");
    std::map<const ModulePrototype*, std::shared_ptr<TriangleMesh>> meshes;
    auto plain = std::make_shared<Material>();
    for (const Block& block : blocks)
    {
        // Blocks that build nothing stay in the list but get no object; Views counts their cells
        // as open in the same way.
        if (!block.Placed->Prototype->Spawn)
            continue;
        SceneObject* object = city->CreateChild(block.Placed->Name);
        object->SetLocalPosition(worldOf(block.Position));
        // Rotation counts quarter turns about the vertical axis: 3 gives 270 degrees.
        object->SetLocalRotation(Quat::Euler(0, 90.0f * block.Placed->Rotation, 0));
        const auto& material = BlockPalette::Paints(*block.Placed->Prototype)
                                   ? PaletteMaterials::For(BlockPalette::IndexAt(block.Position, paletteSeed))
                                   : plain;
        object->AddComponent<RenderHandle>(meshOf(*block.Placed, meshes), material);
    }
    return city;
}

std::array<CityPictures::View, 3> CityPictures::Views(const std::vector<Block>& blocks, Vec3i lo, Vec3i hi)
{
    // The x and z bounds run through the outer slots' positions, while y runs from 0 to the top of
    // the highest layer. The extra SIZE in the span restores the half block on either side: slots
    // 0 to 9 give a span of 10 SIZE.
    const Vec3 low{SIZE * lo.x, 0, SIZE * lo.z};
    const Vec3 high{SIZE * hi.x, SIZE * (hi.y + 1), SIZE * hi.z};
    const Vec3 centre = (low + high) * 0.5f;
    const float span = std::max(high.x - low.x, high.z - low.z) + SIZE;
    std::array<View, 3> views;
    // Aerial: from above one corner, looking at the middle of the region.
    views[0] = {centre + Vec3{-0.55f * span, 0.75f * span, -0.55f * span}, {centre.x, 0, centre.z}};
    // It sees the whole region, farther off than the configured shadow reach: its shadows reach the
    // region's farthest corner before they fade.
    const Vec3 forward = (views[0].To - views[0].From).Normalized();
    // Measures how far the box's eight corners lie along the viewing direction and keeps the
    // largest, starting from the camera's own plane at 0.
    float deepest = 0.0f;
    for (float x : {low.x, high.x})
        for (float y : {low.y, high.y})
            for (float z : {low.z, high.z})
                deepest = std::max(deepest, Vec3::Dot(Vec3{x, y, z} - views[0].From, forward));
    // The fade takes the last share of the reach, so the reach is divided by what remains. With a
    // share of 0.2, a needed 80 would become 100 and the fade would begin at 80.
    views[0].ShadowDistance = (deepest + SIZE) / (1.0f - RenderSettings::SHADOW_FADE_SHARE);

    std::unordered_map<long long, const Block*> at;
    auto key = [](Vec3i p)
    {
        // Packs a position into one number: (0, 1, 0) gives 4096 and (1, 0, 0) gives 16777216.
        // Keys stay distinct while y and z each keep within a range of 4096 values.
        return (static_cast<long long>(p.x) * 4096 + p.y) * 4096 + p.z;
    };
    for (const Block& block : blocks)
        at[key(block.Position)] = &block;
    // A cell without a listed block counts as open, just like one whose block builds nothing.
    auto spawned = [&](Vec3i p)
    {
        auto found = at.find(key(p));
        return found != at.end() && found->second->Placed->Prototype->Spawn;
    };

    // Roof: standing on the highest roof nearest the middle, looking across the region.
    const Block* roof = nullptr;
    float best = -1e30f;
    for (const Block& block : blocks)
    {
        const std::string& name = block.Placed->Prototype->Object()->Name;
        // Matches only names that begin with "Roof"; the word further inside a name does not
        // count.
        if (name.rfind("Roof", 0) != 0)
            continue;
        Vec3 p = worldOf(block.Position);
        // One layer up is worth 4 SIZE, so a higher roof wins unless it lies more than four blocks
        // farther from the middle. On a tie the earlier block stays.
        float score = p.y * 4.0f - (Vec3{p.x, 0, p.z} - Vec3{centre.x, 0, centre.z}).Length();
        if (score > best)
        {
            best = score;
            roof = &block;
        }
    }
    if (roof)
    {
        // From the slot's centre down to its floor, up by the slab's thickness, then 1.6 for the
        // eyes.
        Vec3 standing = worldOf(roof->Position) + Vec3{0, -SIZE / 2 + STREET_LEVEL + 1.6f, 0};
        Vec3 across = Vec3{centre.x, 0, centre.z} - Vec3{standing.x, 0, standing.z};
        // A roof close to the middle leaves no usable direction, and a zero vector cannot be
        // normalized, so the view then goes along the diagonal.
        if (across.Length() < SIZE)
            across = {1, 0, 1};
        across = across.Normalized();
        views[1] = {standing - across * (SIZE * 0.3f), standing + across * 20.0f + Vec3{0, -4.0f, 0}};
    }
    else
        views[1] = {centre + Vec3{0, high.y + 2.0f, 0}, centre + Vec3{10, high.y, 10}};

    // Street level: a person's eye height in the open cell of the first layer above the ground that
    // has the longest open view along x or z, looking along it.
    const int street = std::min(lo.y + 1, hi.y);
    // Starting below zero lets even a run of 0 win, so a fully built layer still yields a cell.
    int bestRun = -1;
    Vec3i bestCell = lo, bestStep{1, 0, 0};
    for (int x = lo.x; x <= hi.x; x++)
        for (int z = lo.z; z <= hi.z; z++)
            for (Vec3i step : {Vec3i(1, 0, 0), Vec3i(0, 0, 1)})
            {
                int run = 0;
                // Counts open cells from this one up to the region's edge. Looking only towards
                // larger x or z is enough, because every cell is tried as a start: with 2 to 6
                // open, cell 2 scores 5 and cell 3 scores 4.
                while (x + step.x * run <= hi.x && z + step.z * run <= hi.z &&
                       !spawned({x + step.x * run, street, z + step.z * run}))
                    run++;
                if (run > bestRun)
                {
                    bestRun = run;
                    bestCell = {x, 0, z};
                    bestStep = step;
                }
            }
    // Steps back 0.4 of a block against the viewing direction, which stays inside the chosen cell
    // and takes in a little more of it.
    const Vec3 eye{SIZE * bestCell.x - SIZE * 0.4f * bestStep.x, SIZE * street + 1.6f,
                   SIZE * bestCell.z - SIZE * 0.4f * bestStep.z};
    views[2] = {eye,
                eye + Vec3{static_cast<float>(bestStep.x), -0.05f, static_cast<float>(bestStep.z)} * 10.0f};
    return views;
}

void CityPictures::Configure(RenderSettings& settings, float span)
{
    // The lower bounds serve small regions: a span of 50 gets fog from 60 to 250, a span of 200
    // from 120 to 600. The end stays beyond the start for every span.
    settings.FogStart = std::max(60.0f, 0.6f * span);
    settings.FogEnd = std::max(250.0f, 3.0f * span);
    settings.ShadowDistance = std::max(40.0f, span);
    settings.Ground = true;
    settings.GroundHeight = STREET_LEVEL;
}

Image CityPictures::Draw(const SceneObject& city, const std::array<View, 3>& views, float span, int viewWidth,
                         int height)
{
    // Declared before the renderer, so it is destroyed after it.
    HeadlessSurface surface(viewWidth, height);
    Renderer renderer;
    Configure(renderer.Settings, span);
    auto eye = SceneObject::Create("Eye");
    auto* camera = eye->AddComponent<CameraHandle>();
    camera->FieldOfView = 55.0f;
    // Keeps the far plane from cutting the scene off before the fog's end.
    camera->FarClipPlane = std::max(camera->FarClipPlane, renderer.Settings.FogEnd);
    Image picture(static_cast<int>(views.size()) * viewWidth, height);
    const float shadowDistance = renderer.Settings.ShadowDistance;
    for (size_t v = 0; v < views.size(); v++)
    {
        // Starts from the saved reach each time, so the long reach of the aerial view does not
        // carry over to the next ones.
        renderer.Settings.ShadowDistance = std::max(shadowDistance, views[v].ShadowDistance);
        eye->SetWorldPosition(views[v].From);
        eye->SetWorldRotation(Quat::LookRotation(views[v].To - views[v].From));
        surface.BeginFrame();
        renderer.Render(city, *camera, surface.Width(), surface.Height());
        Image frame = surface.ReadPixels();
        surface.EndFrame();
        // Copies row by row at four bytes a pixel, since the picture's rows are wider than the
        // frame's. With 600 pixels a view, the third begins at column 1200.
        for (int y = 0; y < frame.Height(); y++)
            std::memcpy(picture.At(static_cast<int>(v) * viewWidth, y), frame.At(0, y),
                        4 * static_cast<size_t>(frame.Width()));
    }
    return picture;
}

void CityPictures::Write(AbstractMap& map, Vec3i lo, Vec3i hi, const std::string& path, uint64_t paletteSeed,
                         int width, int height)
{
    std::vector<Block> blocks = Collect(map, lo, hi);
    auto city = BuildScene(blocks, paletteSeed);
    const float span = std::max(hi.x - lo.x, hi.z - lo.z) * SIZE + SIZE;
    // The division drops the remainder: a width of 1000 gives three views of 333 and a picture 999
    // wide.
    Draw(*city, Views(blocks, lo, hi), span, width / 3, height).WritePng(path);
}

void CityPictures::WriteLayout(const std::vector<Block>& blocks, const std::string& path)
{
    std::string text;
    // The dump escapes line breaks inside names, so each block keeps to one line, as ReadLayout's
    // line by line parsing needs.
    for (const Block& block : blocks)
        text +=
            nlohmann::json::array({block.Position.x, block.Position.y, block.Position.z, block.Placed->Name})
                .dump() +
            "\n";
    WriteFileAtomically(path, text);
}

std::vector<CityPictures::Block> CityPictures::ReadLayout(const ModuleData& catalogue,
                                                          const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error(fmt::format("{}: cannot be read", path));
    // The returned blocks point into the catalogue's modules, so the catalogue must outlive them.
    // If two modules share a name, the later one is found.
    std::unordered_map<std::string, const Module*> byName;
    for (const Module& module : catalogue.Modules)
        byName[module.Name] = &module;
    std::vector<Block> blocks;
    std::string line;
    // Empty lines are skipped but still counted, so the number in a message is the line's place in
    // the file.
    for (int number = 1; std::getline(file, line); number++)
    {
        if (line.empty())
            continue;
        // With exceptions turned off, text that is not JSON comes back as a discarded value, fails
        // the array test below and gets the same message as an entry of the wrong shape.
        nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_array() || entry.size() != 4 || !entry[0].is_number_integer() ||
            !entry[1].is_number_integer() || !entry[2].is_number_integer() || !entry[3].is_string())
            throw std::runtime_error(
                fmt::format("{}:{}: expected [x, y, z, \"module name\"], found {}", path, number, line));
        auto found = byName.find(entry[3].get<std::string>());
        if (found == byName.end())
            throw std::runtime_error(
                fmt::format("{}:{}: unknown module \"{}\"", path, number, entry[3].get<std::string>()));
        blocks.push_back({found->second, {entry[0].get<int>(), entry[1].get<int>(), entry[2].get<int>()}});
    }
    return blocks;
}
