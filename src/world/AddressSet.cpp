/*
 * Stores each address as one bit: floor division picks the tile, and the remainder within it picks
 * the word and bit. Insert and erase change the count only when a bit really flips, so it matches
 * the bits set.
 */
#include "world/AddressSet.h"

#include "engine/math/FloorDivide.h"

Vec3i AddressSet::tileOf(Vec3i address)
{
    // Rounding down keeps the offsets in indexOf within 0 to 7 for negative addresses too: -1 lies
    // in tile -1 at offset 7.
    return {FloorDivide(address.x, TILE), FloorDivide(address.y, TILE), FloorDivide(address.z, TILE)};
}

int AddressSet::indexOf(Vec3i address)
{
    const Vec3i tile = tileOf(address);
    const int x = address.x - tile.x * TILE, y = address.y - tile.y * TILE, z = address.z - tile.z * TILE;
    // Offsets (1, 2, 3) give 83, which is bit 19 of word 1.
    return (x * TILE + y) * TILE + z;
}

AddressSet::AddressSet(std::initializer_list<Vec3i> addresses)
{
    for (Vec3i address : addresses)
        insert(address);
}

bool AddressSet::insert(Vec3i address)
{
    // A missing tile is created with all bits zero, so the insert that creates it also sets its
    // first bit.
    Bits& bits = tiles[tileOf(address)];
    const int index = indexOf(address);
    const uint64_t mask = uint64_t{1} << (index % 64);
    if (bits[static_cast<size_t>(index / 64)] & mask)
        return false;
    bits[static_cast<size_t>(index / 64)] |= mask;
    count++;
    return true;
}

size_t AddressSet::erase(Vec3i address)
{
    auto found = tiles.find(tileOf(address));
    if (found == tiles.end())
        return 0;
    const int index = indexOf(address);
    const uint64_t mask = uint64_t{1} << (index % 64);
    uint64_t& word = found->second[static_cast<size_t>(index / 64)];
    if (!(word & mask))
        return 0;
    word &= ~mask;
    count--;
    bool empty = true;
    for (uint64_t w : found->second)
        empty = empty && w == 0;
    if (empty)
        tiles.erase(found);
    return 1;
}

bool AddressSet::contains(Vec3i address) const
{
    auto found = tiles.find(tileOf(address));
    if (found == tiles.end())
        return false;
    const int index = indexOf(address);
    return (found->second[static_cast<size_t>(index / 64)] >> (index % 64)) & 1u;
}

void AddressSet::clear()
{
    tiles = {};
    count = 0;
}
