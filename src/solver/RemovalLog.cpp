#include "solver/RemovalLog.h"

namespace
{
constexpr size_t INITIAL_ENTRIES = 1024;
} // namespace

RemovalLog::RemovalLog(std::span<const Module> catalogue) : catalogue(catalogue), mask(INITIAL_ENTRIES - 1)
{
    entries.reserve(INITIAL_ENTRIES);
    for (size_t i = 0; i < INITIAL_ENTRIES; i++)
        entries.push_back({nullptr, ModuleSet::Of(catalogue)});
}

uint64_t RemovalLog::Append(::Slot* slot)
{
    if (head - tail == entries.size())
        grow();
    Removal& entry = entries[head & mask];
    entry.Slot = slot;
    entry.Modules.Clear();
    return head++;
}

void RemovalLog::grow()
{
    // Twice the size: the entries move over with their sets and only the new half is made (a set
    // of more than 256 modules allocates its words). The log is full, so entry i sits at i & mask
    // and belongs at i & widerMask, which is the same place or the one in the new half.
    const size_t size = entries.size();
    entries.reserve(2 * size);
    for (size_t i = 0; i < size; i++)
        entries.push_back({nullptr, ModuleSet::Of(catalogue)});
    const uint64_t widerMask = 2 * size - 1;
    for (uint64_t i = tail; i != head; i++)
        if ((i & widerMask) != (i & mask))
            std::swap(entries[i & widerMask], entries[i & mask]);
    mask = widerMask;
}
