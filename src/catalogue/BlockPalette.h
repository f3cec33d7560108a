#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3i.h"

#include <cstdint>

class ModulePrototype;

// The colour schemes of the city's buildings. A building block (a room storey or a roof) takes one
// of a few tints by a hash of its column's district and the map's seed, so neighbouring blocks of
// one building mostly share it, streets change from block to block of houses, and two seeds paint
// the same place differently. Ground, walkways and air keep their own colours. Any thread may ask
// for an index; the materials of the schemes are the world's (PaletteMaterials).
class BlockPalette
{
public:
    // Number of schemes.
    static constexpr int COUNT = 5;
    // Columns per district side: the blocks of one district share their scheme.
    static constexpr int DISTRICT = 3;

    // Whether blocks of this prototype are painted (rooms and roofs).
    static bool Paints(const ModulePrototype& prototype);
    // The scheme of the slot at `slot` (its height does not matter), 0 .. COUNT - 1.
    static int IndexAt(Vec3i slot, uint64_t seed);
    // The tint of a scheme, multiplied onto the block's own colours; scheme 0 leaves them alone.
    static Color Tint(int index);
};
