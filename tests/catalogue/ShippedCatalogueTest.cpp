// The shipped catalogue under the city's boundary constraints: a long run of the endless map.

#include "CatalogueFixtures.h"
#include "SolverInvariants.h"
#include "catalogue/CatalogueBuilder.h"
#include "catalogue/ModuleData.h"
#include "catalogue/Orientations.h"
#include "solver/InfiniteMap.h"
#include "solver/Slot.h"
#include "world/ChunkSpiral.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<BoundaryConstraint> CITY = TestCatalogue::CityConstraints();

TEST(ShippedCatalogue, ThousandChunksOfTheCityAreLegal)
{
    auto data = ModuleData::Load(std::filesystem::path(EC_SOURCE_DIR) / "assets" / "catalogue.json");
    ASSERT_EQ(CatalogueBuilder::FindUnreachable(*data), "");
    InfiniteMap map(6, 20261223);
    map.ApplyBoundaryConstraints(CITY);
    // Chunks of 4 x 6 x 4 in a square spiral, the range limit moved to each one as the streaming
    // generator does.
    ChunkSpiral spiral;
    for (int i = 0; i < 1000; i++, spiral.Next())
        map.CollapseChunk(spiral.Current(), 4);
    EXPECT_EQ(SolverInvariants::CheckLegalNeighbours(map), "");
    // The bottom layer is ground and the top layer open to the sky everywhere.
    for (Slot* slot : map.GetAllSlots())
    {
        if (!slot->Collapsed())
            continue;
        if (slot->Position.y == 0)
        {
            ASSERT_TRUE(slot->Module->Fits(Orientations::DOWN, 5)) << slot->Module->Name;
        }
        if (slot->Position.y == map.Height - 1)
        {
            ASSERT_TRUE(slot->Module->Fits(Orientations::UP, 0)) << slot->Module->Name;
        }
    }
}
} // namespace
