#include "solver/AbstractMap.h"

#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "engine/core/Extensions.h"
#include "engine/core/Log.h"
#include "solver/CollapseFailedException.h"
#include "solver/CollapseStoppedException.h"
#include "solver/Slot.h"
#include "solver/SolverError.h"

#include <cassert>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>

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
        averageListLength[d] =
            static_cast<double>(neighborIndices[d].size()) / static_cast<double>(catalogue.size());
    }
    for (const Module& module : catalogue)
    {
        weights.push_back(module.Prototype->Probability);
        plogps.push_back(module.PLogP);
        totalWeight += weights.back();
        totalPLogP += plogps.back();
    }
}

AbstractMap::~AbstractMap() = default;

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
    const size_t table = 6 * static_cast<size_t>(moduleCount);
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

const int16_t* AbstractMap::absentNeighbourCounts(const Slot& /*slot*/, int d)
{
    return initialModuleHealth.get() + static_cast<size_t>(d) * static_cast<size_t>(moduleCount);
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
    Log::Info(fmt::format("{} Backtracking {} steps...", history.Count(), backtrackAmount));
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
