#pragma once

#include "catalogue/BoundaryConstraint.h"
#include "catalogue/ModuleSet.h"
#include "engine/math/Vec3i.h"
#include "solver/BacktrackPlaces.h"
#include "solver/HistoryItem.h"
#include "solver/PendingRemovals.h"
#include "solver/RandomSource.h"
#include "solver/RemovalLog.h"
#include "solver/RingBuffer.h"
#include "solver/SlotQueue.h"
#include "solver/SlotSequence.h"
#include "solver/SlotState.h"
#include "solver/WorkArea.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

class CollapseFailedException;
class Slot;

// What the two map shapes share: the initial support counts, the removal queue, the bounded
// history with undo, the collapse loop with backtracking, and the build queue for the main
// thread.
//
// Threads: the map takes no lock. Every call needs its owner's map lock, with three exceptions:
// RequestStop, ClearStopRequest and StopRequested may be called from any thread at any time (the
// stop request is atomic), and the catalogue the map was built with is read-only. Reads that look
// harmless write too: GetSlot (and Slot::GetNeighbor) on the endless map creates slots, and
// ModuleSet::Entropy fills its cache, so readers such as the main thread's building step hold
// the lock like the generator does. Each map owns its random source; nothing in a map is shared
// with another map or with the process.
class AbstractMap
{
public:
    // World size of one cell.
    static constexpr float BLOCK_SIZE = 2.0f;
    // Collapses that can be undone.
    static constexpr int HISTORY_SIZE = 3000;

    using HistoryBuffer = RingBuffer<HistoryItem>;

    // What a map has done since construction (cheap counters, for tests and benchmarks).
    struct Statistics
    {
        // Successful and failed Slot::Collapse calls.
        int64_t Collapses = 0;
        // Failures answered by backtracking.
        int64_t Backtracks = 0;
        // Modules ruled out of a slot because collapsing it to them failed.
        int64_t RuledOut = 0;
        // Collapses taken back by backtracking, and the removal entries they restored.
        int64_t UndoneCollapses = 0;
        int64_t RestoredRemovals = 0;
        // By place: neighbourhoods of a place made again from scratch, and the collapsed slots
        // they opened again.
        int64_t Restarts = 0;
        int64_t ReopenedSlots = 0;
        // Slots whose support counts were dropped far from the generation, and those that were
        // counted again from their neighbours when the solver came back to them.
        int64_t CompactedSlots = 0;
        int64_t RebuiltSlots = 0;
    };

    // What the slots' support loops read of the catalogue for one direction d: each module's
    // class of d, the classes' lists as bit sets, the class count, the classes that allow each
    // module, up to how many modules asking each module's classes is the cheaper way, and where a
    // neighbour in direction d keeps the counts of the side facing back (its side opposite d).
    struct SideTables
    {
        const uint16_t* ClassOf;
        const uint64_t* Masks;
        size_t ClassCount;
        const uint32_t* WithStart;
        const uint16_t* With;
        int FewModules;
        size_t NeighbourOffset;
    };

    virtual ~AbstractMap();
    AbstractMap(const AbstractMap&) = delete;
    AbstractMap& operator=(const AbstractMap&) = delete;

    // This map's random source (the weighted choices draw from it).
    RandomSource& Random() { return random; }
    // The catalogue the map was built with; it must outlive the map.
    std::span<const Module> Catalogue() const { return catalogue; }
    // The collapses that can still be undone, newest on top.
    HistoryBuffer& History() { return history; }
    // Pending removals: slot -> modules to remove there, in order of first arrival.
    PendingRemovals& RemovalQueue() { return removalQueue; }
    // Collapsed slots waiting to be built by the main thread (a slot may appear more than once,
    // and may have been undone since it was queued). Allocates only when it grows longer than
    // ever before.
    SlotQueue& BuildQueue() { return buildQueue; }
    // Support counts of a slot whose neighbours may hold anything: 6 rows of N counts (counted
    // on first use; the solver itself counts by class).
    std::span<const int16_t> InitialModuleHealth() const;
    // A fresh copy of the initial support counts.
    std::unique_ptr<int16_t[]> CopyInititalModuleHealth() const;
    // Number of modules of the catalogue the map was built for.
    int ModuleCount() const { return moduleCount; }

    // The slot at position, or null where the map has no cell (a map may create it here).
    virtual Slot* GetSlot(Vec3i position) = 0;
    // Every slot the map holds.
    virtual SlotSequence GetAllSlots() = 0;
    // Restricts the boundary slots by connector rules; a constraint that empties a slot throws
    // CollapseFailedException and the later constraints are not applied.
    virtual void ApplyBoundaryConstraints(std::span<const BoundaryConstraint> constraints) = 0;

    // Collapses every open slot among targets, backtracking as needed. Throws SolverError when
    // the run cannot finish (no slot can be chosen, or a failure with nothing left to undo), and
    // CollapseStoppedException when a stop was requested (checked before every collapse).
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
    // Works off every pending removal; CollapseFailedException leaves the rest queued. A
    // collapsed slot that is told to drop its own module (it lost every supporter on some side,
    // as a slot that is its own neighbour can) fails like an open slot left without candidates.
    void FinishRemovalQueue();

    // Asks every collapse run, the current one included, to stop before its next collapse; the
    // run then takes back what it did and throws CollapseStoppedException. Stays in force until
    // ClearStopRequest. Any thread, no lock needed.
    void RequestStop() { stopRequested.store(true, std::memory_order_relaxed); }
    // Lets runs go on again. Any thread.
    void ClearStopRequest() { stopRequested.store(false, std::memory_order_relaxed); }
    // Whether a stop is requested. Any thread.
    bool StopRequested() const { return stopRequested.load(std::memory_order_relaxed); }

    // Called on every failure answered by backtracking, with the history depth, the number of
    // collapses about to be undone and where the slot that ran out of candidates stands (a failure
    // of ruling a module out is reported at the place it answers); may be unset. Runs on the
    // solver's thread inside the run.
    std::function<void(int depth, int amount, Vec3i position)> OnBacktrack;
    // Called when a place failed so often that its neighbourhood is made again from scratch, with
    // the history depth at the failure, where the slot that ran out of candidates stands, the
    // reach of the neighbourhood (cells along each axis) and how many collapsed slots it opened
    // again; may be unset. Runs on the solver's thread inside the run, once the map is made again.
    std::function<void(int depth, Vec3i position, int reach, int reopened)> OnRestart;
    // How a run answers a failure. Off (the game's city): one series for the whole run, the first
    // failure deeper than the last series' barrier taking back 2 collapses and each further one 4
    // more (6, 10, ...). On (small tile sets whose contradictions lie far apart, where that one
    // series grows without end): each place of failure keeps its own series, its first failure
    // takes back only the failed collapse and rules that module out, and the slot that failed is
    // collapsed first once open again; on a bounded map a place whose series would take back
    // more than RESTART_AMOUNT collapses (or all the history holds) instead keeps every collapse
    // elsewhere for good and opens its whole neighbourhood again, forgotten slots included. Set
    // between runs, on the solver's thread.
    bool BacktrackByPlace = false;
    // By place: a step that would take back more collapses than this restarts the place's
    // neighbourhood instead.
    static constexpr int RESTART_AMOUNT = 62;
    // By place: the reach (cells along each axis) of a place's first restart; each further one
    // of the same place reaches twice as far, up to RESTART_REACH_MOST.
    static constexpr int RESTART_REACH = 4;
    static constexpr int RESTART_REACH_MOST = 64;
    // Failures answered by backtracking since construction.
    int64_t BacktrackCount() const { return statistics.Backtracks; }
    // The counters since construction.
    const Statistics& Stats() const { return statistics; }
    // Whether slot's support counts are what its neighbours' candidates give (a neighbour once
    // forgotten counts its module, a missing one what the map says such a neighbour allows):
    // a description of the first side that differs, or an empty string. A forgotten slot, or one
    // whose counts were dropped, has nothing to check. Never creates a slot.
    std::string CheckSupportCounts(Slot& slot);
    // Open slots the current (or last) collapse run still has to collapse.
    size_t WorkAreaSize() const { return workArea.Size(); }
    // Solver states in use by slots that can still change (forgotten slots hand theirs back).
    size_t LiveStates() const { return statesMade - freeStates.size(); }
    // Support-count tables in use (compacted slots have none).
    size_t LiveCountTables() const { return healthMade - freeHealth.size(); }

protected:
    // Builds the shared state for catalogue. Throws std::logic_error "Module data was not
    // available, please create module data first." for an empty catalogue and std::runtime_error
    // "Unreachable module." (after logging which) when a module cannot be supported. A given
    // seed makes the run reproducible; otherwise a fresh one is used.
    AbstractMap(std::optional<uint64_t> seed, std::span<const Module> catalogue);

    std::optional<uint64_t> seed;

    // The slot at position if it exists; never creates one. The default is GetSlot, for maps
    // that make every slot up front.
    virtual Slot* peekSlot(Vec3i position) { return GetSlot(position); }
    // The count table (see SlotState) whose sides say what a neighbour that does not exist
    // supports: by default that of a slot whose neighbours may hold anything.
    virtual const int16_t* absentNeighbourCounts(const Slot& slot);
    // Called when a slot gets support counts (made, or counted again); the endless map keeps
    // track of them to drop them again far from the generation.
    virtual void noteCounts(Slot* /*slot*/) {}
    // Length of a slot's count table (SlotState::Health).
    size_t countTableLength() const { return tableSize; }
    // Whether backtracking by place may restart a neighbourhood, opening again slots the history
    // has forgotten (a map that packs forgotten slots away says no, and its places keep their
    // series however long they grow).
    virtual bool restartsNeighbourhoods() const { return true; }
    // Sizes the storage of a map that knows it will make count slots: their states and count
    // tables come in a few large slabs. Call before the first slot is made.
    void reserveSlots(size_t count);
    // Makes room for the history and the work area of a run over count slots, so that neither
    // grows by copying. Call after the slots are made: the room is not written until a run
    // reaches it, and the slots' own memory, which construction writes, comes first.
    void reserveRun(size_t count);
    // Drops the support counts of slot, which must be open or collapsed but not waiting in the
    // work area or the removal queue; they are counted again from the neighbours when needed.
    void compactSlot(Slot* slot);
    // Takes back the state of a slot that is about to be destroyed (the endless map keeps far
    // slots in compact form); the slot must not be in the work area or the removal queue.
    void dropSlotState(Slot* slot);

private:
    friend class Slot;

    static std::unique_ptr<int16_t[]> createInitialModuleHealth(std::span<const Module> modules);
    void buildClasses();
    void backtrack(const CollapseFailedException& failure, int& freshStarts, int& restarts);
    // The reach of the neighbourhood the step restarted (the history is then empty), or 0.
    int backtrackByPlace(const CollapseFailedException& failure);
    int restartAround(const CollapseFailedException& failure, BacktrackPlaces::Place& place);
    void collectRegion(Vec3i centre, int reach);
    void keepHistoryForGood();
    void reopen(Slot* slot);
    void backtrackInSeries(const CollapseFailedException& failure);
    void announceBacktrack(const CollapseFailedException& failure, int amount);
    void stopRun();
    void pushHistory(Slot* slot);
    // Debug and sanitizer builds: checks the support counts of slot, its neighbours and a sample
    // of the slots that record touched (all of a small record), and reports a difference.
    void validateAround(Slot* slot, const HistoryItem& record);
    SlotState* acquireState();
    void releaseState(SlotState* state);
    int16_t* acquireHealth();
    void releaseHealth(int16_t* health);

    std::span<const Module> catalogue;
    int moduleCount;
    RandomSource random;
    std::atomic<bool> stopRequested{false};
    HistoryBuffer history{HISTORY_SIZE};
    RemovalLog removalLog;
    uint64_t nextSerial = 1;
    // Slots made so far (a neighbour found missing is looked up again once this grows).
    uint64_t slotsMade = 0;
    // Whether any candidate was removed yet, and whether a slot was made after that. Until one
    // is, every candidate keeps a supporter on every side whenever the removal queue is empty (a
    // removal queues what loses its last one), so a collapse need not look.
    bool removalsMade = false;
    bool slotsMadeLate = false;
    PendingRemovals removalQueue;
    SlotQueue buildQueue;
    mutable std::unique_ptr<int16_t[]> initialModuleHealth;
    WorkArea workArea;
    bool workAreaExists = false;
    // The run's one backtracking series: the history depth of the failure that began it and how
    // many collapses its next step takes back.
    int backtrackBarrier = 0;
    int backtrackAmount = 0;
    // With BacktrackByPlace: where the runs failed lately, each place with its series.
    BacktrackPlaces backtrackPlaces;
    // Slots that ran out of candidates in this run, newest last: the first of them that is open
    // in the work area is collapsed next. The older half is dropped when it is full.
    static constexpr size_t RETRY_FIRST_MOST = 256;
    std::vector<Slot*> retryFirst;
    // A restart's slots (sorted) and the history records it gives up, kept for their storage.
    std::vector<Slot*> regionSlots;
    std::vector<HistoryItem*> givenUp;
    // The walk that finds a restart's slots: offsets from the centre still to step out from, and
    // the slots met.
    std::vector<Vec3i> regionWalk;
    std::unordered_set<Slot*> regionSeen;
    Statistics statistics;

    // Modules whose neighbour lists towards d are the same form one class of d (blocks whose
    // faces there carry the same connector): classOf[d][m] is module m's class, classModule[d][c]
    // the first module of class c, whose list stands for the class, and classMasks[d] holds each
    // class's list as a bit set of maskWords words. Classes of d that allow module k:
    // classesWith[d][classesWithStart[d][k] .. classesWithStart[d][k + 1]].
    std::array<std::vector<uint16_t>, 6> classOf;
    std::array<std::vector<uint16_t>, 6> classModule;
    std::array<std::vector<uint64_t>, 6> classMasks;
    std::array<std::vector<uint32_t>, 6> classesWithStart;
    std::array<std::vector<uint16_t>, 6> classesWith;
    size_t maskWords = 0;
    // Where side e's class counts start in a count table (they count classes of the opposite
    // direction), and the table's length.
    std::array<size_t, 6> classOffset{};
    size_t tableSize = 0;
    // What support from direction d reads, in one place (see SideTables).
    std::array<SideTables, 6> sides{};
    // Up to how many modules in question it is cheaper to look at each module's classes of d
    // than at every class of d (the classes per module on average against the classes).
    std::array<int, 6> fewModules{};
    // The count table of a slot whose neighbours may hold anything.
    std::unique_ptr<int16_t[]> initialTable;
    // Each module's weight w and w ln w.
    std::vector<double> weights;
    std::vector<double> plogps;
    double totalWeight = 0.0;
    double totalPLogP = 0.0;
    // The entropy of a slot that may hold every module.
    float fullEntropy = 0.0f;
    ModuleSet fullSet;

    // Work buffers of the slots' operations, sized once: the solver allocates nothing per
    // collapse once warm.
    std::vector<uint16_t> removedScratch;
    std::vector<uint64_t> lostScratch;
    ModuleSet survivorScratch;
    ModuleSet collapseScratch;
    ModuleSet choiceScratch;
    ModuleSet addScratch;
    ModuleSet dequeued;
    std::vector<Vec3i> boxTargets;
    // Slot states and count tables are made a slab at a time, STATE_SLAB of them unless
    // reserveSlots sized the slabs for the map (up to SLAB_BYTES each); those handed back by
    // forgotten (or, for the tables, compacted) slots go to the next slots that need one.
    static constexpr size_t STATE_SLAB = 64;
    static constexpr size_t SLAB_BYTES = 96 * 1024;
    size_t stateSlabSize = STATE_SLAB;
    std::vector<std::vector<SlotState>> stateSlabs;
    std::vector<SlotState*> freeStates;
    size_t statesMade = 0;
    std::vector<std::unique_ptr<int16_t[]>> healthSlabs;
    size_t healthSlabUsed = 0;
    size_t healthSlabSize = STATE_SLAB;
    std::vector<int16_t*> freeHealth;
    size_t healthMade = 0;

    // The current run, for a stop: the history depth it started at, the lowest depth
    // backtracking took it to, and the collapses of earlier runs it took back (slot and module,
    // newest first).
    bool running = false;
    int runStartDepth = 0;
    int runLowestDepth = 0;
    std::vector<std::pair<Slot*, const Module*>> takenBack;
};
