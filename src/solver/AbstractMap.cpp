#include "solver/AbstractMap.h"

#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "engine/core/DebugChecks.h"
#include "engine/core/Extensions.h"
#include "engine/core/Log.h"
#include "solver/CollapseFailedException.h"
#include "solver/CollapseStoppedException.h"
#include "solver/Slot.h"
#include "solver/SolverError.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace
{
// A run that empties the whole history this often without finishing has no solution we can reach.
constexpr int MAX_FRESH_STARTS = 1000;
// By place, a run whose neighbourhoods were restarted this often gives up.
constexpr int MAX_RESTARTS = 20000;

// Returns the span it checked, so that the constructor can refuse an empty catalogue inside its
// member initialiser list.
std::span<const Module> requireCatalogue(std::span<const Module> modules)
{
    if (modules.empty())
        throw std::logic_error("Module data was not available, please create module data first.");
    return modules;
}
} // namespace

AbstractMap::AbstractMap(std::optional<uint64_t> seed, std::span<const Module> modules)
    : seed(seed), catalogue(requireCatalogue(modules)), moduleCount(static_cast<int>(modules.size())),
      random(seed ? *seed : RandomSource::FreshSeed()), removalLog(modules), removalQueue(modules),
      fullSet(ModuleSet::Of(modules, true)), survivorScratch(ModuleSet::Of(modules)),
      collapseScratch(ModuleSet::Of(modules)), choiceScratch(ModuleSet::Of(modules)),
      addScratch(ModuleSet::Of(modules)), dequeued(ModuleSet::Of(modules))
{
    // The oldest collapse leaves the history for good: its slot keeps its module and hands back
    // the candidate set and counts it can no longer need.
    history.OnOverflow = [this](HistoryItem& item)
    {
        removalLog.DropBefore(item.Last());
        item.Slot->Forget();
    };
    buildClasses();
    // A module no class of the opposite direction allows has no supporter from that side.
    for (const Module& m : catalogue)
        for (int k = 0; k < 6; k++)
        {
            const std::vector<uint32_t>& start = classesWithStart[Orientations::Opposite(k)];
            if (start[m.Index] == start[m.Index + 1])
            {
                Log::Error(fmt::format("Module {} cannot be reached from direction {} ({})!", m.Name, k,
                                       m.GetFace(k).ToString()),
                           m.Template);
                throw std::runtime_error("Unreachable module.");
            }
        }
    for (const Module& module : catalogue)
    {
        weights.push_back(module.Prototype->Probability);
        plogps.push_back(module.PLogP);
        totalWeight += weights.back();
        totalPLogP += plogps.back();
    }
    fullEntropy = Slot::entropyOf(moduleCount, totalWeight, totalPLogP);
}

AbstractMap::~AbstractMap() = default;

// Support is counted by class: modules whose neighbour lists towards d are the same form a class
// of d, and a slot keeps, for each side, how many of the neighbour's candidates fall in each class
// of the neighbour's lists. A module keeps a supporter from that side exactly while a class that
// allows it is not empty, so a removal costs one class decrement, and only a class that empties
// can take support away: from the candidates its list allows, those that no class left allows.
// Both are word operations on the classes' lists kept as bit masks.
void AbstractMap::buildClasses()
{
    const size_t n = catalogue.size();
    maskWords = static_cast<size_t>(fullSet.WordCount());
    // Lists are found again through an open-addressed table of their hashes.
    const size_t buckets = std::bit_ceil(2 * n);
    std::vector<int32_t> table(buckets);
    std::vector<uint64_t> classHash;
    classHash.reserve(n);
    for (int d = 0; d < 6; d++)
    {
        auto listOf = [&](size_t m) -> const std::vector<uint16_t>&
        {
            return catalogue[m].PossibleNeighborIndices[d];
        };
        classOf[d].resize(n);
        classModule[d].clear();
        classHash.clear();
        std::fill(table.begin(), table.end(), -1);
        for (size_t m = 0; m < n; m++)
        {
            uint64_t hash = 1469598103934665603ull;
            for (uint16_t k : listOf(m))
                hash = (hash ^ k) * 1099511628211ull;
            for (size_t b = hash & (buckets - 1);; b = (b + 1) & (buckets - 1))
            {
                if (table[b] < 0)
                {
                    table[b] = static_cast<int32_t>(classModule[d].size());
                    classOf[d][m] = static_cast<uint16_t>(classModule[d].size());
                    classModule[d].push_back(static_cast<uint16_t>(m));
                    classHash.push_back(hash);
                    break;
                }
                const auto c = static_cast<size_t>(table[b]);
                if (classHash[c] == hash && listOf(classModule[d][c]) == listOf(m))
                {
                    classOf[d][m] = static_cast<uint16_t>(c);
                    break;
                }
            }
        }
        const size_t classes = classModule[d].size();
        classMasks[d].assign(classes * maskWords, 0);
        std::vector<uint32_t>& start = classesWithStart[d];
        start.assign(n + 1, 0);
        for (size_t c = 0; c < classes; c++)
        {
            uint64_t* mask = classMasks[d].data() + c * maskWords;
            for (uint16_t k : listOf(classModule[d][c]))
            {
                start[k + 1]++;
                mask[k >> 6] |= uint64_t{1} << (k & 63);
            }
        }
        for (size_t k = 0; k < n; k++)
            start[k + 1] += start[k];
        classesWith[d].resize(start[n]);
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (size_t c = 0; c < classes; c++)
            for (uint16_t k : listOf(classModule[d][c]))
                classesWith[d][next[k]++] = static_cast<uint16_t>(c);
        const double classesPerModule = static_cast<double>(start[n]) / static_cast<double>(n);
        fewModules[d] = static_cast<int>(static_cast<double>(classes) / std::max(1.0, classesPerModule));
    }

    // Side e of a table counts the classes of the opposite direction (the neighbour's lists that
    // point back here).
    tableSize = 0;
    for (int e = 0; e < 6; e++)
    {
        classOffset[e] = tableSize;
        tableSize += classModule[Orientations::Opposite(e)].size();
    }
    for (int d = 0; d < 6; d++)
        sides[d] = {classOf[d].data(),
                    classMasks[d].data(),
                    classModule[d].size(),
                    classesWithStart[d].data(),
                    classesWith[d].data(),
                    fewModules[d],
                    classOffset[Orientations::Opposite(d)]};
    initialTable = std::make_unique<int16_t[]>(tableSize);
    for (int e = 0; e < 6; e++)
    {
        const int d = Orientations::Opposite(e);
        int16_t* classes = initialTable.get() + classOffset[e];
        for (size_t m = 0; m < n; m++)
            classes[classOf[d][m]]++;
    }
    removedScratch.resize(n);
    lostScratch.assign(maskWords, 0);
}

std::span<const int16_t> AbstractMap::InitialModuleHealth() const
{
    if (!initialModuleHealth)
        initialModuleHealth = createInitialModuleHealth(catalogue);
    return {initialModuleHealth.get(), 6 * static_cast<size_t>(moduleCount)};
}

std::unique_ptr<int16_t[]> AbstractMap::CopyInititalModuleHealth() const
{
    const std::span<const int16_t> counts = InitialModuleHealth();
    auto copy = std::make_unique_for_overwrite<int16_t[]>(counts.size());
    std::copy(counts.begin(), counts.end(), copy.get());
    return copy;
}

std::unique_ptr<int16_t[]> AbstractMap::createInitialModuleHealth(std::span<const Module> modules)
{
    const size_t n = modules.size();
    assert(n <= static_cast<size_t>(std::numeric_limits<int16_t>::max()) && "support counts are 16-bit");
    auto counts = std::make_unique<int16_t[]>(6 * n);
    for (int i = 0; i < 6; i++)
    {
        int16_t* row = counts.get() + i * n;
        for (const Module& neighbour : modules)
            for (const Module* m : neighbour.PossibleNeighborsArray[Orientations::Opposite(i)])
                row[m->Index]++;
    }
    return counts;
}

namespace
{
// How many of `count` items of `bytes` each one slab holds when count is split into equal slabs
// of at most slabBytes (at least `least`).
size_t slabShare(size_t count, size_t bytes, size_t slabBytes, size_t least)
{
    const size_t perSlab = std::max<size_t>(1, slabBytes / std::max<size_t>(1, bytes));
    const size_t slabs = (count + perSlab - 1) / perSlab;
    return std::max(least, (count + slabs - 1) / std::max<size_t>(1, slabs));
}
} // namespace

void AbstractMap::reserveSlots(size_t count)
{
    if (count == 0)
        return;
    // States and count tables come in equal slabs of up to SLAB_BYTES each: a few allocations
    // for the whole map, each small enough to be served from the allocator's heap.
    stateSlabSize = slabShare(count, sizeof(SlotState), SLAB_BYTES, STATE_SLAB);
    healthSlabSize = slabShare(count, sizeof(int16_t) * tableSize, SLAB_BYTES, STATE_SLAB);
}

void AbstractMap::reserveRun(size_t count)
{
    // The history never holds more collapses than there are slots. Room made up front is only
    // claimed, never written, until the run reaches it.
    const auto depth = static_cast<int>(std::min<size_t>(count, HISTORY_SIZE));
    history.Reserve(depth + 1);
    workArea.Reserve(count);
}

SlotState* AbstractMap::acquireState()
{
    if (freeStates.empty())
    {
        if (stateSlabs.empty() || stateSlabs.back().size() == stateSlabs.back().capacity())
            stateSlabs.emplace_back().reserve(stateSlabSize);
        statesMade++;
        return &stateSlabs.back().emplace_back(fullSet);
    }
    SlotState* state = freeStates.back();
    freeStates.pop_back();
    state->Modules.Assign(fullSet);
    state->Neighbors = {};
    state->AbsentSides = 0;
    state->HeapIndex = -1;
    state->PendingIndex = -1;
    state->HistoryStamp = 0;
    state->HistoryEntry = 0;
    return state;
}

void AbstractMap::releaseState(SlotState* state)
{
    assert(state->HeapIndex < 0 && "a slot in the work area is open, not forgotten");
    if (state->Health)
        releaseHealth(state->Health);
    state->Health = nullptr;
    state->FreshCounts = false;
    freeStates.push_back(state);
}

int16_t* AbstractMap::acquireHealth()
{
    if (!freeHealth.empty())
    {
        int16_t* health = freeHealth.back();
        freeHealth.pop_back();
        return health;
    }
    const size_t table = tableSize;
    if (healthSlabs.empty() || healthSlabUsed == healthSlabSize)
    {
        healthSlabs.push_back(std::make_unique_for_overwrite<int16_t[]>(healthSlabSize * table));
        healthSlabUsed = 0;
    }
    healthMade++;
    return healthSlabs.back().get() + table * healthSlabUsed++;
}

void AbstractMap::releaseHealth(int16_t* health)
{
    assert(health && "only a table handed out goes back");
    freeHealth.push_back(health);
}

// An absent neighbour counts as one that still has every module, so it rules nothing out. The
// table is shared: callers must not release it to the pool.
const int16_t* AbstractMap::absentNeighbourCounts(const Slot& /*slot*/)
{
    return initialTable.get();
}

void AbstractMap::compactSlot(Slot* slot)
{
    SlotState& state = *slot->state;
    assert(state.HeapIndex < 0 && state.PendingIndex < 0 && "only a slot the solver is not working on");
    // A slot compacted before has no table left, so a repeated call neither frees twice nor counts
    // twice.
    if (!state.Health)
        return;
    releaseHealth(state.Health);
    state.Health = nullptr;
    statistics.CompactedSlots++;
}

void AbstractMap::dropSlotState(Slot* slot)
{
    if (!slot->state)
        return;
    releaseState(slot->state);
    slot->state = nullptr;
}

void AbstractMap::pushHistory(Slot* slot)
{
    // Undo does not lower nextSerial, so a slot collapsed again after an undo gets a new serial.
    history.Emplace().Reset(slot, nextSerial++, removalLog);
    statistics.Collapses++;
}

void AbstractMap::Collapse(std::span<const Vec3i> targets, bool /*showProgress*/)
{
    removalQueue.Clear();
    workArea.Clear();
    workAreaExists = true;
    for (Vec3i target : targets)
    {
        Slot* slot = GetSlot(target);
        if (slot && !slot->Collapsed())
            workArea.Add(slot);
    }

    struct RunScope
    {
        AbstractMap& map;
        explicit RunScope(AbstractMap& map) : map(map)
        {
            map.running = true;
            map.runStartDepth = map.runLowestDepth = map.history.TotalCount();
            map.takenBack.clear();
            map.retryFirst.clear();
        }
        ~RunScope() { map.running = false; }
    } scope(*this);

    int freshStarts = 0, restarts = 0;
    while (!workArea.Empty())
    {
        if (StopRequested())
            stopRun();
        Slot* best = nullptr;
        while (!retryFirst.empty())
        {
            Slot* slot = retryFirst.back();
            if (WorkArea::Contains(slot))
            {
                best = slot;
                break;
            }
            retryFirst.pop_back();
        }
        if (!best)
            best = workArea.Top();
        if (best->Entropy() == std::numeric_limits<float>::infinity())
            throw SolverError(
                fmt::format("Collapse cannot go on: none of the {} open slots can be chosen (the "
                            "slot at {} has {} candidates and no finite entropy).",
                            workArea.Size(), best->Position.ToString(), best->Modules().Count()));
        try
        {
            best->CollapseRandom();
        }
        catch (const CollapseFailedException& failure)
        {
            backtrack(failure, freshStarts, restarts);
            if (!BacktrackByPlace)
                continue;
            // By place, the slot that ran out of candidates is collapsed first once it is open
            // again, before its neighbours close in on it the same way.
            if (retryFirst.size() == RETRY_FIRST_MOST)
                retryFirst.erase(retryFirst.begin(), retryFirst.begin() + RETRY_FIRST_MOST / 2);
            if (retryFirst.empty() || retryFirst.back() != failure.Slot)
                retryFirst.push_back(failure.Slot);
        }
    }
}

void AbstractMap::backtrack(const CollapseFailedException& failure, int& freshStarts, int& restarts)
{
    if (BacktrackByPlace)
    {
        if (const int reach = backtrackByPlace(failure))
        {
            // Restarts as wide as they go are fresh starts; narrower ones widen as they repeat
            // unless the run gets through them, so a run that cannot finish ends at the bound.
            if (reach >= RESTART_REACH_MOST && ++freshStarts > MAX_FRESH_STARTS)
                throw SolverError(fmt::format("Collapse failed at {}: opening every slot within {} cells "
                                              "again {} times found no solution.",
                                              failure.Position.ToString(), reach, MAX_FRESH_STARTS));
            if (++restarts > MAX_RESTARTS)
                throw SolverError(fmt::format("Collapse failed at {}: restarting the neighbourhoods of "
                                              "failures {} times found no solution.",
                                              failure.Position.ToString(), MAX_RESTARTS));
            return;
        }
    }
    else
        backtrackInSeries(failure);
    if (!history.Any() && ++freshStarts > MAX_FRESH_STARTS)
        throw SolverError(
            fmt::format("Collapse failed at {}: backtracking undid every collapse {} times without "
                        "finding a solution.",
                        failure.Position.ToString(), MAX_FRESH_STARTS));
}

// A failure answered where it happened (see BacktrackPlaces). The first failure of a place, or
// one deeper than the place failed before, takes back only the collapse that failed and rules its
// module out of its slot: given every collapse below it that module leads to a contradiction, so
// the removal belongs to the collapse below and is recorded there (undoing that collapse puts it
// back). When ruling it out fails in turn, that is the same contradiction one collapse lower, and
// the place's next step takes back 6. Without a collapse of this run below to record it in, the
// first step takes back 2 instead. A further failure of the place before the run gets deeper than
// the place's barrier takes back 6, then 10, 14, ... collapses; one that would take back more
// than RESTART_AMOUNT restarts the place's neighbourhood instead.
int AbstractMap::backtrackByPlace(const CollapseFailedException& failure)
{
    for (;;)
    {
        removalQueue.Clear();
        const int depth = history.TotalCount();
        // The collapse below the failed one must be held and be this run's own: a stop puts
        // earlier runs' collapses back as they were, so nothing may be recorded in theirs.
        const bool canRuleOut = history.Count() >= 2 && depth - 1 > runLowestDepth;
        BacktrackPlaces::Place& place = backtrackPlaces.At(failure.Position);
        if (place.Amount == 0 || depth > place.Barrier || (depth == place.Barrier && place.Amount == 1))
        {
            place.Barrier = depth;
            place.Amount = canRuleOut ? 1 : 2;
        }
        else
            place.Amount = std::max(place.Amount, 2) + 4;
        const int amount = place.Amount;
        if (restartsNeighbourhoods() &&
            (amount > RESTART_AMOUNT || (amount > 1 && amount >= history.Count())))
            return restartAround(failure, place);
        announceBacktrack(failure, amount);
        if (amount > 1)
        {
            Undo(amount);
            return 0;
        }
        Slot* tried = history.Peek().Slot;
        const Module* module = tried->Module;
        assert(module && "a history record's slot is collapsed");
        Undo(1);
        ModuleSet& ruledOut = collapseScratch;
        ruledOut.Clear();
        ruledOut.Add(*module);
        try
        {
            tried->RemoveModules(ruledOut, true);
            statistics.RuledOut++;
            return 0;
        }
        catch (const CollapseFailedException&)
        {
            // The same contradiction one collapse lower: the next turn of the loop takes back more.
        }
    }
}

// A place that keeps failing where its series would take back more and more of the whole history
// (mostly collapses far from it) is made again from scratch instead: the failed step is taken
// back, every other collapse the history holds is kept for good (the history is given up), and
// every slot within the reach of the failure is opened again with every module a candidate, those
// the history had forgotten included, and keeps what its neighbours outside still allow. Before
// the restart the map was consistent, so opening slots and keeping what the outside allows
// removes none of the candidates they had: nothing can fail. Should the state have been
// inconsistent after all, the neighbourhood is widened until it is not. Each further restart of
// the same place reaches twice as far.
int AbstractMap::restartAround(const CollapseFailedException& failure, BacktrackPlaces::Place& place)
{
    const int depth = history.Count();
    removalQueue.Clear();
    // The top record holds the removals of the step that failed, made only in part.
    if (history.Any())
        Undo(1);
    // The reach of a place's restart after `earlier` ones: doubling, up to RESTART_REACH_MOST.
    const auto reachAfter = [](int earlier)
    {
        return std::min(RESTART_REACH << std::min(earlier, 8), RESTART_REACH_MOST);
    };
    // A place that got through its last restart (the run went on for twice the slots that restart
    // opened) starts from the first reach again.
    if (place.Restarts > 0)
    {
        const int last = reachAfter(place.Restarts - 1);
        if (statistics.Collapses - place.RestartedAt > 2 * (2 * last + 1) * (2 * last + 1))
            place.Restarts = 0;
    }
    int reach = reachAfter(place.Restarts);
    place.Restarts++;
    place.RestartedAt = statistics.Collapses;
    collectRegion(failure.Position, reach);
    keepHistoryForGood();
    int reopened = 0;
    for (;;)
    {
        for (Slot* slot : regionSlots)
        {
            if (slot->Forgotten())
                reopen(slot);
            if (slot->Collapsed())
                reopened++;
            slot->addModules(fullSet.Words().data());
        }
        try
        {
            for (Slot* slot : regionSlots)
            {
                if (slot->Collapsed() || slot->supportedAll(choiceScratch))
                    continue;
                ModuleSet& unsupported = collapseScratch;
                unsupported.Assign(slot->Modules());
                unsupported.Remove(choiceScratch);
                slot->RemoveModules(unsupported, false);
            }
            FinishRemovalQueue();
            break;
        }
        catch (const CollapseFailedException&)
        {
            removalQueue.Clear();
            if (reach >= RESTART_REACH_MOST)
                throw SolverError(fmt::format("Collapse failed at {}: opening every slot within {} cells "
                                              "again leaves a slot without candidates.",
                                              failure.Position.ToString(), reach));
            reach = std::min(reach * 2, RESTART_REACH_MOST);
            collectRegion(failure.Position, reach);
        }
    }
    if (DebugChecks::Enabled())
        for (Slot* slot : regionSlots)
            if (!DebugChecks::Check("the solver's support counts", CheckSupportCounts(*slot)))
                break;
    backtrackPlaces.EndSeries();
    backtrackBarrier = 0;
    statistics.Restarts++;
    statistics.ReopenedSlots += reopened;
    char line[96];
    const auto written = fmt::format_to_n(line, sizeof line, "Restarting {} slots within {} of {}...",
                                          reopened, reach, failure.Position.ToString());
    Log::Debug(std::string_view(line, std::min(written.size, sizeof line)));
    if (OnRestart)
        OnRestart(depth, failure.Position, reach, reopened);
    return reach;
}

// The slots within reach cells of centre along each axis, each once, sorted. Walked out from the
// centre one step at a time, so that the walk costs what the slots found cost, however far it
// reaches: a map that repeats at its sides is met again at its other side and not walked twice,
// and where a map ends the walk ends.
void AbstractMap::collectRegion(Vec3i centre, int reach)
{
    regionSlots.clear();
    regionWalk.clear();
    regionSeen.clear();
    if (Slot* start = peekSlot(centre))
    {
        regionSeen.insert(start);
        regionWalk.emplace_back(Vec3i(0, 0, 0));
    }
    for (size_t i = 0; i < regionWalk.size(); i++)
    {
        const Vec3i offset = regionWalk[i];
        for (const Vec3i& step : Orientations::Direction())
        {
            const Vec3i next = offset + step;
            if (std::max({std::abs(next.x), std::abs(next.y), std::abs(next.z)}) > reach)
                continue;
            Slot* slot = peekSlot(centre + next);
            if (slot && regionSeen.insert(slot).second)
                regionWalk.push_back(next);
        }
    }
    regionSlots.assign(regionSeen.begin(), regionSeen.end());
    std::sort(regionSlots.begin(), regionSlots.end());
}

// Gives up every record of the history, oldest first, as the history does with the one it
// overwrites: the slot keeps its module for good. Slots of the region about to be opened again
// keep their state for that. Afterwards nothing can be undone; no depth reached before means
// anything, and a stop can no longer put the map back as it was before the run.
void AbstractMap::keepHistoryForGood()
{
    givenUp.clear();
    while (history.Any())
        givenUp.push_back(&history.Pop());
    for (auto it = givenUp.rbegin(); it != givenUp.rend(); ++it)
    {
        HistoryItem& item = **it;
        if (std::binary_search(regionSlots.begin(), regionSlots.end(), item.Slot))
            continue;
        history.OnOverflow(item);
    }
    removalLog.DropBefore(removalLog.Head());
    runLowestDepth = -1;
}

// Gives a forgotten slot its solver state back: its module its only candidate, its counts what its
// neighbours hold now (a collapsed slot as the solver keeps it).
void AbstractMap::reopen(Slot* slot)
{
    SlotState* state = acquireState();
    // Its counts are recounted from its neighbours below, never the fresh table.
    if (state->Health)
        releaseHealth(state->Health);
    state->Health = nullptr;
    state->FreshCounts = false;
    state->Modules.Clear();
    state->Modules.Add(*slot->Module);
    state->Count = 1;
    state->WeightSum = weights[static_cast<size_t>(slot->Module->Index)];
    state->PLogPSum = plogps[static_cast<size_t>(slot->Module->Index)];
    state->Entropy = 0.0f;
    slot->state = state;
    slot->rebuildHealth();
}

// The run's one series: the first failure deeper than the barrier takes back 2 collapses, each
// further one 4 more than the last; an emptied history resets the barrier.
void AbstractMap::backtrackInSeries(const CollapseFailedException& failure)
{
    removalQueue.Clear();
    if (history.TotalCount() > backtrackBarrier)
    {
        backtrackBarrier = history.TotalCount();
        backtrackAmount = 2;
    }
    else
        backtrackAmount += 4;
    announceBacktrack(failure, backtrackAmount);
    Undo(backtrackAmount);
}

// Logs and counts a step that takes back amount collapses, tells the hook, and ends the run when
// there is nothing to take back.
void AbstractMap::announceBacktrack(const CollapseFailedException& failure, int amount)
{
    // Formatted on the stack: a backtrack is part of a run and costs no allocation of its own
    // (the log still copies the line).
    char line[64];
    const auto written =
        fmt::format_to_n(line, sizeof line, "{} Backtracking {} steps...", history.Count(), amount);
    Log::Debug(std::string_view(line, std::min(written.size, sizeof line)));
    statistics.Backtracks++;
    if (OnBacktrack)
        OnBacktrack(history.Count(), amount, failure.Position);
    if (!history.Any())
        throw SolverError(
            fmt::format("Collapse failed at {}: no candidates are left and there is nothing to undo.",
                        failure.Position.ToString()));
}

// The consistent point of a stop is the map as it was before the run: this run's collapses are
// taken back, and the collapses of earlier runs that backtracking took back are made again, in
// their old order and with their old modules, which gives the same removals as before.
void AbstractMap::stopRun()
{
    removalQueue.Clear();
    // TotalCount includes collapses that have dropped out of the history. With 120 in total and
    // 100 held this is 20, so a run whose lowest depth is 10 cannot be taken back.
    const int oldestHeld = history.TotalCount() - history.Count();
    if (oldestHeld > runLowestDepth)
    {
        // The run outgrew the history, or gave it up to restart a neighbourhood: what it did first
        // can no longer be taken back.
        workArea.Clear();
        throw CollapseStoppedException(false, 0);
    }
    // This stops just above runLowestDepth, so none of these undos is added to takenBack.
    Undo(history.TotalCount() - runLowestDepth);
    int redone = 0;
    bool undone = true;
    // Undo filled takenBack newest first, so walking it backwards gives the old order.
    for (auto it = takenBack.rbegin(); it != takenBack.rend(); ++it)
    {
        try
        {
            it->first->Collapse(*it->second);
            redone++;
        }
        catch (const CollapseFailedException&)
        {
            // Slots created since the earlier run can make an old collapse fail now; leave that
            // slot and the ones after it open rather than break the map.
            removalQueue.Clear();
            // Relies on the failed collapse being in the history already. It lies above
            // runLowestDepth, so takenBack does not change during this loop.
            Undo(1);
            undone = false;
            break;
        }
    }
    // The undos above put their slots back into workArea, so it is emptied last.
    workArea.Clear();
    throw CollapseStoppedException(undone, redone);
}

void AbstractMap::Collapse(Vec3i start, Vec3i size, bool /*showProgress*/)
{
    boxTargets.clear();
    // size is exclusive: start (2, 0, 0) with size (2, 1, 1) gives x = 2 and x = 3. A zero or
    // negative size gives no targets.
    for (int x = 0; x < size.x; x++)
        for (int y = 0; y < size.y; y++)
            for (int z = 0; z < size.z; z++)
                boxTargets.push_back(start + Vec3i(x, y, z));
    Collapse(boxTargets, false);
}

std::string AbstractMap::CheckSupportCounts(Slot& slot)
{
    if (slot.Forgotten() || (!slot.state->Health && !slot.state->FreshCounts))
        return {};
    // Fresh counts are the initial table until the slot takes its own copy.
    const int16_t* table = slot.state->Health ? slot.state->Health : initialTable.get();
    std::vector<int16_t> expected;
    for (int d = 0; d < 6; d++)
    {
        const int from = Orientations::Opposite(d);
        const size_t classes = classModule[from].size();
        const Vec3i at = slot.Position + Orientations::Direction()[d];
        expected.assign(classes, 0);
        const Slot* neighbour = peekSlot(at);
        if (!neighbour)
            std::copy_n(absentNeighbourCounts(slot) + classOffset[d], classes, expected.begin());
        else if (neighbour->Forgotten())
            expected[classOf[from][neighbour->Module->Index]]++;
        else
            for (const Module& m : neighbour->Modules())
                expected[classOf[from][m.Index]]++;
        for (size_t c = 0; c < classes; c++)
            if (table[classOffset[d] + c] != expected[c])
                return fmt::format(
                    "slot {} side {}: class {} (module {}'s list) counts {} of the neighbour's "
                    "candidates, a recount {}",
                    slot.Position.ToString(), d, c, catalogue[classModule[from][c]].Name,
                    table[classOffset[d] + c], expected[c]);
    }
    return {};
}

void AbstractMap::validateAround(Slot* slot, const HistoryItem& record)
{
    // A whole-map check after every step would make the checked runs quadratic; the slot and its
    // neighbours (whose counts the step changed first) and a spread of the record's slots (whose
    // neighbours' counts it changed) catch a count that goes wrong at the step it goes wrong.
    constexpr size_t SAMPLE = 8;
    auto check = [&](Slot* s)
    {
        if (!s)
            return true;
        return DebugChecks::Check("the solver's support counts", CheckSupportCounts(*s));
    };
    if (!check(slot))
        return;
    for (int d = 0; d < 6; d++)
        if (!check(peekSlot(slot->Position + Orientations::Direction()[d])))
            return;
    const HistoryItem::Removals removals = record.RemovedModules();
    const size_t stride = std::max<size_t>(1, removals.size() / SAMPLE);
    size_t i = 0;
    for (const HistoryItem::Removal removal : removals)
        if (i++ % stride == 0 && !check(removal.Slot))
            return;
}

void AbstractMap::Undo(int steps)
{
    while (steps > 0 && history.Any())
    {
        const int depth = history.TotalCount();
        HistoryItem& item = history.Pop();
        if (running && depth == runLowestDepth)
        {
            takenBack.emplace_back(item.Slot, item.Slot->Module);
            runLowestDepth--;
        }
        const HistoryItem::Removals removals = item.RemovedModules();
        for (const HistoryItem::Removal removal : removals)
            removal.Slot->addModules(removal.Modules.Words().data());
        item.Slot->Module = nullptr;
        NotifySlotCollapseUndone(item.Slot);
        if (DebugChecks::Enabled())
            validateAround(item.Slot, item);
        removalLog.RewindTo(item.First());
        statistics.UndoneCollapses++;
        statistics.RestoredRemovals += static_cast<int64_t>(removals.size());
        steps--;
    }
    if (!history.Any())
    {
        backtrackBarrier = 0;
        backtrackPlaces.Clear();
    }
}

void AbstractMap::EnforceWalkway(Vec3i start, int direction)
{
    Slot* slot = GetSlot(start);
    assert(slot && "walkways are enforced on cells of the map");
    // Collected first and removed in one call, so that the slot's candidate set does not change
    // while it is walked.
    ModuleSet notWalkable = ModuleSet::Of(catalogue);
    for (const Module& module : slot->Modules())
        if (!module.GetFace(direction).Walkable)
            notWalkable.Add(module);
    slot->RemoveModules(notWalkable, true);
}

// Constrains only the two end cells, each on the side facing the other; cells between them are
// left alone.
void AbstractMap::EnforceWalkway(Vec3i start, Vec3i destination)
{
    int direction = Orientations::GetIndex(Extensions::ToVector3(destination - start));
    EnforceWalkway(start, direction);
    EnforceWalkway(destination, Orientations::Opposite(direction));
}

void AbstractMap::NotifySlotCollapsed(Slot* slot)
{
    if (workAreaExists)
        workArea.Remove(slot);
    // An undo does not take the slot out again, so the queue can hold a slot that is open by now,
    // or the same slot twice.
    buildQueue.push_back(slot);
}

void AbstractMap::NotifySlotCollapseUndone(Slot* slot)
{
    if (workAreaExists)
        workArea.Add(slot);
}

// Removing modules from one slot can queue removals for others, so this runs until nothing is
// pending.
void AbstractMap::FinishRemovalQueue()
{
    while (removalQueue.Any())
    {
        Slot* slot = removalQueue.Dequeue(dequeued);
        // A forgotten slot has handed back its candidate set and keeps its module, so late
        // removals no longer concern it.
        if (slot->Forgotten())
            continue;
        // A collapsed slot has settled on one module: losing any other changes nothing, while
        // losing its own is the contradiction that backtrack handles.
        if (!slot->Collapsed())
            slot->RemoveModules(dequeued, false);
        else if (dequeued.Contains(slot->Module->Index))
            throw CollapseFailedException(slot, slot->Position);
    }
}
