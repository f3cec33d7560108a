#pragma once

#include "catalogue/BoundaryConstraint.h"
#include "catalogue/ModuleSet.h"
#include "engine/math/Vec3i.h"
#include "solver/HistoryItem.h"
#include "solver/QueueDictionary.h"
#include "solver/RandomSource.h"
#include "solver/RingBuffer.h"
#include "solver/SlotSequence.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CollapseFailedException;
class Slot;

// What the two map shapes share: the initial support counts, the removal queue, the bounded
// history with undo, the collapse loop with backtracking, and the build queue for the main
// thread. The map takes no lock: every use happens under the map lock of its owner.
class AbstractMap
{
public:
    // World size of one cell.
    static constexpr float BLOCK_SIZE = 2.0f;
    // Collapses that can be undone.
    static constexpr int HISTORY_SIZE = 3000;

    using HistoryBuffer = RingBuffer<std::unique_ptr<HistoryItem>>;
    using RemovalQueueType = QueueDictionary<Vec3i, ModuleSet, Vec3iHash>;

    virtual ~AbstractMap();
    AbstractMap(const AbstractMap&) = delete;
    AbstractMap& operator=(const AbstractMap&) = delete;

    // The random source shared by all maps, replaced whenever a map is constructed. Generator
    // thread only once maps are built.
    static RandomSource& Random();

    // The collapses that can still be undone, newest on top.
    HistoryBuffer& History() { return history; }
    // Pending removals: position -> modules to remove there, in order of first arrival.
    RemovalQueueType& RemovalQueue() { return removalQueue; }
    // Collapsed slots waiting to be built by the main thread (a slot may appear more than once).
    std::deque<Slot*>& BuildQueue() { return buildQueue; }
    // Support counts of a slot whose neighbours may hold anything: 6 rows of N counts.
    std::span<const int16_t> InitialModuleHealth() const
    {
        return {initialModuleHealth.get(), 6 * moduleCount};
    }
    // A fresh copy of the initial support counts for a new slot.
    std::unique_ptr<int16_t[]> CopyInititalModuleHealth() const;
    // Number of modules of the catalogue the map was built for.
    int ModuleCount() const { return static_cast<int>(moduleCount); }

    // The slot at position, or null where the map has no cell (a map may create it here).
    virtual Slot* GetSlot(Vec3i position) = 0;
    // Every slot the map holds.
    virtual SlotSequence GetAllSlots() = 0;
    // Restricts the boundary slots by connector rules; a constraint that empties a slot throws
    // CollapseFailedException and the later constraints are not applied.
    virtual void ApplyBoundaryConstraints(std::span<const BoundaryConstraint> constraints) = 0;

    // Collapses every open slot among targets, backtracking as needed. Throws SolverError when
    // the run cannot finish (no slot can be chosen, or a failure with nothing left to undo).
    void Collapse(std::span<const Vec3i> targets, bool showProgress = false);
    // The same for the box of size cells from start (x outermost, z innermost).
    void Collapse(Vec3i start, Vec3i size, bool showProgress = false);
    // Takes back up to steps collapses.
    void Undo(int steps);
    // Removes the candidates of the slot at start whose face towards direction is not walkable.
    void EnforceWalkway(Vec3i start, int direction);
    // Leaves only walkable faces between two adjacent cells.
    void EnforceWalkway(Vec3i start, Vec3i destination);
    // Called by a slot that collapsed.
    void NotifySlotCollapsed(Slot* slot);
    // Called by a slot whose collapse was undone.
    void NotifySlotCollapseUndone(Slot* slot);
    // Works off every pending removal; CollapseFailedException leaves the rest queued.
    void FinishRemovalQueue();

    // Failures answered by backtracking since construction (statistics).
    int64_t BacktrackCount() const { return backtrackCount; }
    // Open slots the current (or last) collapse run still has to collapse.
    size_t WorkAreaSize() const { return workArea.size(); }

protected:
    // Builds the shared state for the current catalogue. Throws std::logic_error "Module data was
    // not available, please create module data first." without a catalogue and std::runtime_error
    // "Unreachable module." (after logging which) when a module cannot be supported. A given
    // seed makes the run reproducible; otherwise a fresh one is used.
    explicit AbstractMap(std::optional<uint64_t> seed);

    std::optional<uint64_t> seed;

private:
    friend class Slot;

    static std::unique_ptr<int16_t[]> createInitialModuleHealth(std::span<const Module> modules);
    void backtrack(const CollapseFailedException& failure, int& freshStarts);
    void addToWorkArea(Slot* slot);
    void removeFromWorkArea(Slot* slot);
    void clearWorkArea();

    size_t moduleCount;
    HistoryBuffer history{HISTORY_SIZE};
    RemovalQueueType removalQueue;
    std::deque<Slot*> buildQueue;
    std::unique_ptr<int16_t[]> initialModuleHealth;
    // Open slots of the current run; each slot knows its own place here.
    std::vector<Slot*> workArea;
    bool workAreaExists = false;
    int backtrackBarrier = 0;
    int backtrackAmount = 0;
    int64_t backtrackCount = 0;
    // Work buffers of Slot::RemoveModules, sized once: the solver allocates nothing per removal.
    std::vector<int16_t> scratchRow;
    ModuleSet scratchRemaining;
};
