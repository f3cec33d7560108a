#include "CullingFixture.h"
#include "catalogue/BoundaryConstraint.h"
#include "engine/core/Random.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "world/CatalogueLibrary.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
std::vector<Slot*> builtSlots(InfiniteMap& map)
{
    std::vector<Slot*> result;
    for (Slot* slot : map.GetAllSlots())
        if (slot->Instance)
            result.push_back(slot);
    // A fixed order, whatever the map's storage does.
    std::sort(result.begin(), result.end(),
              [](const Slot* a, const Slot* b)
              {
                  return std::tie(a->Position.x, a->Position.y, a->Position.z) <
                         std::tie(b->Position.x, b->Position.y, b->Position.z);
              });
    return result;
}
} // namespace

// A region of the shipped city built as the game builds it, in frames, with blocks rebuilt and
// collapses undone and redone on the way, holds the same rooms, portals and chunk blocks as a
// registry made from the final blocks alone.
TEST(RegistryEquivalence, BuildingStepByStepEndsWhereTheFinalBlocksLead)
{
    CatalogueLibrary::SetAssetsRoot(EC_SOURCE_DIR "/assets");
    for (uint32_t seed : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(seed);
        Random::InitState(seed);
        std::mt19937 random(seed);
        Scene scene("Equivalence");
        SceneObject* object = scene.CreateObject("Map");
        auto* map = object->AddComponent<MapBehaviour>();
        map->BoundaryConstraints = {{0, BoundaryConstraint::ConstraintDirection::Down,
                                     BoundaryConstraint::ConstraintMode::EnforceConnector, 5},
                                    {-1, BoundaryConstraint::ConstraintDirection::Up,
                                     BoundaryConstraint::ConstraintMode::EnforceConnector, 0}};
        auto* data = object->AddComponent<CullingData>();
        scene.Run();
        ASSERT_TRUE(map->Initialize());
        InfiniteMap& grid = *map->GetMap();

        std::vector<std::pair<Slot*, const Module*>> undone;
        for (Vec3i chunk : {Vec3i{0, 0, 0}, Vec3i{1, 0, 0}, Vec3i{0, 0, 1}, Vec3i{1, 0, 1}, Vec3i{-1, 0, 0}})
        {
            grid.CollapseChunk(chunk, 4);
            while (!grid.BuildQueue().empty())
            {
                map->Update();
                std::vector<Slot*> built = builtSlots(grid);
                if (built.empty())
                    continue;
                // Rebuild a block, and take another one down as an undone collapse would.
                map->BuildSlot(*built[random() % built.size()]);
                Slot* taken = built[random() % built.size()];
                undone.emplace_back(taken, taken->Module);
                taken->Module = nullptr;
                map->BuildSlot(*taken);
                data->ClearOutdatedSlots();
            }
            // The undone collapses come back as the solver would redo them.
            for (auto [slot, module] : undone)
            {
                slot->Module = module;
                map->BuildSlot(*slot);
            }
            undone.clear();
            data->ClearOutdatedSlots();
        }
        RegistrySnapshot stepwise = RegistrySnapshot::Of(*data);
        ASSERT_FALSE(stepwise.Rooms.empty());
        ASSERT_FALSE(stepwise.Portals.empty());

        SceneObject* freshObject = scene.CreateObject("Fresh");
        auto* fresh = freshObject->AddComponent<CullingData>();
        fresh->Initialize(*map);
        for (Slot* slot : builtSlots(grid))
            fresh->AddSlot(*slot);
        fresh->ClearOutdatedSlots();
        RegistrySnapshot direct = RegistrySnapshot::Of(*fresh);

        EXPECT_EQ(stepwise.Rooms, direct.Rooms);
        EXPECT_EQ(stepwise.Portals, direct.Portals);
        EXPECT_EQ(stepwise.ChunkBlocks, direct.ChunkBlocks);
        for (const std::string& portal : stepwise.Portals)
            EXPECT_EQ(portal.find("unregistered"), std::string::npos) << portal;
    }
}
