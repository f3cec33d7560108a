/*
 * Builds a seeded tile set by giving the side faces random connectors and passing the tiles to
 * TestCatalogue::Make.
 */
#include "SocketTiles.h"

#include "TestCatalogue.h"
#include "catalogue/Orientations.h"

#include <random>
#include <string>
#include <vector>

namespace SocketTiles
{
std::unique_ptr<ModuleData> Make(int modules, int kinds, uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> kind(0, kinds - 1);
    std::vector<TestCatalogue::Prototype> tiles;
    for (int i = 0; i < modules; i++)
    {
        TestCatalogue::Prototype tile;
        tile.Name = "Tile" + std::to_string(i);
        tile.Rotations = {0};
        // Adding 1 keeps side connectors apart from the default 0 of tops and bottoms. With kinds
        // = 3, tile 1 gets connector 2 on all four sides, while tile 3 onwards draws from 1 to 3.
        for (int d : Orientations::HorizontalDirections)
            tile.Faces[d] = TestCatalogue::Face{.Connector = 1 + (i < kinds ? i : kind(random))};
        tiles.push_back(tile);
    }
    return TestCatalogue::Make(tiles);
}
} // namespace SocketTiles
