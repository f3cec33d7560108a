#include "solver/RemovalLog.h"

#include "catalogue/Module.h"

#include <algorithm>

namespace
{
// Enough for the collapses of a small map; a map that needs more doubles it.
constexpr uint64_t INITIAL_ENTRIES = 256;
} // namespace

bool RemovalLog::WordSet::Contains(const Module& module) const
{
    return Contains(module.Index);
}

RemovalLog::RemovalLog(std::span<const Module> catalogue)
    : catalogue(catalogue), wordCount(static_cast<size_t>(ModuleSet::Of(catalogue).WordCount()))
{
}

void RemovalLog::grow()
{
    // Twice the size (the first append makes the ring); the log is full, so entry i moves from
    // i & mask to i & widerMask.
    const uint64_t wider = capacity ? 2 * capacity : INITIAL_ENTRIES, widerMask = wider - 1;
    auto widerSlots = std::make_unique_for_overwrite<::Slot*[]>(wider);
    auto widerWords = std::make_unique_for_overwrite<uint64_t[]>(wider * wordCount);
    for (uint64_t i = tail; i != head; i++)
    {
        widerSlots[i & widerMask] = slots[i & mask];
        std::copy_n(words.get() + (i & mask) * wordCount, wordCount,
                    widerWords.get() + (i & widerMask) * wordCount);
    }
    slots = std::move(widerSlots);
    words = std::move(widerWords);
    capacity = wider;
    mask = widerMask;
}
