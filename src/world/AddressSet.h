#pragma once

#include "engine/math/Vec3i.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>

// A set of grid addresses (chunk addresses, slot positions) kept as bits, one tile of
// TILE x TILE x TILE addresses per map entry: the chunks a long flight generated or released
// cost a bit each instead of a hash node each. A tile whose last address is erased goes. Not
// thread-safe: its owner guards it.
class AddressSet
{
public:
    // Addresses along each axis of one tile.
    static constexpr int TILE = 8;

    AddressSet() = default;
    // A set of the given addresses.
    AddressSet(std::initializer_list<Vec3i> addresses);

    // Adds an address; true when it was not in the set.
    bool insert(Vec3i address);
    // Removes an address; the number removed (0 or 1).
    size_t erase(Vec3i address);
    // Whether the address is in the set.
    bool contains(Vec3i address) const;
    // Number of addresses in the set.
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // Removes every address and lets go of the tiles.
    void clear();
    // Number of tiles held (each a map entry of TILE^3 bits).
    size_t TileCount() const { return tiles.size(); }
    // Calls f(address) for every address in the set, in no defined order.
    template <class F> void ForEach(F&& f) const
    {
        for (const auto& [key, bits] : tiles)
            for (size_t w = 0; w < bits.size(); w++)
                for (uint64_t word = bits[w]; word != 0; word &= word - 1)
                {
                    const int index = static_cast<int>(w * 64) + std::countr_zero(word);
                    f(Vec3i{key.x * TILE + index / (TILE * TILE), key.y * TILE + (index / TILE) % TILE,
                            key.z * TILE + index % TILE});
                }
    }

private:
    using Bits = std::array<uint64_t, TILE * TILE * TILE / 64>;
    static Vec3i tileOf(Vec3i address);
    static int indexOf(Vec3i address);

    std::unordered_map<Vec3i, Bits, Vec3iHash> tiles;
    size_t count = 0;
};
