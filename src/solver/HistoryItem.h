#pragma once

#include "catalogue/ModuleSet.h"
#include "engine/math/Vec3i.h"

#include <unordered_map>
#include <utility>
#include <vector>

class Slot;

// The record of one collapse: for each position touched, the modules removed there, in the order
// the positions were first recorded.
class HistoryItem
{
public:
    // An empty record of the collapse of `slot`.
    explicit HistoryItem(::Slot* slot) : Slot(slot) {}

    // The slot that was collapsed.
    ::Slot* const Slot;

    // The removal set for position, created empty (and placed last) on first use.
    ModuleSet& RemovedAt(Vec3i position);
    // Every recorded position with its removals, in order of first recording.
    const std::vector<std::pair<Vec3i, ModuleSet>>& RemovedModules() const { return removed; }

private:
    std::vector<std::pair<Vec3i, ModuleSet>> removed;
    std::unordered_map<Vec3i, size_t> positions;
};
