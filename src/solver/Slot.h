#pragma once

#include "catalogue/ModuleSet.h"
#include "engine/math/Vec3i.h"
#include "engine/scene/SceneObject.h"
#include "solver/SlotState.h"

#include <cstdint>
#include <memory>

class AbstractMap;
class Module;

// One cell of the map grid: its candidate modules, a support count per direction and module, and
// once collapsed the chosen module. Runs the local steps of the solver. Every operation runs under
// the map lock (generator thread, or the main thread inside its building step). A slot that can
// no longer change (forgotten) keeps only its position, module and instance.
class Slot
{
public:
    // A fresh slot: every module a candidate, support counts copied from the map's initial ones.
    Slot(Vec3i position, AbstractMap* map);
    // A slot that starts as a copy of prototype's candidates and counts.
    Slot(Vec3i position, AbstractMap* map, const Slot& prototype);
    ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // The cell's grid position.
    const Vec3i Position;
    // The chosen module; null while open.
    const ::Module* Module = nullptr;
    // The scene object built for the slot; empty until built.
    ObjectHandle Instance;

    // The candidates; only valid while not forgotten.
    const ModuleSet& Modules() const { return state->Modules; }
    // Support count of module `index` from the neighbour in `direction`: how many of the
    // neighbour's candidates allow it here; not for forgotten slots.
    int16_t ModuleHealth(int direction, int index) const;
    // Whether a module was chosen.
    bool Collapsed() const { return Module != nullptr; }
    // Whether the candidates and counts were released (the slot left the history for good).
    bool Forgotten() const { return !state; }
    // The entropy the work area orders by (kept up to date with every change); not for
    // forgotten slots.
    float Entropy() const { return state->Entropy; }

    // The neighbouring slot in direction, or null outside the map (the endless map may create it,
    // so on the endless map this needs the map lock like everything else).
    Slot* GetNeighbor(int direction)
    {
        if (state)
            if (Slot* known = state->Neighbors[direction])
                return known;
        return findNeighbor(direction);
    }
    // Collapses to module, recording one history entry; warns and does nothing when already
    // collapsed. Throws CollapseFailedException when the collapse leaves a slot without
    // candidates (the entry stays for the caller's undo).
    void Collapse(const ::Module& module);
    // Collapses to a candidate chosen at random by weight (the map's random source), among the
    // candidates that every neighbour still supports. Throws CollapseFailedException when no
    // candidate is left (or none is supported), std::logic_error "Slot is already collapsed."
    // when collapsed.
    void CollapseRandom();
    // The candidate a draw r in [0, 1) picks with probability proportional to its prototype's
    // weight: the first whose running weight total reaches r times the total (the lowest index
    // when rounding leaves none). candidates must not be empty.
    static const ::Module& ChooseByWeight(const ModuleSet& candidates, double r);
    // Removes the candidates in modulesToRemove (which is cut down to what was removed), withdraws
    // their support from the neighbours and, if recursive, propagates through the removal queue.
    // Throws CollapseFailedException when no candidate is left; nothing is rolled back.
    void RemoveModules(ModuleSet& modulesToRemove, bool recursive = true);
    // Puts modules back and restores the neighbours' counts (undo); leaves the collapsed state.
    void AddModules(const ModuleSet& modulesToAdd);
    // Keeps only candidates whose face towards direction has connector.
    void EnforceConnector(int direction, int connector);
    // Removes the candidates whose face towards direction has connector.
    void ExcludeConnector(int direction, int connector);
    // Releases candidates and counts for good; only for a collapsed slot.
    void Forget();

private:
    friend class AbstractMap;
    friend class InfiniteMap;
    friend class PendingRemovals;
    friend class WorkArea;
    // Lets tests break a count on purpose to see the validator catch it.
    friend struct SlotTestAccess;

    int moduleCount() const;
    // ChooseByWeight on the map's weights: the index chosen among the (non-empty) candidates.
    int chooseByWeight(const ModuleSet& candidates, double r) const;
    // GetNeighbor for a neighbour not found before.
    Slot* findNeighbor(int direction);
    // The class counts of side `side` (see SlotState::Health).
    int16_t* sideCounts(int side);
    // Whether every candidate has at least one supporter in every direction; if not, the
    // candidates that have are written to supportedOnly.
    bool supportedAll(ModuleSet& supportedOnly);
    // Sets the counts from direction to what the neighbour's candidates (its module, once
    // forgotten) actually support.
    void recountSupport(int direction, const Slot& neighbour);
    // Tells every neighbour that the `count` modules of `removed` left this slot: takes them off
    // its class counts from this side and queues the neighbour's candidates that no class left
    // allows, from the lists of the classes that emptied. For sets of W words (0: any number).
    template <size_t W> void withdrawFromNeighbours(const uint16_t* removed, int count);
    // AddModules of a set given as its words (one of the map's catalogue).
    void addModules(const uint64_t* modulesToAdd);
    // The entropy ln W - S / W of `count` candidates whose weights sum to W and w ln w to S: 0
    // for one candidate, +inf for none or when the weights give no number.
    static float entropyOf(int count, double weightSum, double plogpSum);
    // Recomputes the entropy from the count and weight sums and tells the work area.
    void updateEntropy();

    // Throws std::logic_error when collapsing `module` here would be illegal (diagnostic only).
    void checkConsistency(const ::Module& module);
    int16_t* healthTable()
    {
        ensureHealth();
        return state->Health;
    }
    // Gives a slot without a count table its own: a fresh slot a copy of the map's initial table;
    // one whose counts were dropped (compacted) counts the support again from the neighbours:
    // from an existing neighbour's candidates (or module, once forgotten), and for a missing one
    // what the map says such a neighbour allows. Gives the counts the slot had kept.
    void ensureHealth()
    {
        if (!state->Health)
            rebuildHealth();
    }
    void rebuildHealth();

    AbstractMap* map;
    // Owned by the map's state storage; null once forgotten.
    SlotState* state;
};
