#include "solver/PendingRemovals.h"

#include "solver/Slot.h"
#include "solver/SlotState.h"

#include <cassert>

ModuleSet& PendingRemovals::queue(Slot* slot)
{
    SlotState& state = *slot->state;
    if (tail == entries.size())
        entries.push_back({slot, ModuleSet::Of(catalogue)});
    else
    {
        entries[tail].slot = slot;
        entries[tail].modules.Clear();
    }
    state.PendingIndex = static_cast<int>(tail);
    return entries[tail++].modules;
}

Slot* PendingRemovals::Dequeue(ModuleSet& removals)
{
    assert(Any());
    Entry& entry = entries[head++];
    removals.Assign(entry.modules);
    // A slot forgotten while it waited has no state left to update.
    if (entry.slot->state)
        entry.slot->state->PendingIndex = -1;
    // An emptied queue starts again at the front, so the entries are reused instead of growing.
    if (head == tail)
        head = tail = 0;
    return entry.slot;
}

std::pair<Vec3i, ModuleSet> PendingRemovals::Dequeue()
{
    ModuleSet removals = ModuleSet::Of(catalogue);
    Slot* slot = Dequeue(removals);
    return {slot->Position, std::move(removals)};
}

void PendingRemovals::Clear()
{
    for (size_t i = head; i < tail; i++)
        if (entries[i].slot->state)
            entries[i].slot->state->PendingIndex = -1;
    head = tail = 0;
}
