#include "solver/AbstractMap.h"

#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "engine/core/Extensions.h"
#include "engine/core/Log.h"
#include "solver/CollapseFailedException.h"
#include "solver/CollapseStoppedException.h"
#include "solver/Slot.h"
#include "solver/SolverError.h"

#include <algorithm>
#include <cassert>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace
{
// A run that empties the whole history this often without finishing has no solution we can reach.
constexpr int MAX_FRESH_STARTS = 1000;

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
      fullSet(ModuleSet::Of(modules, true)), scratchRow(modules.size()),
      survivorScratch(ModuleSet::Of(modules)), collapseScratch(ModuleSet::Of(modules)),
      choiceScratch(ModuleSet::Of(modules)), addScratch(ModuleSet::Of(modules)),
      dequeued(ModuleSet::Of(modules))
{
    // The oldest collapse leaves the history for good: its slot keeps its module and hands back
    // the candidate set and counts it can no longer need.
    history.OnOverflow = [this](HistoryItem& item)
    {
        removalLog.DropBefore(item.Last());
        item.Slot->Forget();
    };
    initialModuleHealth = createInitialModuleHealth(catalogue);

    for (int d = 0; d < 6; d++)
    {
        neighborStart[d].reserve(catalogue.size() + 1);
        for (const Module& module : catalogue)
        {
            neighborStart[d].push_back(static_cast<uint32_t>(neighborIndices[d].size()));
            neighborIndices[d].insert(neighborIndices[d].end(), module.PossibleNeighborIndices[d].begin(),
                                      module.PossibleNeighborIndices[d].end());
        }
        neighborStart[d].push_back(static_cast<uint32_t>(neighborIndices[d].size()));
    }
    buildClasses();
    for (const Module& module : catalogue)
    {
        weights.push_back(module.Prototype->Probability);
        plogps.push_back(module.PLogP);
        totalWeight += weights.back();
        totalPLogP += plogps.back();
    }
}

AbstractMap::~AbstractMap() = default;

// Support is counted by class: a slot keeps, for each side, how many of the neighbour's
// candidates fall in each class of the neighbour's lists, and for each module how many non-empty
// classes allow it. A module then loses its last supporter exactly when the count of modules
// would reach 0, but a removal costs one class decrement, and a list is walked only when its
// whole class leaves the neighbour: blocks sharing a face connector share their list.
void AbstractMap::buildClasses()
{
    const size_t n = catalogue.size();
    std::vector<uint16_t> firstOfList;
    for (int d = 0; d < 6; d++)
    {
        classOf[d].assign(n, 0);
        classModule[d].clear();
        // Lists are compared whole; modules are grouped by a hash of their list first.
        std::unordered_map<uint64_t, std::vector<uint16_t>> byHash;
        const uint32_t* start = neighborStart[d].data();
        const uint16_t* indices = neighborIndices[d].data();
        auto sameList = [&](size_t a, size_t b)
        {
            return start[a + 1] - start[a] == start[b + 1] - start[b] &&
                   std::equal(indices + start[a], indices + start[a + 1], indices + start[b]);
        };
        for (size_t m = 0; m < n; m++)
        {
            uint64_t hash = 1469598103934665603ull;
            for (uint32_t j = start[m]; j < start[m + 1]; j++)
                hash = (hash ^ indices[j]) * 1099511628211ull;
            std::vector<uint16_t>& candidates = byHash[hash];
            auto same = std::find_if(candidates.begin(), candidates.end(),
                                     [&](uint16_t c) { return sameList(classModule[d][c], m); });
            if (same != candidates.end())
                classOf[d][m] = *same;
            else
            {
                const auto c = static_cast<uint16_t>(classModule[d].size());
                classModule[d].push_back(static_cast<uint16_t>(m));
                candidates.push_back(c);
                classOf[d][m] = c;
            }
        }
        const size_t classes = classModule[d].size();
        std::vector<std::vector<uint16_t>> with(n);
        double listTotal = 0.0;
        for (size_t c = 0; c < classes; c++)
        {
            const size_t m = classModule[d][c];
            listTotal += start[m + 1] - start[m];
            for (uint32_t j = start[m]; j < start[m + 1]; j++)
                with[indices[j]].push_back(static_cast<uint16_t>(c));
        }
        averageClassListLength[d] = listTotal / static_cast<double>(classes);
        classesWithStart[d].clear();
        classesWith[d].clear();
        for (size_t k = 0; k < n; k++)
        {
            classesWithStart[d].push_back(static_cast<uint32_t>(classesWith[d].size()));
            classesWith[d].insert(classesWith[d].end(), with[k].begin(), with[k].end());
        }
        classesWithStart[d].push_back(static_cast<uint32_t>(classesWith[d].size()));
    }

    // Side e of a table counts the classes of the opposite direction (the neighbour's lists that
    // point back here).
    tableSize = 6 * n;
    for (int e = 0; e < 6; e++)
    {
        classOffset[e] = tableSize;
        tableSize += classModule[Orientations::Opposite(e)].size();
    }
    initialTable = std::make_unique<int16_t[]>(tableSize);
    for (int e = 0; e < 6; e++)
    {
        const int d = Orientations::Opposite(e);
        int16_t* support = initialTable.get() + e * n;
        int16_t* classes = initialTable.get() + classOffset[e];
        for (size_t m = 0; m < n; m++)
            classes[classOf[d][m]]++;
        for (size_t k = 0; k < n; k++)
            support[k] = static_cast<int16_t>(classesWithStart[d][k + 1] - classesWithStart[d][k]);
    }
    removedScratch.resize(n);
    emptiedScratch.resize(n);
}

std::unique_ptr<int16_t[]> AbstractMap::CopyInititalModuleHealth() const
{
    auto copy = std::make_unique_for_overwrite<int16_t[]>(6 * static_cast<size_t>(moduleCount));
    std::copy_n(initialModuleHealth.get(), 6 * moduleCount, copy.get());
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
    for (const Module& m : modules)
        for (int k = 0; k < 6; k++)
            if (counts[k * n + m.Index] == 0)
            {
                Log::Error(fmt::format("Module {} cannot be reached from direction {} ({})!", m.Name, k,
                                       m.GetFace(k).ToString()),
                           m.Template);
                throw std::runtime_error("Unreachable module.");
            }
    return counts;
}

SlotState* AbstractMap::acquireState()
{
    if (freeStates.empty())
    {
        if (stateSlabs.empty() || stateSlabs.back().size() == STATE_SLAB)
            stateSlabs.emplace_back().reserve(STATE_SLAB);
        statesMade++;
        return &stateSlabs.back().emplace_back(catalogue, acquireHealth());
    }
    SlotState* state = freeStates.back();
    freeStates.pop_back();
    state->Health = acquireHealth();
    state->Neighbors = {};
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
    if (healthSlabUsed == STATE_SLAB)
    {
        healthSlabs.push_back(std::make_unique_for_overwrite<int16_t[]>(STATE_SLAB * table));
        healthSlabUsed = 0;
    }
    healthMade++;
    return healthSlabs.back().get() + table * healthSlabUsed++;
}

void AbstractMap::releaseHealth(int16_t* health)
{
    freeHealth.push_back(health);
}

const int16_t* AbstractMap::absentNeighbourCounts(const Slot& /*slot*/)
{
    return initialTable.get();
}

void AbstractMap::compactSlot(Slot* slot)
{
    SlotState& state = *slot->state;
    assert(state.HeapIndex < 0 && state.PendingIndex < 0 && "only a slot the solver is not working on");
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
        }
        ~RunScope() { map.running = false; }
    } scope(*this);

    int freshStarts = 0;
    while (!workArea.Empty())
    {
        if (StopRequested())
            stopRun();
        Slot* best = workArea.Top();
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
            backtrack(failure, freshStarts);
        }
    }
}

void AbstractMap::backtrack(const CollapseFailedException& failure, int& freshStarts)
{
    removalQueue.Clear();
    if (history.TotalCount() > backtrackBarrier)
    {
        backtrackBarrier = history.TotalCount();
        backtrackAmount = 2;
    }
    else
        backtrackAmount += 4;
    // Formatted on the stack: a backtrack is part of a run and costs no allocation of its own
    // (the log still copies the line).
    char line[64];
    const auto written =
        fmt::format_to_n(line, sizeof line, "{} Backtracking {} steps...", history.Count(), backtrackAmount);
    Log::Info(std::string_view(line, std::min(written.size, sizeof line)));
    statistics.Backtracks++;
    if (OnBacktrack)
        OnBacktrack(history.Count(), backtrackAmount);
    if (!history.Any())
        throw SolverError(
            fmt::format("Collapse failed at {}: no candidates are left and there is nothing to undo.",
                        failure.Position.ToString()));
    Undo(backtrackAmount);
    if (!history.Any() && ++freshStarts > MAX_FRESH_STARTS)
        throw SolverError(
            fmt::format("Collapse failed at {}: backtracking undid every collapse {} times without "
                        "finding a solution.",
                        failure.Position.ToString(), MAX_FRESH_STARTS));
}

// The consistent point of a stop is the map as it was before the run: this run's collapses are
// taken back, and the collapses of earlier runs that backtracking took back are made again, in
// their old order and with their old modules, which gives the same removals as before.
void AbstractMap::stopRun()
{
    removalQueue.Clear();
    const int oldestHeld = history.TotalCount() - history.Count();
    if (oldestHeld > runLowestDepth)
    {
        // The run outgrew the history: what it did first can no longer be taken back.
        workArea.Clear();
        throw CollapseStoppedException(false, 0);
    }
    Undo(history.TotalCount() - runLowestDepth);
    int redone = 0;
    bool undone = true;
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
            Undo(1);
            undone = false;
            break;
        }
    }
    workArea.Clear();
    throw CollapseStoppedException(undone, redone);
}

void AbstractMap::Collapse(Vec3i start, Vec3i size, bool /*showProgress*/)
{
    boxTargets.clear();
    for (int x = 0; x < size.x; x++)
        for (int y = 0; y < size.y; y++)
            for (int z = 0; z < size.z; z++)
                boxTargets.push_back(start + Vec3i(x, y, z));
    Collapse(boxTargets, false);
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
        for (const HistoryItem::Removal& removal : removals)
            removal.Slot->AddModules(removal.Modules);
        removalLog.RewindTo(item.First());
        item.Slot->Module = nullptr;
        NotifySlotCollapseUndone(item.Slot);
        statistics.UndoneCollapses++;
        statistics.RestoredRemovals += static_cast<int64_t>(removals.size());
        steps--;
    }
    if (!history.Any())
        backtrackBarrier = 0;
}

void AbstractMap::EnforceWalkway(Vec3i start, int direction)
{
    Slot* slot = GetSlot(start);
    assert(slot && "walkways are enforced on cells of the map");
    ModuleSet notWalkable = ModuleSet::Of(catalogue);
    for (const Module& module : slot->Modules())
        if (!module.GetFace(direction).Walkable)
            notWalkable.Add(module);
    slot->RemoveModules(notWalkable, true);
}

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
    buildQueue.push_back(slot);
}

void AbstractMap::NotifySlotCollapseUndone(Slot* slot)
{
    if (workAreaExists)
        workArea.Add(slot);
}

void AbstractMap::FinishRemovalQueue()
{
    while (removalQueue.Any())
    {
        Slot* slot = removalQueue.Dequeue(dequeued);
        if (slot->Forgotten())
            continue;
        if (!slot->Collapsed())
            slot->RemoveModules(dequeued, false);
        else if (dequeued.Contains(slot->Module->Index))
            throw CollapseFailedException(slot, slot->Position);
    }
}
