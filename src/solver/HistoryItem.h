#pragma once

#include "catalogue/ModuleSet.h"

#include <cstdint>
#include <span>
#include <vector>

class Slot;

// The record of one collapse: for each slot touched, the modules removed there, in the order the
// slots were first recorded. Records live in the history's ring and are reused: resetting one
// keeps the storage of its entries, so recording allocates nothing once the history is warm.
class HistoryItem
{
public:
    // One slot touched by the collapse and the modules removed there.
    struct Removal
    {
        ::Slot* Slot;
        ModuleSet Modules;
    };

    // The slot that was collapsed.
    ::Slot* Slot = nullptr;
    // A number no other record of the map had; tells a slot whether it is listed here yet.
    uint64_t Serial = 0;

    // Makes this an empty record of the collapse of slot.
    void Reset(::Slot* slot, uint64_t serial)
    {
        Slot = slot;
        Serial = serial;
        used = 0;
    }
    // Appends an empty removal set for slot (bound to catalogue) and returns its entry number.
    int Append(::Slot* slot, std::span<const Module> catalogue);
    // The removal set of entry number `entry`.
    ModuleSet& At(int entry) { return removals[static_cast<size_t>(entry)].Modules; }
    // Every recorded slot with its removals, in order of first recording.
    std::span<const Removal> RemovedModules() const { return {removals.data(), used}; }

private:
    std::vector<Removal> removals;
    size_t used = 0;
};
