#include "solver/InfiniteMap.h"

#include "catalogue/Module.h"
#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"

#include <cmath>
#include <fmt/format.h>
#include <stdexcept>
#include <unordered_set>

InfiniteMap::InfiniteMap(int height, std::optional<uint64_t> seed, std::span<const Module> catalogue)
    : AbstractMap(seed, catalogue), Height(height), defaultColumn(Vec3i(1, height, 1), seed, catalogue)
{
}

uint64_t InfiniteMap::blockKey(Vec3i p)
{
    // Arithmetic shifts round towards minus infinity, so negative coordinates find their block.
    const auto bx = static_cast<uint32_t>(p.x >> 4);
    const auto bz = static_cast<uint32_t>(p.z >> 4);
    static_assert(BLOCK_COLUMNS == 16, "the shifts and masks assume 16 columns");
    return (uint64_t{bx} << 32) | bz;
}

size_t InfiniteMap::indexInBlock(Vec3i p) const
{
    return (static_cast<size_t>(p.x & 15) * static_cast<size_t>(Height) + static_cast<size_t>(p.y)) * 16 +
           static_cast<size_t>(p.z & 15);
}

Slot* InfiniteMap::existing(Vec3i p) const
{
    if (p.y >= Height || p.y < 0)
        return nullptr;
    auto found = blocks.find(blockKey(p));
    if (found == blocks.end())
        return nullptr;
    std::optional<Slot>& slot = found->second.slots[indexInBlock(p)];
    return slot ? &*slot : nullptr;
}

Slot* InfiniteMap::GetSlot(Vec3i p)
{
    if (p.y >= Height || p.y < 0)
        return nullptr;
    auto [found, inserted] = blocks.try_emplace(blockKey(p));
    Block& block = found->second;
    if (inserted)
    {
        const size_t size = static_cast<size_t>(BLOCK_COLUMNS) * BLOCK_COLUMNS * static_cast<size_t>(Height);
        block.slots = std::make_unique<std::optional<Slot>[]>(size);
        block.missed = std::make_unique<bool[]>(size);
    }
    const size_t index = indexInBlock(p);
    std::optional<Slot>& slot = block.slots[index];
    if (slot)
        return &*slot;
    if (IsOutsideOfRangeLimit(p))
    {
        block.missed[index] = true;
        return nullptr;
    }
    slot.emplace(p, this, *defaultColumn.GetSlot(p));
    slotCount++;
    withCounts.push_back(&*slot);
    if (block.missed[index])
    {
        block.missed[index] = false;
        // Removals next to this position were not counted here while it had no slot.
        for (int d = 0; d < 6; d++)
            if (Slot* neighbour = existing(p + Orientations::Direction()[d]))
                slot->recountSupport(d, *neighbour);
    }
    return &*slot;
}

SlotSequence InfiniteMap::GetAllSlots()
{
    const size_t size = static_cast<size_t>(BLOCK_COLUMNS) * BLOCK_COLUMNS * static_cast<size_t>(Height);
    return SlotSequence(
        [this, size, block = blocks.begin(), index = size_t{0}]() mutable -> Slot*
        {
            for (; block != blocks.end(); ++block, index = 0)
                for (; index < size; index++)
                    if (std::optional<Slot>& slot = block->second.slots[index])
                    {
                        index++;
                        return &*slot;
                    }
            return nullptr;
        });
}

size_t InfiniteMap::MemoryBytes() const
{
    const size_t perBlock = static_cast<size_t>(BLOCK_COLUMNS) * BLOCK_COLUMNS * static_cast<size_t>(Height) *
                            (sizeof(std::optional<Slot>) + sizeof(bool));
    // A hash node holds the key, the block's two pointers and the link; a bucket one pointer.
    const size_t node = sizeof(void*) + sizeof(uint64_t) + sizeof(Block) + sizeof(void*);
    size_t bytes = blocks.size() * (perBlock + node);
    const size_t stateBytes =
        sizeof(SlotState) + (ModuleCount() > 256 ? sizeof(uint64_t) * ((ModuleCount() + 63) / 64) : 0);
    bytes += LiveStates() * stateBytes;
    bytes += LiveCountTables() * sizeof(int16_t) * countTableLength();
    return bytes;
}

bool InfiniteMap::IsOutsideOfRangeLimit(Vec3i position) const
{
    const int64_t dx = static_cast<int64_t>(position.x) - rangeLimitCenter.x;
    const int64_t dy = static_cast<int64_t>(position.y) - rangeLimitCenter.y;
    const int64_t dz = static_cast<int64_t>(position.z) - rangeLimitCenter.z;
    const int64_t squared = dx * dx + dy * dy + dz * dz;
    return std::sqrt(static_cast<double>(squared)) > static_cast<double>(RangeLimit);
}

void InfiniteMap::ApplyBoundaryConstraints(std::span<const BoundaryConstraint> constraints)
{
    for (size_t i = 0; i < constraints.size(); i++)
    {
        const BoundaryConstraint& constraint = constraints[i];
        const int y = constraint.Layer(Height, i);
        for (int face : constraint.Faces())
        {
            Slot* slot = defaultColumn.GetSlot({0, y, 0});
            if (constraint.Mode == BoundaryConstraint::ConstraintMode::EnforceConnector)
                slot->EnforceConnector(face, constraint.Connector);
            else
                slot->ExcludeConnector(face, constraint.Connector);
        }
    }
    // New slots copy the column's cached entropy, so bring it up to date once here.
    for (Slot* slot : defaultColumn.GetAllSlots())
        slot->Modules().Entropy();
}

void InfiniteMap::CollapseChunk(Vec3i address, int chunkSize)
{
    const Vec3i start = address * chunkSize;
    rangeLimitCenter = start + Vec3i(chunkSize / 2, 0, chunkSize / 2);
    RangeLimit = chunkSize + 20;
    Collapse(start, {chunkSize, Height, chunkSize});
    compactFarSlots();
}

void InfiniteMap::compactFarSlots()
{
    const int64_t reach = static_cast<int64_t>(RangeLimit) * COMPACT_DISTANCE;
    size_t kept = 0;
    for (Slot* slot : withCounts)
    {
        if (slot->Forgotten() || !slot->state->Health)
            continue;
        const int64_t dx = slot->Position.x - rangeLimitCenter.x, dz = slot->Position.z - rangeLimitCenter.z;
        const bool far = dx * dx + dz * dz > reach * reach;
        if (far && slot->state->HeapIndex < 0 && slot->state->PendingIndex < 0)
            compactSlot(slot);
        else
            withCounts[kept++] = slot;
    }
    withCounts.resize(kept);
}

const int16_t* InfiniteMap::absentNeighbourCounts(const Slot& slot)
{
    // A slot never made beside this one still holds what the default column allows, and the
    // column slot at this height counts exactly that from every side.
    return defaultColumn.GetSlot({0, slot.Position.y, 0})->state->Health;
}

Slot* InfiniteMap::GetDefaultSlot(int y)
{
    return defaultColumn.GetSlot({0, y, 0});
}

void InfiniteMap::OnHitRangeLimit(Vec3i position, const ModuleSet& modulesToRemove)
{
    if (muteRangeLimitWarning)
        return;
    if (position.y < 0 || position.y >= Height)
        return;
    std::string message = "Hit range limit at " + position.ToString() + ". Module(s) to be removed:\n";
    std::unordered_set<const SceneObject*> named;
    for (const Module& module : modulesToRemove)
    {
        const SceneObject* object = module.Prototype->Object();
        if (named.insert(object).second)
            message += object->Name + "\n";
    }
    Log::Warning(message);
    muteRangeLimitWarning = true;
}
