/*
 * Hands out removal entries by index, reusing leftover ones before growing the list.
 */
#include "solver/HistoryItem.h"

int HistoryItem::Append(::Slot* slot, std::span<const Module> catalogue)
{
    if (used == removals.size())
        removals.push_back({slot, ModuleSet::Of(catalogue)});
    else
    {
        removals[used].Slot = slot;
        // A reused entry may still hold its former slot's modules.
        removals[used].Modules.Clear();
    }
    return static_cast<int>(used++);
}
