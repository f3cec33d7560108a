#pragma once

#include "catalogue/ModuleData.h"
#include "solver/AbstractMap.h"
#include "solver/Slot.h"

#include <memory>
#include <optional>
#include <vector>

// A box of Size.x x Size.y x Size.z slots, bounded in height and repeating in x and z: leaving one
// side re-enters from the opposite one (or, made with Edges::Closed, a box with no cells beyond
// its sides). All slots exist from construction on.
class TilingMap : public AbstractMap
{
public:
    // What lies beyond the sides in x and z.
    enum class Edges
    {
        // The opposite side: the map repeats.
        Repeat,
        // Nothing: the box ends there, like it does above and below.
        Closed,
    };

    // A map of `size` cells (every component >= 1) for catalogue (by default the current one,
    // read once here), each slot with every module a candidate. Throws like AbstractMap's
    // constructor. A map one cell wide in x or z has slots that are their own neighbours; a
    // module that cannot stand beside itself then fails there like any contradiction.
    explicit TilingMap(Vec3i size, std::optional<uint64_t> seed = std::nullopt,
                       std::span<const Module> catalogue = ModuleData::Current(),
                       Edges edges = Edges::Repeat);
    ~TilingMap() override;

    // Slots along x, y and z.
    const Vec3i Size;
    // Whether the sides repeat.
    const Edges SideEdges;

    // The slot a position denotes, wrapping x and z (null beyond the sides of a closed box); null
    // above or below the box.
    Slot* GetSlot(Vec3i position) override;
    // Every slot once: x outermost, then y, then z innermost.
    SlotSequence GetAllSlots() override;
    // Applies each constraint to every slot of its layer (RelativeY, negative from the top) on the
    // faces its direction names. Throws std::out_of_range for a layer the box does not have, or
    // CollapseFailedException when a slot is left without candidates.
    void ApplyBoundaryConstraints(std::span<const BoundaryConstraint> constraints) override;

private:
    // Destroys the slots made so far and frees their storage.
    void releaseSlots();
    Slot* at(int x, int y, int z) { return slots + (static_cast<size_t>(x) * Size.y + y) * Size.z + z; }

    // All slots in one piece, each made in place once: a new map allocates once for them (and
    // once for their states and once for their count tables, see AbstractMap::reserveSlots).
    Slot* slots = nullptr;
    size_t slotCount = 0;
    size_t slotsBuilt = 0;
};
