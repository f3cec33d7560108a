/*
 * Narrows the candidates of one grid cell and passes the consequences on to its neighbours. A
 * collapse pushes a history record and sends the other candidates through RemoveModules, which
 * logs them, lowers the neighbours' counts and queues the modules that lost their last supporter
 * there; running the queue carries the change outwards. addModules does the same bookkeeping in
 * reverse for an undo. Support is counted per class of modules, in a table a slot gets when it is
 * first needed. Working sets and lists are scratch buffers of the map, shared by its slots, so
 * their contents last until the next use.
 */
#include "solver/Slot.h"

#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "engine/core/DebugChecks.h"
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
// The grid step towards each direction (Orientations::Direction, without the call).
constexpr Vec3i STEP[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Calls f with the index of every member of set below n, in ascending order, straight from the
// words (tail bits of a full set are masked off).
template <class F> inline void forEachIndex(const ModuleSet& set, int n, F&& f)
{
    const std::span<const uint64_t> words = set.Words();
    // Needs a set of at least one word: with none, last would wrap to the largest size_t and the
    // loop would read past the span.
    const size_t last = words.size() - 1;
    for (size_t i = 0; i <= last; i++)
    {
        uint64_t word = words[i];
        // With n = 130 the last word is word 2 and n & 63 is 2, so the mask 0b11 keeps modules 128
        // and 129. When n is a multiple of 64 the last word is used whole; the mask would come out
        // as 0 and drop it.
        if (i == last && (n & 63))
            word &= (uint64_t{1} << (n & 63)) - 1;
        while (word)
        {
            f(static_cast<int>(i * 64 + static_cast<size_t>(std::countr_zero(word))));
            // Clears the lowest set bit, so the loop runs once per member and not once per bit.
            word &= word - 1;
        }
    }
}

// The search for the candidates of a neighbour that lose their last supporter from one side, for
// sets of W words (0: as many as given).
struct SupportLoss
{
    const AbstractMap::SideTables& Side;
    // The neighbour's counts for the side facing the shrinking slot, indexed by class. Find lowers
    // them in place, so it must run exactly once per removal.
    int16_t* Classes;
    const uint64_t* Candidates;
    // Output buffer of Candidates' size; Find clears it first, so a result has to be used before
    // the next call.
    uint64_t* Lost;

    // Takes the removed modules off their classes; the lists of the classes that empty name every
    // candidate that may lose its last supporter, and of those a candidate that a class left
    // still allows keeps it: each such candidate's classes are asked when few are in question,
    // else the lists of all classes left are taken away. Leaves the losers in Lost and says
    // whether there are any. Branch-free where the outcome cannot be guessed.
    template <size_t W> bool Find(const uint16_t* removed, int count, size_t words) const
    {
        // With W fixed at compile time the word loops have a constant length; W = 0 falls back to
        // the run-time count.
        const size_t n = W ? W : words;
        uint64_t* lost = Lost;
        std::fill_n(lost, n, uint64_t{0});
        for (int i = 0; i < count; i++)
        {
            const uint16_t c = Side.ClassOf[removed[i]];
            // All ones when this removal takes the class to exactly 0, else 0. With a count of 2
            // and two removals, the first leaves 1 and gives 0, the second leaves 0 and gives all
            // ones, so the class's mask is merged once.
            const uint64_t emptied = uint64_t{0} - static_cast<uint64_t>(--Classes[c] == 0);
            const uint64_t* mask = Side.Masks + static_cast<size_t>(c) * n;
            for (size_t w = 0; w < n; w++)
                lost[w] |= mask[w] & emptied;
        }
        uint64_t any = 0;
        // The masks name modules whether or not the neighbour still has them; only its present
        // candidates can be lost.
        for (size_t w = 0; w < n; w++)
            any |= lost[w] &= Candidates[w];
        if (!any)
            return false;

        // Counting stops at one more than FewModules, which is enough to choose the method below.
        int seen = 0;
        for (size_t w = 0; w < n && seen <= Side.FewModules; w++)
            for (uint64_t bits = lost[w]; bits && seen <= Side.FewModules; bits &= bits - 1)
                seen++;
        if (seen <= Side.FewModules)
        {
            any = 0;
            for (size_t w = 0; w < n; w++)
            {
                // Walks a copy of the word, so clearing bits of lost[w] inside the loop doesn't
                // disturb it.
                for (uint64_t bits = lost[w]; bits; bits &= bits - 1)
                {
                    const size_t k = w * 64 + static_cast<size_t>(std::countr_zero(bits));
                    // The classes that allow module k lie in With from WithStart[k] up to, not
                    // including, WithStart[k + 1]. One class with members left is enough to keep
                    // k, hence the break.
                    for (uint32_t j = Side.WithStart[k], end = Side.WithStart[k + 1]; j < end; j++)
                        if (Classes[Side.With[j]] > 0)
                        {
                            lost[w] &= ~(uint64_t{1} << (k & 63));
                            break;
                        }
                }
                any |= lost[w];
            }
            return any != 0;
        }
        // Ends early once no module is in question any more.
        for (size_t c = 0; c < Side.ClassCount && any; c++)
        {
            // All ones for a class that still has members, so the modules in its mask are struck
            // from lost; 0 for an empty class, which leaves lost as it is.
            const uint64_t left = uint64_t{0} - static_cast<uint64_t>(Classes[c] > 0);
            const uint64_t* mask = Side.Masks + c * n;
            any = 0;
            for (size_t w = 0; w < n; w++)
                any |= lost[w] &= ~(mask[w] & left);
        }
        return any != 0;
    }
};
} // namespace

// Sets Count to the full catalogue but doesn't touch Modules, so acquireState must hand out a
// state whose set holds every module.
Slot::Slot(Vec3i position, AbstractMap* map) : Position(position), map(map), state(map->acquireState())
{
    // A new value of slotsMade makes the missing neighbours remembered by findNeighbor out of
    // date, since this slot may be one of them.
    map->slotsMade++;
    // Latches once a slot is made after any removal: such a slot may have missed withdrawals, and
    // CollapseRandom checks support from then on.
    map->slotsMadeLate = map->slotsMadeLate || map->removalsMade;
    // The counts stay the map's initial table until one of them first changes.
    state->FreshCounts = true;
    state->Count = moduleCount();
    state->WeightSum = map->totalWeight;
    state->PLogPSum = map->totalPLogP;
    // What updateEntropy gives for these sums, worked out once per map.
    state->Entropy = map->fullEntropy;
}

Slot::Slot(Vec3i position, AbstractMap* map, const Slot& prototype)
    : Position(position), map(map), state(map->acquireState())
{
    map->slotsMade++;
    map->slotsMadeLate = map->slotsMadeLate || map->removalsMade;
    assert(!prototype.Forgotten() && "a forgotten slot cannot serve as a prototype");
    // The prototype may have no count table yet. Building it changes stored counts but none of its
    // candidates, hence the cast.
    const_cast<Slot&>(prototype).ensureHealth();
    const SlotState& from = *prototype.state;
    // The copy takes the prototype's cached entropy over, so a new slot computes none.
    state->Modules = from.Modules;
    // The counts are copied into a table of the slot's own, so a later change to either slot
    // doesn't reach the other.
    state->Health = map->acquireHealth();
    std::copy_n(from.Health, map->tableSize, state->Health);
    state->Count = from.Count;
    state->WeightSum = from.WeightSum;
    state->PLogPSum = from.PLogPSum;
    state->Entropy = from.Entropy;
}

// Gives nothing back: the state belongs to the map's storage.
Slot::~Slot() = default;

void Slot::rebuildHealth()
{
    // Must be set before the recount, because recountSupport goes through healthTable, which would
    // call rebuildHealth again while Health is null.
    state->Health = map->acquireHealth();
    if (state->FreshCounts)
    {
        // The initial table still holds here: whoever changes a count first asks for the table, so
        // FreshCounts is cleared before the first change.
        std::copy_n(map->initialTable.get(), map->tableSize, state->Health);
        state->FreshCounts = false;
        map->noteCounts(this);
        return;
    }
    for (int d = 0; d < 6; d++)
    {
        if (Slot* neighbour = map->peekSlot(Position + STEP[d]))
            recountSupport(d, *neighbour);
        else
        {
            const int16_t* absent = map->absentNeighbourCounts(*this);
            // Counts from direction d are indexed by the classes of the neighbour's face towards
            // this slot, which is its opposite direction.
            const size_t classes = map->classModule[Orientations::Opposite(d)].size();
            std::copy_n(absent + map->classOffset[d], classes, state->Health + map->classOffset[d]);
        }
    }
    map->statistics.RebuiltSlots++;
    map->noteCounts(this);
}

int16_t* Slot::sideCounts(int side)
{
    // Goes through healthTable, so the table is built if the slot has none.
    return healthTable() + map->classOffset[side];
}

int Slot::moduleCount() const
{
    return map->ModuleCount();
}

int16_t Slot::ModuleHealth(int direction, int index) const
{
    // A query may have to build the table first, hence the cast.
    const_cast<Slot*>(this)->ensureHealth();
    const int from = Orientations::Opposite(direction);
    const int16_t* classes = state->Health + map->classOffset[direction];
    const uint32_t* start = map->classesWithStart[from].data();
    const uint16_t* with = map->classesWith[from].data();
    int count = 0;
    // Adds up the counts of the classes that allow the module. A neighbour's candidate belongs to
    // one class per face, so none is counted twice: allowing classes with 3 and 2 members give 5.
    for (uint32_t j = start[index]; j < start[index + 1]; j++)
        count += classes[with[j]];
    return static_cast<int16_t>(count);
}

// For each side, starts from all candidates and strikes those that a class with members allows;
// what remains has no supporter there. supportedOnly is written only when the result is false.
bool Slot::supportedAll(ModuleSet& supportedOnly)
{
    ensureHealth();
    const size_t words = map->maskWords;
    const std::span<const uint64_t> candidates = state->Modules.Words();
    uint64_t* unsupported = map->lostScratch.data();
    bool copied = false;
    for (int d = 0; d < 6; d++)
    {
        // The candidates that no class left on this side allows.
        const int from = Orientations::Opposite(d);
        const int16_t* classes = state->Health + map->classOffset[d];
        const uint64_t* masks = map->classMasks[from].data();
        const size_t classCount = map->classModule[from].size();
        std::copy_n(candidates.data(), words, unsupported);
        // A full set has the bits beyond the catalogue set too; they are no candidates.
        if (const int tail = moduleCount() & 63)
            unsupported[words - 1] &= (uint64_t{1} << tail) - 1;
        uint64_t left = 0;
        for (size_t w = 0; w < words; w++)
            left |= unsupported[w];
        // Stops as soon as every candidate has found a supporter on this side.
        for (size_t c = 0; c < classCount && left; c++)
        {
            if (classes[c] <= 0)
                continue;
            left = 0;
            for (size_t w = 0; w < words; w++)
                left |= unsupported[w] &= ~masks[c * words + w];
        }
        if (!left)
            continue;
        if (!copied)
        {
            // The copy is made at the first loss, so a fully supported slot costs none.
            supportedOnly.Assign(state->Modules);
            copied = true;
        }
        for (size_t w = 0; w < words; w++)
            for (uint64_t bits = unsupported[w]; bits; bits &= bits - 1)
                supportedOnly.Remove(static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
    }
    return !copied;
}

Slot* Slot::findNeighbor(int direction)
{
    const Vec3i at = Position + STEP[direction];
    // A forgotten slot has no state to remember neighbours in, so it asks the map each time.
    if (!state)
        return map->GetSlot(at);
    // A neighbour found missing stays missing until the map makes a slot somewhere.
    if (state->AbsentEpoch == map->slotsMade && ((state->AbsentSides >> direction) & 1u))
        return nullptr;
    Slot* found = map->GetSlot(at);
    // A neighbour once found is returned from here on without asking the map again.
    if (found)
        state->Neighbors[direction] = found;
    else
    {
        // Compared after GetSlot, which may itself have made a slot. Sides noted under an older
        // slotsMade are dropped, because one of them may exist by now.
        if (state->AbsentEpoch != map->slotsMade)
        {
            state->AbsentEpoch = map->slotsMade;
            state->AbsentSides = 0;
        }
        state->AbsentSides = static_cast<uint8_t>(state->AbsentSides | (1u << direction));
    }
    return found;
}

void Slot::Collapse(const ::Module& module)
{
    if (Collapsed())
    {
        Log::Warning("Trying to collapse already collapsed slot.");
        return;
    }
    // Comes before the removal, so that RemoveModules records into this collapse's own entry at
    // the top of the history.
    map->pushHistory(this);
    // Set before the removal, so when that throws the slot already counts as collapsed and the
    // undo has something to reset.
    Module = &module;
    ModuleSet& toRemove = map->collapseScratch;
    toRemove.Assign(state->Modules);
    // If module isn't a candidate, the set still holds them all, and RemoveModules then throws
    // because nothing is left.
    toRemove.Remove(module);
    RemoveModules(toRemove, true);
    map->NotifySlotCollapsed(this);
    if (DebugChecks::Enabled())
        map->validateAround(this, map->history.Peek());
}

void Slot::CollapseRandom()
{
    // Tested before Collapsed(), so a slot without candidates reports a failed collapse even if a
    // module is set.
    if (state->Count == 0)
        throw CollapseFailedException(this, Position);
    if (Collapsed())
        throw std::logic_error("Slot is already collapsed.");

    // Every candidate is supported from all sides in a consistent map; a slot next to one that
    // changed while the range limit kept this slot from existing may hold candidates that lost
    // their support, and choosing one would place illegal neighbours.
    ModuleSet& supportedOnly = map->choiceScratch;
    // The support check is skipped while no slot was made after a removal; otherwise the draw
    // falls back to supportedOnly when some candidate has lost a side.
    const ModuleSet* choices =
        !map->slotsMadeLate || supportedAll(supportedOnly) ? &state->Modules : &supportedOnly;
    // Candidates exist but none is supported from all sides. The throw comes before Collapse, so
    // this attempt adds no history entry.
    if (choices->Empty())
        throw CollapseFailedException(this, Position);
    Collapse(map->catalogue[static_cast<size_t>(chooseByWeight(*choices, map->random.NextDouble()))]);
}

void Slot::recountSupport(int direction, const Slot& neighbour)
{
    const int n = moduleCount();
    int16_t* classes = healthTable() + map->classOffset[direction];
    const int from = Orientations::Opposite(direction);
    const uint16_t* classOf = map->classOf[from].data();
    // The counts are rebuilt from zero, so whatever they held before doesn't matter.
    std::fill_n(classes, map->classModule[from].size(), int16_t{0});
    // A forgotten neighbour has no candidate set, but its chosen module still supports this side
    // as a single member of its class.
    if (neighbour.Forgotten())
        classes[classOf[neighbour.Module->Index]]++;
    else
        forEachIndex(neighbour.state->Modules, n, [&](int m) { classes[classOf[m]]++; });
}

int Slot::chooseByWeight(const ModuleSet& candidates, double r) const
{
    // ChooseByWeight's sums, from the map's table of weights (the same numbers as the prototypes'
    // probabilities) and straight from the words.
    const double* weights = map->weights.data();
    const int n = moduleCount();
    double total = 0.0;
    forEachIndex(candidates, n, [&](int k) { total += weights[k]; });
    const float weight = static_cast<float>(total);
    // With weights 1, 2, 1 and r = 0.5 the total is 4 and the target 2: the running sums are 1,
    // then 3, so the second candidate is picked.
    const float target = static_cast<float>(r * weight);

    float running = 0.0f;
    const std::span<const uint64_t> words = candidates.Words();
    int first = -1;
    for (size_t i = 0; i < words.size(); i++)
    {
        uint64_t word = words[i];
        if (i == words.size() - 1 && (n & 63))
            word &= (uint64_t{1} << (n & 63)) - 1;
        for (; word; word &= word - 1)
        {
            const int k = static_cast<int>(i * 64 + static_cast<size_t>(std::countr_zero(word)));
            // Remembered as the answer for when the running sum never reaches the target.
            if (first < 0)
                first = k;
            running += static_cast<float>(weights[k]);
            if (running >= target)
                return k;
        }
    }
    // Only float rounding (or weights that are not numbers) gets here.
    return first;
}

// Adds and compares in the same order and precision steps as chooseByWeight, so the two agree on a
// draw as long as the weights match.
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
    // Cuts the set down to modules really present. Without this a module already gone would be
    // taken off the counts and sums twice.
    modulesToRemove.Intersect(state->Modules);
    const int n = moduleCount();
    uint16_t* removed = map->removedScratch.data();
    int listed = 0;
    forEachIndex(modulesToRemove, n, [&](int k) { removed[listed++] = static_cast<uint16_t>(k); });
    const int removedCount = listed;
    // Set before the neighbours are visited, so a slot that GetNeighbor makes on the way already
    // counts as made late.
    map->removalsMade = map->removalsMade || removedCount > 0;
    // With no record in the history the removal is not logged, so no undo brings it back.
    if (removedCount > 0 && map->history.Any())
    {
        HistoryItem& top = map->history.Peek();
        // The stamp tells whether this slot already has an entry in the top record. Further
        // removals during the same collapse are merged into that entry, which keeps it to one per
        // slot.
        if (state->HistoryStamp != top.Serial)
        {
            state->HistoryStamp = top.Serial;
            state->HistoryEntry = top.Append(this);
        }
        uint64_t* recorded = top.WordsAt(state->HistoryEntry);
        const std::span<const uint64_t> words = modulesToRemove.Words();
        for (size_t w = 0; w < words.size(); w++)
            recorded[w] |= words[w];
    }

    if (removedCount > 0)
    {
        const int remainingCount = state->Count - removedCount;
        // Must run before state->Modules shrinks. A neighbour without a table recounts from this
        // slot's candidates, and these have to include the removed ones, since Find then takes
        // them off; otherwise they would be subtracted twice.
        switch (map->maskWords)
        {
        // Fixed-size versions cover sets of up to 4 words, that is 256 modules; larger ones take
        // the general version.
        case 1:
            withdrawFromNeighbours<1>(removed, listed);
            break;
        case 2:
            withdrawFromNeighbours<2>(removed, listed);
            break;
        case 3:
            withdrawFromNeighbours<3>(removed, listed);
            break;
        case 4:
            withdrawFromNeighbours<4>(removed, listed);
            break;
        default:
            withdrawFromNeighbours<0>(removed, listed);
            break;
        }
        // Takes the shorter way: with 90 of 100 candidates removed, adding up the 10 left beats 90
        // subtractions, and it also sheds rounding error gathered in the sums.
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

    // Thrown after the removal is logged and the sums are updated, so the undo finds a matching
    // record and state. The queue is not run in this case.
    if (state->Count == 0)
        throw CollapseFailedException(this, Position);
    // Without recursive, the neighbours' losses stay queued until something runs the queue.
    if (recursive)
        map->FinishRemovalQueue();
}

template <size_t W> void Slot::withdrawFromNeighbours(const uint16_t* removed, int count)
{
    for (int d = 0; d < 6; d++)
    {
        Slot* neighbour = GetNeighbor(d);
        // A forgotten neighbour can't change any more and has no counts to keep.
        if (!neighbour || neighbour->Forgotten())
            continue;
        const AbstractMap::SideTables& side = map->sides[d];
        const SupportLoss loss{side, neighbour->healthTable() + side.NeighbourOffset,
                               neighbour->state->Modules.Words().data(), map->lostScratch.data()};
        // Losing the last supporter from this side: the neighbour must drop them.
        if (loss.Find<W>(removed, count, map->maskWords))
            map->removalQueue.At(neighbour).AddWords(loss.Lost);
    }
}

float Slot::entropyOf(int count, double weightSum, double plogpSum)
{
    // Settles 0 and 1 candidates without the formula, so rounding left in the sums can't blur the
    // exact 0 of a decided slot.
    if (count <= 1)
        return count == 1 ? 0.0f : std::numeric_limits<float>::infinity();
    // Two candidates of weight 1 give W = 2 and S = 0, so ln 2, about 0.693; weights 1 and 3 give
    // W = 4 and S = 3 ln 3, about 0.562. The more uneven the weights, the lower the entropy.
    const double entropy = std::log(weightSum) - plogpSum / weightSum;
    // A zero or negative sum, or a result that isn't finite, becomes +inf, so no NaN reaches the
    // ordering.
    return weightSum > 0.0 && std::isfinite(entropy) ? static_cast<float>(entropy)
                                                     : std::numeric_limits<float>::infinity();
}

void Slot::updateEntropy()
{
    // Count and both sums must be up to date before the call, since the work area is told right
    // after.
    state->Entropy = entropyOf(state->Count, state->WeightSum, state->PLogPSum);
    map->workArea.Update(this);
}

void Slot::AddModules(const ModuleSet& modulesToAdd)
{
    addModules(modulesToAdd.Words().data());
}

void Slot::addModules(const uint64_t* modulesToAdd)
{
    assert(state && "a forgotten slot takes no part in the solver");
    const int n = moduleCount();
    ModuleSet& added = map->addScratch;
    added.Clear();
    added.AddWords(modulesToAdd);
    // Modules already present are left out, so their counts and weights aren't added a second
    // time.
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
            // A module coming back counts in its class again.
            int16_t* classes = neighbor->healthTable() + map->classOffset[Orientations::Opposite(d)];
            // Seen from the neighbour this slot lies in the opposite direction, so the offset uses
            // Opposite(d), while the classes are those of this slot's own face d.
            const uint16_t* classOf = map->classOf[d].data();
            forEachIndex(added, n, [&](int m) { classes[classOf[m]]++; });
        }
        forEachIndex(added, n,
                     [&](int k)
                     {
                         state->Count++;
                         state->WeightSum += map->weights[k];
                         state->PLogPSum += map->plogps[k];
                     });
        // Comes after the neighbours' counts: a neighbour that had to build its table counted this
        // slot without the added modules, and the increments above then brought them in once.
        state->Modules.Add(added);
        updateEntropy();
    }
    if (Collapsed() && state->Count > 0)
    {
        // Cleared before the map is told, so Collapsed() is already false during the notification.
        Module = nullptr;
        map->NotifySlotCollapseUndone(this);
    }
}

void Slot::EnforceConnector(int direction, int connector)
{
    // Collected in a separate set first, because RemoveModules changes the candidates being walked
    // here. It throws when no candidate has the connector.
    ModuleSet toRemove = ModuleSet::Of(map->catalogue);
    for (const ::Module& module : state->Modules)
        if (!module.Fits(direction, connector))
            toRemove.Add(module);
    RemoveModules(toRemove, true);
}

void Slot::ExcludeConnector(int direction, int connector)
{
    ModuleSet toRemove = ModuleSet::Of(map->catalogue);
    for (const ::Module& module : state->Modules)
        if (module.Fits(direction, connector))
            toRemove.Add(module);
    RemoveModules(toRemove, true);
}

void Slot::Forget()
{
    assert(Collapsed() && "only a collapsed slot is forgotten");
    // From here on Forgotten() is true: neighbours stop updating this slot and count its Module as
    // its single supporter.
    map->releaseState(state);
    state = nullptr;
}

void Slot::checkConsistency(const ::Module& module)
{
    for (int d = 0; d < 6; d++)
    {
        Slot* neighbor = GetNeighbor(d);
        // Asks from the collapsed neighbour's side: its module must list this one as allowed in
        // the direction pointing back here.
        if (neighbor && neighbor->Collapsed() &&
            !neighbor->Module->PossibleNeighbors[Orientations::Opposite(d)].Contains(module))
            throw std::logic_error("Illegal collapse, not in neighbour list. (Incompatible connectors)");
    }
    if (!state->Modules.Contains(module))
        throw std::logic_error("Illegal collapse!");
}
