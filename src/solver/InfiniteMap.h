#pragma once

#include "catalogue/ModuleData.h"
#include "solver/AbstractMap.h"
#include "solver/Slot.h"
#include "solver/TilingMap.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

// The endless map: Height layers, unbounded in x and z. A slot is created on first lookup when it
// lies within the range limit, as a copy of the default column's slot at its height (the column
// carries the boundary constraints and their propagation). Slots are stored in blocks of
// BLOCK_COLUMNS x BLOCK_COLUMNS columns; a block far from the player whose slots nothing refers to
// any more can be kept in compact form (a module index per slot, the candidates of the few open
// ones) and is made whole again, slot for slot as it was, the first time anything looks into it.
// Used only under the map lock, since even a lookup may create a slot (see AbstractMap for the
// calls that need no lock).
class InfiniteMap : public AbstractMap
{
public:
    // Columns along x and z in one block of slot storage.
    static constexpr int BLOCK_COLUMNS = 16;

    // A map of `height` layers (>= 1) for catalogue (by default the current one, read once
    // here; it must outlive the map). Throws std::logic_error "Module data was not available,
    // please create module data first." for an empty catalogue. A seed makes runs reproducible.
    explicit InfiniteMap(int height, std::optional<uint64_t> seed = std::nullopt,
                         std::span<const Module> catalogue = ModuleData::Current());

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
    // Whether position lies strictly further than RangeLimit from the centre (Euclidean, in
    // slots, squared in 64 bits so no distance overflows).
    bool IsOutsideOfRangeLimit(Vec3i position) const;
    // The default column's slot at height y; null outside 0 .. Height - 1.
    Slot* GetDefaultSlot(int y);
    // Whether a slot exists at position; never creates one (nor makes a compact block whole).
    bool IsSlotInitialized(Vec3i position) const;
    // Number of slots created so far.
    size_t SlotCount() const { return slotCount; }
    // Puts into compact form up to maxBlocks blocks of slots whose columns all lie horizontally
    // farther than distance slots from center and whose slots nothing refers to: every slot is
    // forgotten (collapsed and out of the history) or open and untouched by the history, the work
    // area and the removal queue, and none has a live scene object. The caller vouches for the
    // rest: no slot of such a block is in the build queue or held by a pointer of its own.
    // Returns the number of blocks compacted. A block that could not be compacted is tried again
    // only after a while.
    size_t CompactFarBlocks(Vec3i center, int distance, size_t maxBlocks);
    // Whether the block holding position is in compact form.
    bool IsBlockCompact(Vec3i position) const;
    // Blocks of slots held whole, and in compact form (statistics).
    size_t ResidentBlocks() const { return residentKeys.size(); }
    size_t CompactBlocks() const { return blocks.size() - residentKeys.size(); }
    // Bytes held by slot storage and solver states (an estimate from the sizes of the parts).
    size_t MemoryBytes() const;
    // Generates the chunk at address (x, 0, z): the chunkSize x Height x chunkSize slots from
    // address * chunkSize, with the range limit moved to the chunk's centre and set to
    // chunkSize + 20 first, so propagation creates slots only near it. Throws like Collapse.
    // After a finished chunk, slots further than COMPACT_DISTANCE range limits from it drop
    // their support counts (they are counted again from their neighbours if ever needed).
    void CollapseChunk(Vec3i address, int chunkSize);
    // How many range limits away from the chunk just generated a slot keeps its counts.
    static constexpr int COMPACT_DISTANCE = 2;
    // Logs once per map that a removal stopped at the range limit (a diagnostic for callers).
    void OnHitRangeLimit(Vec3i position, const ModuleSet& modulesToRemove);

protected:
    Slot* peekSlot(Vec3i position) override { return existing(position); }
    // Forgotten slots are packed away with their block and cannot be opened again.
    bool restartsNeighbourhoods() const override { return false; }
    const int16_t* absentNeighbourCounts(const Slot& slot) override;
    void noteCounts(Slot* slot) override { withCounts.push_back(slot); }

private:
    // Drops the counts of the slots far from the range limit's centre.
    void compactFarSlots();

    // A block in compact form. Every slot has a code (0 none, 1 .. ModuleCount the forgotten
    // slot's module index + 1, the open code an open slot); a slot whose code is the one of the
    // slot before it (in storage order; before the first, 0) has its bit set in the first words
    // of bits, and the codes of the others follow one another in bytes, one or two bytes each.
    // The missed marks follow in bits only when one is set. After the codes, from openStart, the
    // open slots' state numbers (among the map's open states) in slot order, seven bits a byte.
    // Most slots repeat the one before them (streets, roofs, empty air), so a block takes about
    // half of the byte a slot it took as a plain table.
    struct CompactBlock
    {
        std::vector<uint64_t> bits;
        std::vector<uint8_t> bytes;
        uint32_t openStart = 0;
    };
    // The slots of BLOCK_COLUMNS x BLOCK_COLUMNS columns, made in one piece when the first of
    // them is looked up: a slot costs its own few bytes here, and its solver state only while it
    // can still change. Either whole (slots, missed) or compact.
    struct Block
    {
        std::unique_ptr<std::optional<Slot>[]> slots;
        // Positions where a lookup found no slot because of the range limit. A neighbour may
        // have changed meanwhile, so a slot created there recounts its support.
        std::unique_ptr<bool[]> missed;
        std::unique_ptr<CompactBlock> compact;
        // Compaction attempts (of the whole map) before this block is tried again, and the wait
        // after the next failure.
        uint64_t retryAt = 0;
        uint64_t backoff = 1;
    };

    static uint64_t blockKey(Vec3i position);
    static Vec3i blockOrigin(uint64_t key);
    size_t indexInBlock(Vec3i position) const;
    Vec3i positionInBlock(uint64_t key, size_t index) const;
    size_t blockSize() const;
    // The slot at position if it exists (a compact block is made whole first).
    Slot* existing(Vec3i position);
    // Makes a compact block whole again.
    void expand(uint64_t key, Block& block);
    // Tries to put a whole block into compact form; false when one of its slots is still in use.
    bool compact(uint64_t key, Block& block);
    bool compactable(const Slot& slot) const;
    uint32_t codeAt(const CompactBlock& block, size_t index) const;
    // Whether codes take two bytes (the open code must lie beyond every module's).
    bool wideCodes() const;

    std::unordered_map<uint64_t, Block> blocks;
    // The states of the open slots of compact blocks, each kept once: what the solver needs to go
    // on with such a slot exactly as it was (candidate words, count, entropy and weight sums, as
    // bytes; the support counts are counted again from the neighbours when needed), one record
    // of openRecordSize() bytes after another, found again through an open-addressing table of
    // record numbers + 1 (0 for a free place). Far open slots at the edges of the generated
    // ground mostly share a few states.
    std::vector<uint8_t> openRecords;
    std::vector<uint32_t> openTable;
    size_t openCount = 0;
    std::vector<uint8_t> recordScratch;
    size_t openRecordSize();
    // The number of the record equal to recordScratch, added when new.
    uint32_t internOpenState();
    // The keys of the blocks held whole.
    std::vector<uint64_t> residentKeys;
    uint64_t compactionAttempts = 0;
    // The serial of the newest history record that left the history: a slot whose removals were
    // last recorded no later than that is in no record still held.
    uint64_t forgottenSerial = 0;
    size_t slotCount = 0;
    // Slots that got support counts since the last sweep or kept them through it.
    std::vector<Slot*> withCounts;
    TilingMap defaultColumn;
    bool muteRangeLimitWarning = false;
};
