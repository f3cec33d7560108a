#include "world/AddressSet.h"

#include <gtest/gtest.h>
#include <random>
#include <unordered_set>

namespace
{
// Insertions and removals across tile borders and below zero against a hash set of the same
// addresses: the answers, the size and every address listed agree after each step.
TEST(AddressSet, AgreesWithAHashSetAcrossTileBordersAndBelowZero)
{
    AddressSet bits;
    std::unordered_set<Vec3i, Vec3iHash> reference;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-20, 20);
    for (int step = 0; step < 4000; step++)
    {
        const Vec3i address{coordinate(random), coordinate(random) / 4, coordinate(random)};
        if (step % 3 == 2)
            EXPECT_EQ(bits.erase(address), reference.erase(address)) << address.ToString();
        else
            EXPECT_EQ(bits.insert(address), reference.insert(address).second) << address.ToString();
    }
    EXPECT_EQ(bits.size(), reference.size());
    for (int x = -21; x <= 21; x++)
        for (int z = -21; z <= 21; z++)
            for (int y = -6; y <= 6; y++)
                ASSERT_EQ(bits.contains({x, y, z}), reference.contains({x, y, z}))
                    << Vec3i(x, y, z).ToString();
    std::unordered_set<Vec3i, Vec3iHash> listed;
    bits.ForEach([&](Vec3i address) { EXPECT_TRUE(listed.insert(address).second) << address.ToString(); });
    EXPECT_EQ(listed, reference);
}

// The addresses next to each tile border and the extremes of the grid, each alone in a set.
TEST(AddressSet, FindsEachAddressAtTheEdgesOfItsTile)
{
    const Vec3i cases[] = {{0, 0, 0},
                           {-1, 0, 0},
                           {7, 0, 0},
                           {8, 0, 0},
                           {0, -1, 0},
                           {0, 7, -8},
                           {0, 0, -9},
                           {-8, -8, -8},
                           {1 << 30, 0, -(1 << 30)},
                           {-(1 << 30), 5, (1 << 30) - 1}};
    for (Vec3i address : cases)
    {
        AddressSet set;
        set.insert(address);
        EXPECT_TRUE(set.contains(address)) << address.ToString();
        for (Vec3i other : cases)
            EXPECT_EQ(set.contains(other), other == address)
                << other.ToString() << " beside " << address.ToString();
        std::vector<Vec3i> listed;
        set.ForEach([&](Vec3i a) { listed.push_back(a); });
        EXPECT_EQ(listed, std::vector<Vec3i>{address});
    }
}

// A ribbon of chunks generated along a long flight and later released: bits in a few tiles while
// held, nothing once every address left again.
TEST(AddressSet, ATileGoesWithItsLastAddress)
{
    AddressSet set;
    for (int x = 0; x < 1000; x++)
        for (int z = -4; z < 4; z++)
            set.insert({x, 0, z});
    EXPECT_EQ(set.size(), 8000u);
    // Eight across, either side of zero: two tiles across, a tile per TILE along.
    EXPECT_LE(set.TileCount(), 2 * (1000u / AddressSet::TILE + 1));
    for (int x = 0; x < 1000; x++)
        for (int z = -4; z < 4; z++)
            set.erase({x, 0, z});
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.TileCount(), 0u);
    EXPECT_EQ(set.erase({3, 0, 3}), 0u) << "erasing what is not there";
}
} // namespace
