#include "CityFixture.h"
#include "catalogue/BlockPalette.h"
#include "catalogue/Module.h"
#include "catalogue/ModulePrototype.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/mesh/MeshHolder.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/RenderHandle.h"
#include "engine/scene/CameraHandle.h"
#include "solver/Slot.h"
#include "world/AreaSelector.h"
#include "world/PaletteMaterials.h"
#include "world/SlotInspector.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace
{
class CitySceneTest : public CityFixture
{
};

TEST_F(CitySceneTest, TheFirstChunkIsBuiltAtStartUpAsDrawableSolidBlocks)
{
    LogCapture log;
    // In lockstep the thread's first chunk waits for the second frame.
    GenerateMapNearPlayer::SetLockstep(true);
    StartCity();
    engine.Frame();
    // Start-up built chunk (0, 0, 0) before the first building step, every block a copy of its
    // template.
    std::vector<SceneObject*> blocks = map->Blocks();
    ASSERT_GT(blocks.size(), 20u);
    for (SceneObject* block : blocks)
    {
        Vec3i cell = map->GetMapPosition(block->WorldPosition());
        EXPECT_TRUE(cell.x >= 0 && cell.x < 4 && cell.z >= 0 && cell.z < 4) << block->Name;
        auto* renderer = block->GetComponent<RenderHandle>();
        auto* collider = block->GetComponent<MeshCollider>();
        auto* holder = block->GetComponent<MeshHolder>();
        ASSERT_TRUE(renderer && collider && holder) << block->Name;
        EXPECT_TRUE(static_cast<Component*>(renderer)->Enabled());
        EXPECT_FALSE(collider->IsTrigger);
        // Copies share the template's mesh, so the renderer instances it and the physics builds
        // one shape per mesh.
        SceneObject* original = map->GetMap()->GetSlot(cell)->Module->Template;
        EXPECT_EQ(renderer->GetMesh(), original->GetComponent<MeshHolder>()->Mesh) << block->Name;
    }
    engine.Run(30);
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
}

// Rooms and roofs are painted in the palette of their district, every block of one palette with
// that palette's one material; streets, walkways and the rest keep the template's material.
TEST_F(CitySceneTest, BuildingsTakeTheSharedMaterialOfTheirDistrictsPalette)
{
    Random::InitState(1);
    GenerateMapNearPlayer::SetLockstep(true);
    StartCity();
    engine.Frame();
    // The first chunk's 4 x 4 columns reach into four districts.
    std::map<std::pair<int, int>, int> paletteOfDistrict;
    int painted = 0;
    for (SceneObject* child : map->Blocks())
    {
        const SceneObject& block = *child;
        const Vec3i cell = map->GetMapPosition(block.WorldPosition());
        const Module& module = *map->GetMap()->GetSlot(cell)->Module;
        auto* renderer = block.GetComponent<RenderHandle>();
        ASSERT_TRUE(renderer) << block.Name;
        EXPECT_FALSE(renderer->HasOwnMaterial()) << block.Name;
        if (!BlockPalette::Paints(*module.Prototype))
        {
            EXPECT_EQ(renderer->GetSharedMaterial(),
                      module.Template->GetComponent<RenderHandle>()->GetSharedMaterial())
                << block.Name;
            continue;
        }
        painted++;
        const int palette = BlockPalette::IndexAt(cell, map->Seed());
        EXPECT_EQ(renderer->GetSharedMaterial(), PaletteMaterials::For(palette))
            << block.Name << " should have palette " << palette << ", has "
            << (renderer->GetSharedMaterial() ? renderer->GetSharedMaterial()->Name : "none");
        paletteOfDistrict[{cell.x / BlockPalette::DISTRICT, cell.z / BlockPalette::DISTRICT}] = palette;
    }
    ASSERT_GT(painted, 0);
    std::set<int> palettes;
    for (const auto& [district, palette] : paletteOfDistrict)
        palettes.insert(palette);
    // Otherwise one palette for the whole city would pass.
    ASSERT_GE(palettes.size(), 2u) << "the districts of this seed's first chunk share one palette";
}

TEST_F(CitySceneTest, TheInspectorDescribesTheSlotUnderTheScreenCentre)
{
    StartCity();
    engine.Frame();
    generator->SetEnabled(false);
    auto* inspector = mapObject->AddComponent<SlotInspector>();
    inspector->MapBehaviour = map;
    // Looking straight down onto chunk (0, 0, 0) from above the city.
    rig->SetLocalPosition({2, 40, 2});
    rig->GetChildren().front()->SetLocalRotation(Quat::Euler(90, 0, 0));
    engine.Run(2);
    CameraHandle* camera = CameraHandle::Main();
    ASSERT_TRUE(camera);
    std::optional<Vec3i> cell = inspector->CellAtScreenCentre(*camera);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->x, 1);
    EXPECT_EQ(cell->z, 1);
    Slot& slot = *map->GetMap()->GetSlot(*cell);
    ASSERT_TRUE(slot.Collapsed() && slot.Module->Prototype->Spawn);
    std::string text = inspector->DescribeScreenCentre();
    EXPECT_NE(text.find("slot " + cell->ToString() + ": module " + slot.Module->Name), std::string::npos)
        << text;
    EXPECT_NE(text.find("prototype " + slot.Module->Template->Name), std::string::npos) << text;
    EXPECT_EQ(inspector->Describe({500, 0, 500}), "slot (500, 0, 500): not generated");
    EXPECT_FALSE(map->GetMap()->IsSlotInitialized({500, 0, 500})) << "describing creates no slot";
}

TEST(AreaSelectorTest, TurnsABoxIntoCellsInsideTheMapHeight)
{
    CatalogueLibrary::SetAssetsRoot(EC_SOURCE_DIR "/assets");
    auto root = SceneObject::Create("Root");
    SceneObject* mapObject = root->CreateChild("Map");
    auto* map = mapObject->AddComponent<MapBehaviour>();
    SceneObject* box = root->CreateChild("Box");
    auto* selector = box->AddComponent<AreaSelector>();
    {
        LogCapture log;
        EXPECT_EQ(selector->Size(), Vec3i(0, 0, 0)) << "no map, no selection";
        EXPECT_EQ(selector->StartPosition(), Vec3i(0, 0, 0));
        EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u);
    }
    selector->MapBehaviour = map;
    ASSERT_TRUE(map->Initialize());
    struct Case
    {
        Vec3 Position;
        Vec3 Scale;
        Vec3i Start;
        Vec3i Size;
    };
    const Case cases[] = {
        {{5, 3, -5}, {8, 2, 8}, {2, 2, -2}, {4, 1, 4}},  // halves go to the even cell
        {{3, 20, 7}, {2, 2, 2}, {2, 5, 4}, {1, 1, 1}},   // above the map: the top layer
        {{0, -3, 0}, {2, 2, 2}, {0, 0, 0}, {1, 1, 1}},   // below it: the bottom layer
        {{5, 4, -5}, {8, 20, 4}, {2, 2, -2}, {4, 4, 2}}, // cut to the layers above the start
        {{1, 0, -1}, {5, 3, 3}, {0, 0, 0}, {2, 2, 2}},   // 0.5 -> 0, 2.5 -> 2, 1.5 -> 2
        {{-3, 0, 0}, {-4, 2, 6}, {-2, 0, 0}, {0, 1, 3}}, // a mirrored box selects nothing along x
        {{100, 2, 0}, {2, 40, 2}, {50, 1, 0}, {1, 5, 1}},
    };
    for (const Case& c : cases)
    {
        box->SetLocalPosition(c.Position);
        box->SetLocalScale(c.Scale);
        EXPECT_EQ(selector->StartPosition(), c.Start) << c.Position.ToString();
        EXPECT_EQ(selector->Size(), c.Size) << c.Position.ToString();
    }
}
} // namespace
