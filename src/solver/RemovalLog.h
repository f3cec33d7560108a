#pragma once

#include "catalogue/ModuleSet.h"

#include <cstdint>
#include <span>
#include <vector>

class Slot;

// The removals of every collapse the history holds, one entry per slot touched, in one ring that
// grows only when the history needs more entries than ever before. A history record owns the
// entries from its first to its last; records lie back to back in push order, so the newest one
// appends at the head, undoing it rewinds the head, and a record leaving the history at the
// bottom moves the tail. Entries keep their sets from one use to the next: recording a removal
// allocates nothing once the ring has its working size. Not synchronised: the solver's thread.
class RemovalLog
{
public:
    // One slot touched by a collapse and the modules removed there.
    struct Removal
    {
        ::Slot* Slot;
        ModuleSet Modules;
    };

    // An empty log for sets of catalogue.
    explicit RemovalLog(std::span<const Module> catalogue);

    // The absolute number the next entry gets.
    uint64_t Head() const { return head; }
    // Appends an empty entry for slot and returns its absolute number.
    uint64_t Append(::Slot* slot);
    // The entry with absolute number `entry` (one still in the log).
    Removal& At(uint64_t entry) { return entries[entry & mask]; }
    const Removal& At(uint64_t entry) const { return entries[entry & mask]; }
    // Drops every entry from `entry` on (the newest record was undone).
    void RewindTo(uint64_t entry) { head = entry; }
    // Drops every entry before `entry` (the oldest record left the history).
    void DropBefore(uint64_t entry) { tail = entry; }

private:
    void grow();

    std::span<const Module> catalogue;
    std::vector<Removal> entries;
    uint64_t mask;
    uint64_t head = 0;
    uint64_t tail = 0;
};
