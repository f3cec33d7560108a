/*
 * Derives a block's tint from its position on demand, storing nothing per block: IndexAt hashes
 * the slot's district with the seed, and Tint looks that index up in a constant table, while
 * Paints separately decides which prototypes are tinted.
 */
#include "catalogue/BlockPalette.h"

#include "catalogue/ModulePrototype.h"
#include "engine/math/FloorDivide.h"
#include "engine/scene/SceneObject.h"

#include <array>
#include <cassert>

namespace
{
// Terracotta as built, pale sandstone, grey-blue concrete, dark brick and ochre render.
constexpr std::array<Color, BlockPalette::COUNT> TINTS{{{1.0f, 1.0f, 1.0f},
                                                        {1.08f, 1.28f, 1.38f},
                                                        {0.82f, 1.05f, 1.32f},
                                                        {0.78f, 0.72f, 0.74f},
                                                        {1.12f, 1.16f, 0.82f}}};

uint64_t mix(uint64_t h)
{
    // The finaliser of MurmurHash3: every input bit moves every output bit.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}
} // namespace

bool BlockPalette::Paints(const ModulePrototype& prototype)
{
    if (prototype.IsInterior)
        return true;
    // Searching from position 0 matches only a prefix: "RoofFlat" passes, "FlatRoof" does not.
    const SceneObject* object = prototype.Object();
    return object && object->Name.rfind("Roof", 0) == 0;
}

int BlockPalette::IndexAt(Vec3i slot, uint64_t seed)
{
    const auto dx = static_cast<uint32_t>(FloorDivide(slot.x, DISTRICT));
    // The unsigned cast stops a negative dz from sign-extending over dx's upper half in the key
    // below: -1 becomes 0xFFFFFFFF.
    const auto dz = static_cast<uint32_t>(FloorDivide(slot.z, DISTRICT));
    const uint64_t h = mix(seed ^ mix((static_cast<uint64_t>(dx) << 32) | dz));
    return static_cast<int>(h % COUNT);
}

Color BlockPalette::Tint(int index)
{
    // Callers must keep to 0..4, as IndexAt does; NDEBUG builds drop this check.
    assert(index >= 0 && index < COUNT);
    return TINTS[static_cast<size_t>(index)];
}
