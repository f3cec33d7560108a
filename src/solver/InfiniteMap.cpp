/*
 * Grows a map of unbounded x and z on demand, keeping slots in hashed blocks of 16 by 16 columns.
 * GetSlot makes a missing slot as a copy of the default column's slot, so boundary constraints act
 * through that column. CollapseChunk sets the range limit, runs the shared collapse loop and then
 * drops support counts of distant slots. CompactFarBlocks packs whole distant blocks into a
 * run-coded form, which existing, GetSlot and GetAllSlots unpack on contact. The packing relies on
 * residentKeys, withCounts and the shared store of open-slot records staying in step with the
 * blocks.
 */
#include "solver/InfiniteMap.h"

#include "catalogue/Module.h"
#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>
#include <unordered_set>

namespace
{
// The code of an open slot in a compact block, for one- and two-byte codes.
constexpr uint32_t OPEN_CODE_1 = 0xFF;
constexpr uint32_t OPEN_CODE_2 = 0xFFFF;
} // namespace

// Wraps the overflow handler the base installed instead of replacing it: the old one is moved into
// the lambda and still runs for the record.
InfiniteMap::InfiniteMap(int height, std::optional<uint64_t> seed, std::span<const Module> catalogue)
    : AbstractMap(seed, catalogue), Height(height), defaultColumn(Vec3i(1, height, 1), seed, catalogue)
{
    // Noted before the record goes: from then on no record still held names what it named.
    History().OnOverflow = [this, forget = std::move(History().OnOverflow)](HistoryItem& item)
    {
        // compactable compares a slot's HistoryStamp with this serial to tell whether a held
        // record may still name the slot.
        forgottenSerial = item.Serial;
        forget(item);
    };
}

// Undoes blockKey. The halves go through uint32_t to int32_t to get their sign back: a half of
// 0xFFFFFFFF becomes block -1, whose origin is -16.
Vec3i InfiniteMap::blockOrigin(uint64_t key)
{
    const auto bx = static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
    const auto bz = static_cast<int32_t>(static_cast<uint32_t>(key));
    return {bx * BLOCK_COLUMNS, 0, bz * BLOCK_COLUMNS};
}

size_t InfiniteMap::blockSize() const
{
    return static_cast<size_t>(BLOCK_COLUMNS) * BLOCK_COLUMNS * static_cast<size_t>(Height);
}

// Inverse of indexInBlock, with z running fastest, then y, then x. At Height 4, index 85 gives z =
// 85 % 16 = 5, y = 5 % 4 = 1 and x = 85 / 64 = 1.
Vec3i InfiniteMap::positionInBlock(uint64_t key, size_t index) const
{
    const Vec3i origin = blockOrigin(key);
    const auto z = static_cast<int>(index % 16);
    const auto y = static_cast<int>((index / 16) % static_cast<size_t>(Height));
    const auto x = static_cast<int>(index / (16 * static_cast<size_t>(Height)));
    return {origin.x + x, y, origin.z + z};
}

// The height takes no part in the key, so one block spans every layer of its columns.
uint64_t InfiniteMap::blockKey(Vec3i p)
{
    // Arithmetic shifts round towards minus infinity, so negative coordinates find their block.
    const auto bx = static_cast<uint32_t>(p.x >> 4);
    const auto bz = static_cast<uint32_t>(p.z >> 4);
    static_assert(BLOCK_COLUMNS == 16, "the shifts and masks assume 16 columns");
    return (uint64_t{bx} << 32) | bz;
}

// The masks wrap negative coordinates into the block as well: x = -1 gives 15. Only y is used as
// it is, so callers check it against Height first.
size_t InfiniteMap::indexInBlock(Vec3i p) const
{
    return (static_cast<size_t>(p.x & 15) * static_cast<size_t>(Height) + static_cast<size_t>(p.y)) * 16 +
           static_cast<size_t>(p.z & 15);
}

// Reads one code without unpacking the block. For the codes 0, 3, 3, 0xFF the repeat bits are 1,
// 0, 1, 0 and the stored bytes 3, 0xFF. Index 2 repeats, so its holder is slot 1; one repeat lies
// before that, which makes it literal 0, the code 3.
uint32_t InfiniteMap::codeAt(const CompactBlock& block, size_t index) const
{
    // The nearest slot at or before index that does not repeat the one before it holds the code;
    // the repeating slots before that one tell which of the codes it is.
    size_t word = index / 64;
    // The mask keeps the bits up to and including index; for index % 64 = 5 the shift is 58 and
    // bits 0 to 5 remain.
    uint64_t fresh = ~block.bits[word] & (~uint64_t{0} >> (63 - index % 64));
    while (fresh == 0)
    {
        // Everything from the block's start repeats the 0 that compact assumes before the first
        // slot, so there is no slot here.
        if (word == 0)
            return 0;
        fresh = ~block.bits[--word];
    }
    const size_t holder = word * 64 + 63 - static_cast<size_t>(std::countl_zero(fresh));
    size_t repeats = 0;
    for (size_t w = 0; w < holder / 64; w++)
        repeats += static_cast<size_t>(std::popcount(block.bits[w]));
    // A holder on a word boundary has no earlier bits in its word, and the shift by 64 it would
    // ask for is undefined.
    if (holder % 64 != 0)
        repeats += static_cast<size_t>(
            std::popcount(block.bits[holder / 64] & (~uint64_t{0} >> (64 - holder % 64))));
    // Each slot before the holder that is not a repeat stored exactly one code, so their number is
    // the holder's place among the codes.
    const size_t literal = holder - repeats;
    if (!wideCodes())
        return block.bytes[literal];
    return block.bytes[2 * literal] | (static_cast<uint32_t>(block.bytes[2 * literal + 1]) << 8);
}

// Answers from the packed codes when the block is compact, so asking does not unpack it. Code 0
// stands for a cell without a slot.
bool InfiniteMap::IsSlotInitialized(Vec3i p) const
{
    if (p.y >= Height || p.y < 0)
        return false;
    auto found = blocks.find(blockKey(p));
    if (found == blocks.end())
        return false;
    const Block& block = found->second;
    if (block.compact)
        return codeAt(*block.compact, indexInBlock(p)) != 0;
    return block.slots[indexInBlock(p)].has_value();
}

bool InfiniteMap::IsBlockCompact(Vec3i p) const
{
    auto found = blocks.find(blockKey(p));
    return found != blocks.end() && found->second.compact != nullptr;
}

// Finds a slot without ever making one, but it does unpack a compact block, because a pointer can
// only lead into the full slot array. That pointer is good until the block is compacted again.
Slot* InfiniteMap::existing(Vec3i p)
{
    if (p.y >= Height || p.y < 0)
        return nullptr;
    auto found = blocks.find(blockKey(p));
    if (found == blocks.end())
        return nullptr;
    if (found->second.compact)
        expand(found->first, found->second);
    std::optional<Slot>& slot = found->second.slots[indexInBlock(p)];
    return slot ? &*slot : nullptr;
}

// Returns null above, below and beyond the range limit. A refused position can still create its
// block, since the refusal is noted there.
Slot* InfiniteMap::GetSlot(Vec3i p)
{
    if (p.y >= Height || p.y < 0)
        return nullptr;
    auto [found, inserted] = blocks.try_emplace(blockKey(p));
    Block& block = found->second;
    if (inserted)
    {
        const size_t size = blockSize();
        block.slots = std::make_unique<std::optional<Slot>[]>(size);
        block.missed = std::make_unique<bool[]>(size);
        // CompactFarBlocks looks only at the keys listed here, so a block with a full slot array
        // has to be entered.
        residentKeys.push_back(found->first);
    }
    else if (block.compact)
        expand(found->first, block);
    const size_t index = indexInBlock(p);
    std::optional<Slot>& slot = block.slots[index];
    if (slot)
        return &*slot;
    if (IsOutsideOfRangeLimit(p))
    {
        block.missed[index] = true;
        return nullptr;
    }
    // The copy brings along the candidates that boundary constraints left in the default column at
    // this height.
    slot.emplace(p, this, *defaultColumn.GetSlot(p));
    slotCount++;
    // compactFarSlots walks this list to find counts it can drop once generation has moved away.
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

// The sequence is lazy: the lambda keeps its block and index between calls and resumes there.
SlotSequence InfiniteMap::GetAllSlots()
{
    const size_t size = blockSize();
    // Compact blocks are made whole as the walk reaches them (no entry is added or removed, so
    // the walk stays valid).
    return SlotSequence(
        [this, size, block = blocks.begin(), index = size_t{0}]() mutable -> Slot*
        {
            for (; block != blocks.end(); ++block, index = 0)
                for (; index < size; index++)
                {
                    // Unpacking happens only on entering a block. The block being walked must
                    // therefore stay unpacked until the walk leaves it, as compact frees the slot
                    // array read below.
                    if (index == 0 && block->second.compact)
                        expand(block->first, block->second);
                    if (std::optional<Slot>& slot = block->second.slots[index])
                    {
                        // Steps past the slot before handing it out; otherwise the next call would
                        // return the same one again.
                        index++;
                        return &*slot;
                    }
                }
            return nullptr;
        });
}

// An estimate put together from container sizes and the base's counters; the hash table is taken
// to have about one bucket per block.
size_t InfiniteMap::MemoryBytes() const
{
    const size_t perBlock = blockSize() * (sizeof(std::optional<Slot>) + sizeof(bool));
    // A hash node holds the key, the block and the link; a bucket one pointer.
    const size_t node = sizeof(void*) + sizeof(uint64_t) + sizeof(Block) + sizeof(void*);
    // Only resident blocks own the full slot and missed arrays, so those are charged by
    // residentKeys and not by the number of blocks.
    size_t bytes = blocks.size() * node + residentKeys.size() * (perBlock + sizeof(uint64_t));
    for (const auto& [key, block] : blocks)
        if (block.compact)
            bytes += sizeof(CompactBlock) + block.compact->bits.capacity() * sizeof(uint64_t) +
                     block.compact->bytes.capacity();
    bytes += openRecords.capacity() + openTable.capacity() * sizeof(uint32_t);
    // Beyond 256 modules the words of the candidate set are added to the state's own size: 300
    // modules take (300 + 63) / 64 = 5 words, 40 bytes.
    const size_t stateBytes =
        sizeof(SlotState) + (ModuleCount() > 256 ? sizeof(uint64_t) * ((ModuleCount() + 63) / 64) : 0);
    bytes += LiveStates() * stateBytes;
    bytes += LiveCountTables() * sizeof(int16_t) * countTableLength();
    return bytes;
}

// Measures straight-line distance with height included, and a cell exactly at the limit is still
// inside. The differences are taken in 64 bits so that cells far apart do not overflow int.
bool InfiniteMap::IsOutsideOfRangeLimit(Vec3i position) const
{
    const int64_t dx = static_cast<int64_t>(position.x) - rangeLimitCenter.x;
    const int64_t dy = static_cast<int64_t>(position.y) - rangeLimitCenter.y;
    const int64_t dz = static_cast<int64_t>(position.z) - rangeLimitCenter.z;
    const int64_t squared = dx * dx + dy * dy + dz * dz;
    return std::sqrt(static_cast<double>(squared)) > static_cast<double>(RangeLimit);
}

// Changes the default column only: slots made afterwards copy the result, while slots the map
// already holds keep their candidates. Constraints thus belong before generation.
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

// The address counts chunks. With chunkSize 8, address (-1, 0, 2) starts at (-8, 0, 16), is
// centred on (-4, 0, 20) and gets a range limit of 28. The limit must be in place before Collapse,
// because GetSlot refuses slots by it. If Collapse throws, the distant counts stay listed and a
// later chunk's pass takes them.
void InfiniteMap::CollapseChunk(Vec3i address, int chunkSize)
{
    const Vec3i start = address * chunkSize;
    rangeLimitCenter = start + Vec3i(chunkSize / 2, 0, chunkSize / 2);
    RangeLimit = chunkSize + 20;
    Collapse(start, {chunkSize, Height, chunkSize});
    compactFarSlots();
}

// Filters withCounts in place, measuring horizontally from the current chunk's centre. Slots that
// have no counts any more leave the list too.
void InfiniteMap::compactFarSlots()
{
    const int64_t reach = static_cast<int64_t>(RangeLimit) * COMPACT_DISTANCE;
    size_t kept = 0;
    for (Slot* slot : withCounts)
    {
        // Forgotten is asked first because a forgotten slot has no state to look into.
        if (slot->Forgotten() || !slot->state->Health)
            continue;
        const int64_t dx = slot->Position.x - rangeLimitCenter.x, dz = slot->Position.z - rangeLimitCenter.z;
        const bool far = dx * dx + dz * dz > reach * reach;
        // A negative index means the slot is in neither the work area nor the removal queue, as
        // compactSlot requires. A distant slot still in use stays listed for the next pass.
        if (far && slot->state->HeapIndex < 0 && slot->state->PendingIndex < 0)
            compactSlot(slot);
        else
            withCounts[kept++] = slot;
    }
    withCounts.resize(kept);
}

// Decides whether the packed form can hold all that matters about a slot. That form keeps a module
// or an open slot's candidates and sums, so an Instance would be lost.
bool InfiniteMap::compactable(const Slot& slot) const
{
    if (slot.Instance)
        return false;
    if (slot.Forgotten())
        return true;
    // A collapsed slot still in the history may be taken back; an open one the solver is working
    // on or that a held record names must stay where it is.
    const SlotState& state = *slot.state;
    return !slot.Collapsed() && state.HeapIndex < 0 && state.PendingIndex < 0 &&
           state.HistoryStamp <= forgottenSerial;
}

// Packs at most maxBlocks resident blocks lying wholly farther than distance from center, and
// returns how many it packed. A negative distance counts as 0.
size_t InfiniteMap::CompactFarBlocks(Vec3i center, int distance, size_t maxBlocks)
{
    // The number of calls serves as the clock for retryAt and backoff; expand reads it as well.
    compactionAttempts++;
    size_t compacted = 0;
    const int64_t reach = std::max(distance, 0);
    for (size_t i = 0; i < residentKeys.size() && compacted < maxBlocks;)
    {
        const uint64_t key = residentKeys[i];
        Block& block = blocks.at(key);
        const Vec3i origin = blockOrigin(key);
        // The nearest column of the block to the centre, horizontally.
        const int64_t dx = std::max<int64_t>(
            {0, int64_t{origin.x} - center.x, int64_t{center.x} - (origin.x + BLOCK_COLUMNS - 1)});
        // Along z as along x, the distance is 0 inside the block's span: for columns 16 to 31 a
        // centre at 40 gives 9 and one at 20 gives 0.
        const int64_t dz = std::max<int64_t>(
            {0, int64_t{origin.z} - center.z, int64_t{center.z} - (origin.z + BLOCK_COLUMNS - 1)});
        if (dx * dx + dz * dz <= reach * reach || block.retryAt > compactionAttempts)
        {
            i++;
            continue;
        }
        if (!compact(key, block))
        {
            // Tried again later, less often the longer it stays in use (every block is kept while
            // its chunk's objects are).
            block.retryAt = compactionAttempts + block.backoff;
            block.backoff = std::min<uint64_t>(block.backoff * 2, 1024);
            i++;
            continue;
        }
        // The last key fills the gap and i stays put, so the moved key is looked at next. compact
        // leaves this list alone, which is why the key is removed here.
        residentKeys[i] = residentKeys.back();
        residentKeys.pop_back();
        compacted++;
    }
    return compacted;
}

// Code 0 means no slot, and a module's code is its index plus one, which must not meet the open
// code. With 253 modules one byte is enough; from 254 on, codes take two.
bool InfiniteMap::wideCodes() const
{
    return ModuleCount() + 1 >= static_cast<int>(OPEN_CODE_1);
}

// The byte length of one open-slot record. The fields must match what compact appends and expand
// reads back, in kind and order; a field added to one has to be added to all three.
size_t InfiniteMap::openRecordSize()
{
    const SlotState& column = *defaultColumn.GetSlot({0, 0, 0})->state;
    return column.Modules.Words().size_bytes() + sizeof(column.Count) + sizeof(column.Entropy) +
           sizeof(column.WeightSum) + sizeof(column.PLogPSum);
}

// Returns the number of the record equal to recordScratch, storing it first if it is new, so open
// slots in the same condition share one copy. Records are only appended, which keeps the numbers
// held by compact blocks good. The table holds number + 1, leaving 0 for an empty place.
uint32_t InfiniteMap::internOpenState()
{
    const size_t size = recordScratch.size();
    auto hashOf = [size](const uint8_t* record)
    {
        uint64_t h = 0xCBF29CE484222325ull;
        for (size_t i = 0; i < size; i++)
            h = (h ^ record[i]) * 0x100000001B3ull;
        return h;
    };
    // Keeps the table at most half full, so probing always meets an empty place. With 64 places
    // the 33rd record makes it 128; sizes stay powers of two, as the masks need.
    if (2 * (openCount + 1) > openTable.size())
    {
        // Twice the places, the records placed again.
        std::vector<uint32_t> table(std::max<size_t>(64, 2 * openTable.size()), 0);
        for (uint32_t n = 0; n < openCount; n++)
        {
            size_t place = hashOf(&openRecords[n * size]) & (table.size() - 1);
            while (table[place] != 0)
                place = (place + 1) & (table.size() - 1);
            table[place] = n + 1;
        }
        openTable = std::move(table);
    }
    size_t place = hashOf(recordScratch.data()) & (openTable.size() - 1);
    // Different records can land on the same place, so the bytes decide, and probing moves on
    // until they match or a place is empty.
    for (; openTable[place] != 0; place = (place + 1) & (openTable.size() - 1))
        if (std::memcmp(&openRecords[(openTable[place] - 1) * size], recordScratch.data(), size) == 0)
            return openTable[place] - 1;
    const auto number = static_cast<uint32_t>(openCount++);
    openRecords.insert(openRecords.end(), recordScratch.begin(), recordScratch.end());
    openTable[place] = number + 1;
    return number;
}

// Packs a block, or returns false with nothing changed: the first loop tests every slot before any
// state is dropped. On success the caller has to take the key out of residentKeys.
bool InfiniteMap::compact(uint64_t key, Block& block)
{
    const size_t size = blockSize();
    for (size_t i = 0; i < size; i++)
        if (const std::optional<Slot>& slot = block.slots[i]; slot && !compactable(*slot))
            return false;
    auto form = std::make_unique<CompactBlock>();
    const bool wide = wideCodes();
    const size_t words = (size + 63) / 64;
    form->bits.assign(words, 0);
    bool anyMissed = false;
    for (size_t i = 0; i < size && !anyMissed; i++)
        anyMissed = block.missed[i];
    // The missed flags get a second run of words only when one is set; expand tells by the length
    // of bits whether they are there.
    if (anyMissed)
    {
        form->bits.resize(2 * words, 0);
        for (size_t i = 0; i < size; i++)
            if (block.missed[i])
                form->bits[words + i / 64] |= uint64_t{1} << (i % 64);
    }
    const std::span<const Module> modules = Catalogue();
    std::vector<uint32_t> open;
    // codeAt and expand start from the same 0, so empty cells at the start of a block cost no code
    // bytes.
    uint32_t previous = 0;
    for (size_t i = 0; i < size; i++)
    {
        std::optional<Slot>& slot = block.slots[i];
        uint32_t code = 0;
        if (slot && slot->Forgotten())
            code = static_cast<uint32_t>(slot->Module - modules.data()) + 1;
        else if (slot)
        {
            // Open slots share this one code whatever their candidates, so neighbouring ones still
            // pack as repeats. What tells them apart is the record number, listed separately in
            // slot order.
            code = wide ? OPEN_CODE_2 : OPEN_CODE_1;
            const SlotState& state = *slot->state;
            recordScratch.clear();
            auto append = [this](const void* data, size_t bytes)
            {
                const auto* begin = static_cast<const uint8_t*>(data);
                recordScratch.insert(recordScratch.end(), begin, begin + bytes);
            };
            // Field by field, so that padding bytes never enter the comparison of records.
            append(state.Modules.Words().data(), state.Modules.Words().size_bytes());
            append(&state.Count, sizeof(state.Count));
            append(&state.Entropy, sizeof(state.Entropy));
            append(&state.WeightSum, sizeof(state.WeightSum));
            append(&state.PLogPSum, sizeof(state.PLogPSum));
            open.push_back(internOpenState());
            // Has to follow the appends above, which read the state this call takes back.
            dropSlotState(&*slot);
        }
        if (code == previous)
            form->bits[i / 64] |= uint64_t{1} << (i % 64);
        else
        {
            form->bytes.push_back(static_cast<uint8_t>(code));
            if (wide)
                form->bytes.push_back(static_cast<uint8_t>(code >> 8));
        }
        previous = code;
    }
    form->openStart = static_cast<uint32_t>(form->bytes.size());
    // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC,
    // 0x02.
    for (uint32_t number : open)
    {
        for (; number >= 0x80; number >>= 7)
            form->bytes.push_back(static_cast<uint8_t>(number | 0x80));
        form->bytes.push_back(static_cast<uint8_t>(number));
    }
    form->bytes.shrink_to_fit();
    // Slots outside keep pointers to their neighbours here in their states: they look again.
    const Vec3i origin = blockOrigin(key);
    for (int y = 0; y < Height; y++)
        for (int k = 0; k < BLOCK_COLUMNS; k++)
        {
            // Pairs each cell bordering the block with the direction that leads from it into the
            // block, the side whose cached pointer is about to dangle.
            const std::pair<Vec3i, int> outside[] = {
                {{origin.x - 1, y, origin.z + k}, Orientations::RIGHT},
                {{origin.x + BLOCK_COLUMNS, y, origin.z + k}, Orientations::LEFT},
                {{origin.x + k, y, origin.z - 1}, Orientations::FORWARD},
                {{origin.x + k, y, origin.z + BLOCK_COLUMNS}, Orientations::BACK}};
            for (const auto& [position, towards] : outside)
            {
                // Looks in the table directly, since existing would unpack compact neighbours, and
                // those hold no slot states with pointers to clear.
                auto found = blocks.find(blockKey(position));
                if (found == blocks.end() || found->second.compact)
                    continue;
                std::optional<Slot>& neighbour = found->second.slots[indexInBlock(position)];
                if (neighbour && neighbour->state)
                    neighbour->state->Neighbors[towards] = nullptr;
            }
        }
    // The list points into this block's slot array and the test reads those slots, so the entries
    // must go before the array is freed.
    withCounts.erase(std::remove_if(withCounts.begin(), withCounts.end(),
                                    [&](const Slot* slot) { return blockKey(slot->Position) == key; }),
                     withCounts.end());
    block.slots.reset();
    block.missed.reset();
    block.compact = std::move(form);
    return true;
}

// Undoes compact, walking codes and record numbers in the order they were written. The block must
// be compact. slotCount is left alone because compact did not lower it.
void InfiniteMap::expand(uint64_t key, Block& block)
{
    const size_t size = blockSize();
    std::unique_ptr<CompactBlock> form = std::move(block.compact);
    block.slots = std::make_unique<std::optional<Slot>[]>(size);
    block.missed = std::make_unique<bool[]>(size);
    residentKeys.push_back(key);
    // A block just unpacked is probably in use, so packing waits out its backoff instead of
    // undoing this at once.
    block.retryAt = compactionAttempts + block.backoff;
    const bool wide = wideCodes();
    const uint32_t open = wide ? OPEN_CODE_2 : OPEN_CODE_1;
    const size_t words = (size + 63) / 64;
    const bool anyMissed = form->bits.size() > words;
    const std::span<const Module> modules = Catalogue();
    const size_t recordSize = openRecordSize();
    size_t nextCode = 0, nextOpen = form->openStart;
    uint32_t code = 0;
    for (size_t i = 0; i < size; i++)
    {
        block.missed[i] = anyMissed && ((form->bits[words + i / 64] >> (i % 64)) & 1u);
        // A clear bit brings a new code; a set bit keeps the one from the slot before, which is
        // why code lives outside the loop.
        if (!((form->bits[i / 64] >> (i % 64)) & 1u))
        {
            code = form->bytes[nextCode++];
            if (wide)
                code |= static_cast<uint32_t>(form->bytes[nextCode++]) << 8;
        }
        if (code == 0)
            continue;
        const Vec3i position = positionInBlock(key, i);
        // Made as a copy of the default column's slot only to have a complete slot; the packed
        // module or record then replaces what it holds.
        Slot& slot = block.slots[i].emplace(position, this, *defaultColumn.GetSlot(position));
        if (code != open)
        {
            // As it was: its module, and no state.
            slot.Module = &modules[code - 1];
            slot.Forget();
            continue;
        }
        // Puts the seven-bit groups together again: 0xAC, 0x02 gives 44 + (2 << 7) = 300.
        uint32_t number = 0;
        for (int shift = 0;; shift += 7)
        {
            const uint8_t byte = form->bytes[nextOpen++];
            number |= static_cast<uint32_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                break;
        }
        const uint8_t* record = &openRecords[number * recordSize];
        SlotState& state = *slot.state;
        const size_t wordBytes = state.Modules.Words().size_bytes();
        // The copy came with the default column's candidates, which would otherwise mix with the
        // recorded ones.
        state.Modules.Clear();
        for (size_t w = 0; w < wordBytes / sizeof(uint64_t); w++)
        {
            // Copied out because a record may start at an address not aligned for uint64_t.
            uint64_t word;
            std::memcpy(&word, record + w * sizeof(uint64_t), sizeof(word));
            // Clears the lowest set bit each round, so there is one Add per candidate; bit 3 of
            // word 1 is module 67.
            for (; word != 0; word &= word - 1)
                state.Modules.Add(static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(word))));
        }
        const uint8_t* rest = record + wordBytes;
        // Count, entropy and sums come back as stored, not recalculated, so the slot continues
        // with exactly the values it had.
        std::memcpy(&state.Count, rest, sizeof(state.Count));
        rest += sizeof(state.Count);
        std::memcpy(&state.Entropy, rest, sizeof(state.Entropy));
        rest += sizeof(state.Entropy);
        std::memcpy(&state.WeightSum, rest, sizeof(state.WeightSum));
        rest += sizeof(state.WeightSum);
        std::memcpy(&state.PLogPSum, rest, sizeof(state.PLogPSum));
        // Counted again from the neighbours when the solver needs them, as for any far slot.
        compactSlot(&slot);
    }
}

// The base's table assumes neighbours that may hold anything, which would overstate support in
// layers where boundary constraints have narrowed the default column.
const int16_t* InfiniteMap::absentNeighbourCounts(const Slot& slot)
{
    // A slot never made beside this one still holds what the default column allows, and the
    // column slot at this height counts exactly that from every side.
    return defaultColumn.GetSlot({0, slot.Position.y, 0})->healthTable();
}

// Hands out the template itself, so a change made to it shows up in slots created later.
Slot* InfiniteMap::GetDefaultSlot(int y)
{
    return defaultColumn.GetSlot({0, y, 0});
}

// Warns once and then mutes itself. Positions above or below the map return before that, so they
// do not use up the single warning.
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
        // Modules whose prototypes share an object are named once, as the set goes by object and
        // not by module.
        if (named.insert(object).second)
            message += object->Name + "\n";
    }
    Log::Warning(message);
    muteRangeLimitWarning = true;
}
