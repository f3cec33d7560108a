#pragma once

#include "catalogue/ModuleSet.h"

#include <array>
#include <cstdint>
#include <memory>

class Slot;

// The part of a slot that only the solver needs: candidates, support counts and the slot's places
// in the map's work area, removal queue and top history record. A slot that can no longer change
// (forgotten) hands its state back to the map, which gives it to the next new slot, so the
// endless map keeps states only for the slots the history can still reach. Used under the map
// lock only.
struct SlotState
{
    // A state with the given candidates and no support counts yet (the caller hands it a table,
    // or marks it fresh).
    explicit SlotState(const ModuleSet& modules) : Modules(modules) {}

    // The candidates.
    ModuleSet Modules;
    // Support counts, owned by the map's storage: for each side d, at the map's class offset for
    // d, how many of the candidates of the neighbour in direction d fall in each class of the
    // neighbour's lists towards this slot (modules with the same list form a class). A module is
    // supported from d exactly while a class whose list allows it is not empty, and the number of
    // neighbour candidates that allow it is the sum of those classes' counts. Null while the
    // counts are dropped (compacted) or still fresh.
    int16_t* Health = nullptr;
    // Neighbours found so far; a slot, once it exists, stays, so hits are kept for good.
    std::array<Slot*, 6> Neighbors{};
    // Directions in which no neighbour was found while the map had made AbsentEpoch slots; a
    // missing neighbour is looked up again once the map has made another slot.
    uint64_t AbsentEpoch = 0;
    uint8_t AbsentSides = 0;
    // Whether the counts are still those of a slot whose neighbours may hold anything (the map's
    // initial table) and no table was handed out yet: a fresh slot gets its own copy only when
    // a count first changes or is read, and until then no neighbour has lost a candidate.
    bool FreshCounts = false;
    // Number of candidates, and the sums of their weights w and of w ln w, kept up to date by
    // every change so that the entropy ln W - S / W costs nothing to read.
    int Count = 0;
    double WeightSum = 0.0;
    double PLogPSum = 0.0;
    // The entropy of the candidates from the sums (0 for a single candidate, +inf when the
    // weights give no number).
    float Entropy = 0.0f;
    // Place in the work area's heap, or -1.
    int HeapIndex = -1;
    // Entry in the removal queue, or -1.
    int PendingIndex = -1;
    // The history record this slot's removals were last written to (its serial), and the entry
    // in that record.
    uint64_t HistoryStamp = 0;
    uint64_t HistoryEntry = 0;
};
