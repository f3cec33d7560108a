/*
 * Keeps the modules still possible at one position and, for each side, how many classes of the
 * neighbour's modules support each module. A removal is recorded in the newest history item,
 * withdraws support from the neighbours and queues whatever lost its last supporter there; the
 * map's removal queue carries the effect onwards. AddModules runs the same counting backwards to
 * undo a collapse. Sets, counts and entropy live in a state borrowed from the map, whose counts
 * can be dropped and rebuilt. Working sets belong to the map and are shared by its slots, so these
 * methods must not run concurrently.
 */
#include "solver/Slot.h"

#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/AbstractMap.h"
#include "solver/CollapseFailedException.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
// Calls f with the index of every member of set below n, in ascending order, straight from the
// words (tail bits of a full set are masked off).
template <class F> inline void forEachIndex(const ModuleSet& set, int n, F&& f)
{
    const std::span<const uint64_t> words = set.Words();
    const size_t last = words.size() - 1;
    for (size_t i = 0; i <= last; i++)
    {
        uint64_t word = words[i];
        // For n = 70 the second word keeps its low 6 bits. When n is a multiple of 64 the last
        // word is used whole, as the mask would otherwise come out as zero.
        if (i == last && (n & 63))
            word &= (uint64_t{1} << (n & 63)) - 1;
        while (word)
        {
            f(static_cast<int>(i * 64 + static_cast<size_t>(std::countr_zero(word))));
            // Clears the lowest set bit: 1100 yields index 2, becomes 1000 and then yields 3.
            word &= word - 1;
        }
    }
}
} // namespace

// Starts with every module, using a count table and sums the map worked out beforehand.
// updateEntropy comes last because it reads the count and both sums.
Slot::Slot(Vec3i position, AbstractMap* map) : Position(position), map(map), state(map->acquireState())
{
    const int n = moduleCount();
    state->Modules.Assign(map->fullSet);
    std::copy_n(map->initialTable.get(), map->tableSize, state->Health);
    state->Count = n;
    state->WeightSum = map->totalWeight;
    state->PLogPSum = map->totalPLogP;
    updateEntropy();
}

Slot::Slot(Vec3i position, AbstractMap* map, const Slot& prototype)
    : Position(position), map(map), state(map->acquireState())
{
    assert(!prototype.Forgotten() && "a forgotten slot cannot serve as a prototype");
    // The prototype may have had its counts dropped. Filling them in again leaves its modules
    // unchanged, which is why the cast from const is acceptable here.
    const_cast<Slot&>(prototype).ensureHealth();
    const SlotState& from = *prototype.state;
    // The copy takes the prototype's cached entropy over, so a new slot computes none.
    state->Modules = from.Modules;
    std::copy_n(from.Health, map->tableSize, state->Health);
    state->Count = from.Count;
    state->WeightSum = from.WeightSum;
    state->PLogPSum = from.PLogPSum;
    state->Entropy = from.Entropy;
}

Slot::~Slot() = default;

// Row d of the table, at d * n, holds one support count per module, and the class counters of that
// side start at classOffset[d]. The table is attached first because recountSupport writes into it.
// Neighbours are peeked at, not looked up, so that a recount creates no slots.
void Slot::rebuildHealth()
{
    state->Health = map->acquireHealth();
    const int n = moduleCount();
    for (int d = 0; d < 6; d++)
    {
        if (Slot* neighbour = map->peekSlot(Position + Orientations::Direction()[d]))
            recountSupport(d, *neighbour);
        else
        {
            const int16_t* absent = map->absentNeighbourCounts(*this);
            const size_t classes = map->classModule[Orientations::Opposite(d)].size();
            std::copy_n(absent + d * n, n, state->Health + d * n);
            std::copy_n(absent + map->classOffset[d], classes, state->Health + map->classOffset[d]);
        }
    }
    map->statistics.RebuiltSlots++;
    map->noteCounts(this);
}

int Slot::moduleCount() const
{
    return map->ModuleCount();
}

// Adds up the counters of the classes listed for this module, so the result counts single modules
// in the neighbour, whereas the stored row counts classes. Two supporting classes with 3 and 1
// modules left give 4 here and 2 in the row.
int16_t Slot::ModuleHealth(int direction, int index) const
{
    const_cast<Slot*>(this)->ensureHealth();
    const int from = Orientations::Opposite(direction);
    const int16_t* classes = state->Health + map->classOffset[direction];
    const uint32_t* start = map->classesWithStart[from].data();
    const uint16_t* with = map->classesWith[from].data();
    int count = 0;
    for (uint32_t j = start[index]; j < start[index + 1]; j++)
        count += classes[with[j]];
    return static_cast<int16_t>(count);
}

// One side without support is enough to rule the module out.
bool Slot::supported(int index)
{
    ensureHealth();
    const int n = moduleCount();
    for (int d = 0; d < 6; d++)
        if (state->Health[d * n + index] <= 0)
            return false;
    return true;
}

Slot* Slot::GetNeighbor(int direction)
{
    const Vec3i at = Position + Orientations::Direction()[direction];
    // A forgotten slot has no state to cache the neighbour in, so it asks the map each time.
    if (!state)
        return map->GetSlot(at);
    if (Slot* cached = state->Neighbors[direction])
        return cached;
    Slot* found = map->GetSlot(at);
    // A null result is stored but does not count as cached, so a neighbour refused by the range
    // limit is looked up again and found once the limit has moved.
    state->Neighbors[direction] = found;
    return found;
}

// The history item is pushed before the removal so that everything the propagation removes is
// recorded under this collapse. Module is set first too, so the slot already counts as collapsed
// meanwhile. A module that is no longer a candidate would empty the slot, and RemoveModules then
// throws before the map is notified.
void Slot::Collapse(const ::Module& module)
{
    if (Collapsed())
    {
        Log::Warning("Trying to collapse already collapsed slot.");
        return;
    }
    map->pushHistory(this);
    Module = &module;
    ModuleSet& toRemove = map->collapseScratch;
    toRemove.Assign(state->Modules);
    toRemove.Remove(module);
    RemoveModules(toRemove, true);
    map->NotifySlotCollapsed(this);
}

void Slot::CollapseRandom()
{
    if (state->Count == 0)
        throw CollapseFailedException(this, Position);
    if (Collapsed())
        throw std::logic_error("Slot is already collapsed.");

    // Every candidate is supported from all sides in a consistent map; a slot next to one that
    // changed while the range limit kept this slot from existing may hold candidates that lost
    // their support, and choosing one would place illegal neighbours.
    const ModuleSet* choices = &state->Modules;
    // The copy is made only when the first unsupported candidate turns up; otherwise the choice is
    // drawn from the slot's own set.
    ModuleSet& supportedOnly = map->choiceScratch;
    forEachIndex(state->Modules, moduleCount(),
                 [&](int k)
                 {
                     if (supported(k))
                         return;
                     if (choices != &supportedOnly)
                     {
                         supportedOnly.Assign(state->Modules);
                         choices = &supportedOnly;
                     }
                     supportedOnly.Remove(k);
                 });
    if (choices->Empty())
        throw CollapseFailedException(this, Position);
    // The random number is drawn only once a choice exists, so a failed attempt does not advance
    // the random sequence.
    Collapse(ChooseByWeight(*choices, map->random.NextDouble()));
}

// Counts the neighbour's modules per class, then lets each class present add one to every module
// in its list. If a neighbour has two modules of one class and one of another, and both classes
// list k, the counters are 2 and 1 and support[k] is 2. One module's list stands for its whole
// class.
void Slot::recountSupport(int direction, const Slot& neighbour)
{
    const int n = moduleCount();
    int16_t* table = healthTable();
    int16_t* support = table + direction * n;
    int16_t* classes = table + map->classOffset[direction];
    const int from = Orientations::Opposite(direction);
    const uint16_t* classOf = map->classOf[from].data();
    const size_t classCount = map->classModule[from].size();
    std::fill_n(support, n, int16_t{0});
    std::fill_n(classes, classCount, int16_t{0});
    // A forgotten neighbour has no set left, so its chosen module is counted as its only one.
    if (neighbour.Forgotten())
        classes[classOf[neighbour.Module->Index]]++;
    else
        forEachIndex(neighbour.state->Modules, n, [&](int m) { classes[classOf[m]]++; });
    const uint32_t* start = map->neighborStart[from].data();
    const uint16_t* indices = map->neighborIndices[from].data();
    for (size_t c = 0; c < classCount; c++)
    {
        if (classes[c] == 0)
            continue;
        const int m = map->classModule[from][c];
        for (uint32_t j = start[m], end = start[m + 1]; j < end; j++)
            support[indices[j]]++;
    }
}

// Returns the first candidate at which the running weight reaches r times the total. With weights
// 1, 2, 1 and r = 0.5 the target is 2; the sums 1 and 3 pick the second. The set must not be
// empty.
const ::Module& Slot::ChooseByWeight(const ModuleSet& candidates, double r)
{
    assert(!candidates.Empty());
    double total = 0.0;
    for (const ::Module& module : candidates)
        total += module.Prototype->Probability;
    const float weight = static_cast<float>(total);
    const float target = static_cast<float>(r * weight);

    float running = 0.0f;
    for (const ::Module& module : candidates)
    {
        running += module.Prototype->Probability;
        if (running >= target)
            return module;
    }
    // Only float rounding (or weights that are not numbers) gets here.
    return *candidates.begin();
}

void Slot::RemoveModules(ModuleSet& modulesToRemove, bool recursive)
{
    assert(state && "a forgotten slot takes no part in the solver");
    // The caller's set is trimmed to modules really present, so nothing is counted or recorded
    // twice.
    modulesToRemove.Intersect(state->Modules);
    const int removedCount = modulesToRemove.Count();
    if (removedCount > 0 && map->history.Any())
    {
        HistoryItem& top = map->history.Peek();
        // HistoryEntry is valid only for the record whose serial equals the stamp. Later removals
        // in the same collapse therefore join one entry, and a new record gets a fresh one.
        if (state->HistoryStamp != top.Serial)
        {
            state->HistoryStamp = top.Serial;
            state->HistoryEntry = top.Append(this);
        }
        top.At(state->HistoryEntry).Add(modulesToRemove);
    }

    if (removedCount > 0)
    {
        const int remainingCount = state->Count - removedCount;
        const int n = moduleCount();
        uint16_t* removed = map->removedScratch.data();
        int listed = 0;
        forEachIndex(modulesToRemove, n, [&](int k) { removed[listed++] = static_cast<uint16_t>(k); });
        // This slot's own set is reduced only after the loop. A neighbour whose support is counted
        // afresh inside it still sees the old set, so the withdrawal that follows subtracts the
        // removed modules exactly once.
        for (int d = 0; d < 6; d++)
        {
            Slot* neighbor = GetNeighbor(d);
            if (!neighbor || neighbor->Forgotten())
                continue;
            withdrawSupport(d, *neighbor, removed, listed, remainingCount);
        }
        // Takes the shorter way: with 97 of 100 modules removed, it adds up the 3 left instead of
        // subtracting 97. Summing afresh also sheds rounding errors gathered by earlier
        // subtractions.
        if (remainingCount < removedCount)
        {
            ModuleSet& survivors = map->survivorScratch;
            survivors.Assign(state->Modules);
            survivors.Remove(modulesToRemove);
            double weights = 0.0, plogp = 0.0;
            forEachIndex(survivors, n,
                         [&](int k)
                         {
                             weights += map->weights[k];
                             plogp += map->plogps[k];
                         });
            state->WeightSum = weights;
            state->PLogPSum = plogp;
        }
        else
        {
            for (int i = 0; i < listed; i++)
            {
                state->WeightSum -= map->weights[removed[i]];
                state->PLogPSum -= map->plogps[removed[i]];
            }
        }
        state->Modules.Remove(modulesToRemove);
        state->Count = remainingCount;
        updateEntropy();
    }

    // Thrown only after sets, counts and history are up to date, so the record also covers the
    // removal that emptied the slot.
    if (state->Count == 0)
        throw CollapseFailedException(this, Position);
    // Without recursion the follow-up removals stay in the queue for the caller to process.
    if (recursive)
        map->FinishRemovalQueue();
}

// Support counts classes, so it changes only when a class loses its last module here: a counter
// going from 3 to 1 leaves the neighbour's support as it was. Nothing is removed from the
// neighbour directly, only queued, which lets RemoveModules keep using the shared scratch arrays
// across all six sides.
void Slot::withdrawSupport(int d, Slot& neighbour, const uint16_t* removed, int count, int remaining)
{
    const int n = moduleCount();
    const int o = Orientations::Opposite(d);
    int16_t* table = neighbour.healthTable();
    int16_t* support = table + o * n;
    int16_t* classes = table + map->classOffset[o];
    const uint16_t* classOf = map->classOf[d].data();
    const uint16_t* classModule = map->classModule[d].data();
    const uint32_t* start = map->neighborStart[d].data();
    const uint16_t* indices = map->neighborIndices[d].data();

    uint16_t* emptied = map->emptiedScratch.data();
    int emptiedCount = 0;
    size_t emptiedLength = 0;
    for (int i = 0; i < count; i++)
    {
        const uint16_t c = classOf[removed[i]];
        if (--classes[c] == 0)
        {
            emptied[emptiedCount++] = c;
            emptiedLength += start[classModule[c] + 1] - start[classModule[c]];
        }
    }
    if (emptiedCount == 0)
        return;

    const uint64_t* candidates = neighbour.state->Modules.Words().data();
    // Fetched at the first loss, so a neighbour that loses nothing is not queued. The reference
    // holds because At is called just once here.
    ModuleSet* queued = nullptr;
    auto lose = [&](unsigned k)
    {
        // Losing the last supporter from this side: the neighbour must drop it.
        if (!queued)
            queued = &map->removalQueue.At(&neighbour);
        queued->Add(static_cast<int>(k));
    };
    // Walking the emptied classes' lists costs one update per entry; counting the row again
    // clears and compares it and walks the lists of the classes left, at most one per module
    // that stays.
    const size_t classCount = map->classModule[d].size();
    // With n = 200, 50 classes, 10 modules remaining and lists averaging 20, a recount costs 400 +
    // 50 + 200 = 650, so emptied lists of up to 650 entries are walked instead.
    const double recountCost =
        2.0 * n + static_cast<double>(classCount) +
        std::min<double>(remaining, static_cast<double>(classCount)) * map->averageClassListLength[d];
    if (static_cast<double>(emptiedLength) <= recountCost)
    {
        for (int i = 0; i < emptiedCount; i++)
        {
            const int m = classModule[emptied[i]];
            for (uint32_t j = start[m], end = start[m + 1]; j < end; j++)
            {
                const unsigned k = indices[j];
                // Tested before the decrement, so 1 means this was the last supporter. Modules the
                // neighbour has already lost are still decremented, because AddModules later gives
                // the support back by the same lists.
                if (support[k] == 1 && ((candidates[k >> 6] >> (k & 63)) & 1u))
                    lose(k);
                support[k]--;
            }
        }
        return;
    }
    int16_t* fresh = map->scratchRow.data();
    std::fill_n(fresh, n, int16_t{0});
    for (size_t c = 0; c < classCount; c++)
    {
        if (classes[c] <= 0)
            continue;
        const int m = classModule[c];
        for (uint32_t j = start[m], end = start[m + 1]; j < end; j++)
            fresh[indices[j]]++;
    }
    for (int k = 0; k < n; k++)
    {
        // Only a drop from positive to zero counts as a loss, so a module that had no support
        // before is not queued again. This matches the result of the other branch.
        if (support[k] > 0 && fresh[k] == 0 && ((candidates[k >> 6] >> (k & 63)) & 1u))
            lose(static_cast<unsigned>(k));
        support[k] = fresh[k];
    }
}

// The entropy is log(W) - PLogPSum / W, where W is the weight sum; W = 2 with PLogPSum = 0 gives
// about 0.693. A single module gives 0 and an empty slot infinity.
void Slot::updateEntropy()
{
    if (state->Count <= 1)
        state->Entropy = state->Count == 1 ? 0.0f : std::numeric_limits<float>::infinity();
    else
    {
        const double total = state->WeightSum;
        const double entropy = std::log(total) - state->PLogPSum / total;
        // Subtraction can leave a sum that is zero, negative or not finite; infinity then stands
        // in, as NaN has no order in comparisons.
        state->Entropy = total > 0.0 && std::isfinite(entropy) ? static_cast<float>(entropy)
                                                               : std::numeric_limits<float>::infinity();
    }
    map->workArea.Update(this);
}

void Slot::AddModules(const ModuleSet& modulesToAdd)
{
    assert(state && "a forgotten slot takes no part in the solver");
    const int n = moduleCount();
    ModuleSet& added = map->addScratch;
    // Works on a copy without the modules already present, so the caller's set stays intact and no
    // module is counted twice.
    added.Assign(modulesToAdd);
    added.Remove(state->Modules);
    if (Module)
        added.Remove(Module->Index);
    if (!added.Empty())
    {
        for (int d = 0; d < 6; d++)
        {
            Slot* neighbor = GetNeighbor(d);
            if (!neighbor || neighbor->Forgotten())
                continue;
            // A class coming back into this slot gives its support back once.
            const int o = Orientations::Opposite(d);
            int16_t* table = neighbor->healthTable();
            int16_t* support = table + o * n;
            int16_t* classes = table + map->classOffset[o];
            const uint16_t* classOf = map->classOf[d].data();
            const uint32_t* start = map->neighborStart[d].data();
            const uint16_t* indices = map->neighborIndices[d].data();
            forEachIndex(added, n,
                         [&](int m)
                         {
                             const uint16_t c = classOf[m];
                             // Only the step from 0 to 1 restores support, mirroring the step to 0
                             // in withdrawSupport.
                             if (classes[c]++ != 0)
                                 return;
                             const int first = map->classModule[d][c];
                             for (uint32_t j = start[first], end = start[first + 1]; j < end; j++)
                                 support[indices[j]]++;
                         });
        }
        forEachIndex(added, n,
                     [&](int k)
                     {
                         state->Count++;
                         state->WeightSum += map->weights[k];
                         state->PLogPSum += map->plogps[k];
                     });
        // Extended only after the neighbours are done: one that rebuilds its counts in the loop
        // sees the old set, and the returning modules are then added once.
        state->Modules.Add(added);
        updateEntropy();
    }
    // Kept outside the block above, so that a collapsed slot with a candidate left is reopened
    // even when no module had to come back.
    if (Collapsed() && state->Count > 0)
    {
        Module = nullptr;
        map->NotifySlotCollapseUndone(this);
    }
}

// The misfits are collected first because removal changes the set being walked. Removal propagates
// at once and throws if no module fits.
void Slot::EnforceConnector(int direction, int connector)
{
    ModuleSet toRemove = ModuleSet::Of(map->catalogue);
    for (const ::Module& module : state->Modules)
        if (!module.Fits(direction, connector))
            toRemove.Add(module);
    RemoveModules(toRemove, true);
}

// The mirror case: modules that fit the connector go, and the slot fails if all of them do.
void Slot::ExcludeConnector(int direction, int connector)
{
    ModuleSet toRemove = ModuleSet::Of(map->catalogue);
    for (const ::Module& module : state->Modules)
        if (module.Fits(direction, connector))
            toRemove.Add(module);
    RemoveModules(toRemove, true);
}

// Module stays set after the state is returned, because recountSupport and checkConsistency still
// read it for the neighbours.
void Slot::Forget()
{
    assert(Collapsed() && "only a collapsed slot is forgotten");
    map->releaseState(state);
    state = nullptr;
}

// Checks against the neighbour lists of collapsed neighbours, independently of the support counts,
// so it also reveals counts that have drifted. This slot must still have its state.
void Slot::checkConsistency(const ::Module& module)
{
    for (int d = 0; d < 6; d++)
    {
        Slot* neighbor = GetNeighbor(d);
        if (neighbor && neighbor->Collapsed() &&
            !neighbor->Module->PossibleNeighbors[Orientations::Opposite(d)].Contains(module))
            throw std::logic_error("Illegal collapse, not in neighbour list. (Incompatible connectors)");
    }
    if (!state->Modules.Contains(module))
        throw std::logic_error("Illegal collapse!");
}
