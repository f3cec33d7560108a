#pragma once

#include "catalogue/ModuleSet.h"
#include "engine/math/Vec3i.h"
#include "solver/Slot.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

// The removal queue: for each slot waiting, the modules still to be removed there, slots in
// order of first arrival. Removals that arrive for a slot already waiting merge into its set.
// Each waiting slot knows its entry, so finding it costs no lookup, and entries are reused, so a
// warm queue allocates nothing. Not synchronised: the solver's thread only.
class PendingRemovals
{
public:
    // An empty queue for sets of catalogue.
    explicit PendingRemovals(std::span<const Module> catalogue) : catalogue(catalogue) {}

    // The set of modules waiting to be removed from slot, created empty and queued at the back
    // when the slot is not waiting. The reference is valid until the next call of At.
    ModuleSet& At(Slot* slot)
    {
        const int waiting = slot->state->PendingIndex;
        return waiting >= 0 ? entries[static_cast<size_t>(waiting)].modules : queue(slot);
    }
    // Whether any slot is waiting.
    bool Any() const { return head != tail; }
    // Number of slots waiting.
    size_t Count() const { return tail - head; }
    // Takes the oldest waiting slot off the queue; its modules are copied into `removals` (a set
    // of the same catalogue).
    Slot* Dequeue(ModuleSet& removals);
    // The same, with the position and a copy of the set (for inspection; may allocate).
    std::pair<Vec3i, ModuleSet> Dequeue();
    // Forgets every waiting slot.
    void Clear();

private:
    // At for a slot not waiting yet.
    ModuleSet& queue(Slot* slot);

    struct Entry
    {
        Slot* slot;
        ModuleSet modules;
    };

    std::span<const Module> catalogue;
    std::vector<Entry> entries;
    size_t head = 0;
    size_t tail = 0;
};
