#include "solver/AbstractMap.h"

#include "catalogue/Module.h"
#include "catalogue/ModuleData.h"
#include "catalogue/Orientations.h"
#include "engine/core/Extensions.h"
#include "engine/core/Log.h"
#include "solver/CollapseFailedException.h"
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

std::span<const Module> requireCatalogue()
{
    std::span<const Module> modules = ModuleData::Current();
    if (modules.empty())
        throw std::logic_error("Module data was not available, please create module data first.");
    return modules;
}
} // namespace

RandomSource& AbstractMap::Random()
{
    static RandomSource source(RandomSource::FreshSeed());
    return source;
}

AbstractMap::AbstractMap(std::optional<uint64_t> seed)
    : seed(seed), moduleCount(requireCatalogue().size()), removalQueue([] { return ModuleSet(); }),
      scratchRow(moduleCount)
{
    Random() = RandomSource(seed ? *seed : RandomSource::FreshSeed());
    // The oldest collapse leaves the history for good: its slot keeps its module and drops the
    // candidate set and counts it can no longer need.
    history.OnOverflow = [](std::unique_ptr<HistoryItem>& item)
    {
        item->Slot->Forget();
    };
    initialModuleHealth = createInitialModuleHealth(ModuleData::Current());
}

AbstractMap::~AbstractMap() = default;

std::unique_ptr<int16_t[]> AbstractMap::CopyInititalModuleHealth() const
{
    auto copy = std::make_unique_for_overwrite<int16_t[]>(6 * moduleCount);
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

void AbstractMap::Collapse(std::span<const Vec3i> targets, bool /*showProgress*/)
{
    removalQueue.Clear();
    clearWorkArea();
    workAreaExists = true;
    for (Vec3i target : targets)
    {
        Slot* slot = GetSlot(target);
        if (slot && !slot->Collapsed())
            addToWorkArea(slot);
    }

    int freshStarts = 0;
    while (!workArea.empty())
    {
        Slot* best = nullptr;
        float minimum = std::numeric_limits<float>::infinity();
        for (Slot* slot : workArea)
        {
            float entropy = slot->Modules().Entropy();
            if (entropy < minimum)
            {
                minimum = entropy;
                best = slot;
            }
        }
        if (!best)
            throw SolverError(fmt::format(
                "Collapse cannot go on: none of the {} open slots can be chosen (the "
                "slot at {} has {} candidates and no finite entropy).",
                workArea.size(), workArea.front()->Position.ToString(), workArea.front()->Modules().Count()));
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
    backtrackCount++;
    if (!history.Any())
        throw SolverError(
            fmt::format("Collapse failed at {}: no candidates are left and there is nothing to undo.",
                        failure.Slot->Position.ToString()));
    Undo(backtrackAmount);
    if (!history.Any() && ++freshStarts > MAX_FRESH_STARTS)
        throw SolverError(
            fmt::format("Collapse failed at {}: backtracking undid every collapse {} times without "
                        "finding a solution.",
                        failure.Slot->Position.ToString(), MAX_FRESH_STARTS));
}

void AbstractMap::Collapse(Vec3i start, Vec3i size, bool /*showProgress*/)
{
    std::vector<Vec3i> targets;
    targets.reserve(static_cast<size_t>(std::max(0, size.x)) * std::max(0, size.y) * std::max(0, size.z));
    for (int x = 0; x < size.x; x++)
        for (int y = 0; y < size.y; y++)
            for (int z = 0; z < size.z; z++)
                targets.push_back(start + Vec3i(x, y, z));
    Collapse(targets, false);
}

void AbstractMap::Undo(int steps)
{
    while (steps > 0 && history.Any())
    {
        std::unique_ptr<HistoryItem> item = history.Pop();
        for (const auto& [position, removed] : item->RemovedModules())
            GetSlot(position)->AddModules(removed);
        item->Slot->Module = nullptr;
        NotifySlotCollapseUndone(item->Slot);
        steps--;
    }
    if (!history.Any())
        backtrackBarrier = 0;
}

void AbstractMap::EnforceWalkway(Vec3i start, int direction)
{
    Slot* slot = GetSlot(start);
    assert(slot && "walkways are enforced on cells of the map");
    ModuleSet notWalkable = ModuleSet();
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
        removeFromWorkArea(slot);
    buildQueue.push_back(slot);
}

void AbstractMap::NotifySlotCollapseUndone(Slot* slot)
{
    if (workAreaExists)
        addToWorkArea(slot);
}

void AbstractMap::FinishRemovalQueue()
{
    while (removalQueue.Any())
    {
        auto [position, removals] = removalQueue.Dequeue();
        Slot* slot = GetSlot(position);
        if (!slot->Collapsed())
            slot->RemoveModules(removals, false);
    }
}

void AbstractMap::addToWorkArea(Slot* slot)
{
    if (slot->workAreaIndex >= 0)
        return;
    slot->workAreaIndex = static_cast<int>(workArea.size());
    workArea.push_back(slot);
}

void AbstractMap::removeFromWorkArea(Slot* slot)
{
    int index = slot->workAreaIndex;
    if (index < 0)
        return;
    Slot* last = workArea.back();
    workArea[index] = last;
    last->workAreaIndex = index;
    workArea.pop_back();
    slot->workAreaIndex = -1;
}

void AbstractMap::clearWorkArea()
{
    for (Slot* slot : workArea)
        slot->workAreaIndex = -1;
    workArea.clear();
}
