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
    // Twice the size: the live entries move to their places under the wider mask.
    const size_t size = entries.size() * 2;
    std::vector<Removal> wider;
    wider.reserve(size);
    for (size_t i = 0; i < size; i++)
        wider.push_back({nullptr, ModuleSet::Of(catalogue)});
    const uint64_t widerMask = size - 1;
    for (uint64_t i = tail; i != head; i++)
        std::swap(wider[i & widerMask], entries[i & mask]);
    entries.swap(wider);
    mask = widerMask;
}
