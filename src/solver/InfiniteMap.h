#pragma once

#include "solver/AbstractMap.h"
#include "solver/Slot.h"
#include "solver/TilingMap.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

// The endless map: Height layers, unbounded in x and z. A slot is created on first lookup when it
// lies within the range limit, as a copy of the default column's slot at its height (the column
// carries the boundary constraints and their propagation). Used only under the map lock.
class InfiniteMap : public AbstractMap
{
public:
    // A map of `height` layers (>= 1). Throws std::logic_error "Module data was not available,
    // please create module data first." without a current catalogue. A seed makes runs
    // reproducible.
    explicit InfiniteMap(int height, std::optional<uint64_t> seed = std::nullopt);

    // Number of layers; valid y are 0 .. Height - 1.
    const int Height;
    // Centre of the range limit, in grid units.
    Vec3i rangeLimitCenter{0, 0, 0};
    // Radius of the range limit, in slots.
    int RangeLimit = 80;

    // The slot at position, created on first lookup inside the height and the range limit;
    // null otherwise. A slot created where the range limit once stopped a lookup takes its
    // support counts from the neighbours as they are, not from the default column.
    Slot* GetSlot(Vec3i position) override;
    // Every slot created so far, in no defined order.
    SlotSequence GetAllSlots() override;
    // Applies the constraints to the default column. Throws CollapseFailedException when a
    // constraint empties a column slot and std::out_of_range for a layer outside the height;
    // later constraints are then not applied.
    void ApplyBoundaryConstraints(std::span<const BoundaryConstraint> constraints) override;
    // Whether position lies strictly further than RangeLimit from the centre (Euclidean, in slots).
    bool IsOutsideOfRangeLimit(Vec3i position) const;
    // The default column's slot at height y; null outside 0 .. Height - 1.
    Slot* GetDefaultSlot(int y);
    // Whether a slot exists at position; never creates one.
    bool IsSlotInitialized(Vec3i position) const { return slots.contains(position); }
    // Number of slots created so far.
    size_t SlotCount() const { return slots.size(); }
    // Generates the chunk at address (x, 0, z): the chunkSize x Height x chunkSize slots from
    // address * chunkSize, with the range limit moved to the chunk's centre and set to
    // chunkSize + 20 first, so propagation creates slots only near it. Throws like Collapse.
    void CollapseChunk(Vec3i address, int chunkSize);
    // Logs once per map that a removal stopped at the range limit (a diagnostic for callers).
    void OnHitRangeLimit(Vec3i position, const ModuleSet& modulesToRemove);

private:
    std::unordered_map<Vec3i, std::unique_ptr<Slot>, Vec3iHash> slots;
    // Positions inside the layers where a lookup found no slot because of the range limit. A
    // neighbour may have changed meanwhile, so a slot created there recounts its support.
    std::unordered_set<Vec3i, Vec3iHash> missed;
    TilingMap defaultColumn;
    bool muteRangeLimitWarning = false;
};
