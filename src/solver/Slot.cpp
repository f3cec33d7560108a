#include "solver/Slot.h"

#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"
#include "solver/AbstractMap.h"
#include "solver/CollapseFailedException.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <stdexcept>

Slot::Slot(Vec3i position, AbstractMap* map)
    : Position(position), map(map), moduleCount(map->ModuleCount()),
      modules(std::make_unique<ModuleSet>(true)), health(map->CopyInititalModuleHealth())
{
}

Slot::Slot(Vec3i position, AbstractMap* map, const Slot& prototype)
    : Position(position), map(map), moduleCount(prototype.moduleCount),
      modules(std::make_unique<ModuleSet>(*prototype.modules)),
      health(std::make_unique_for_overwrite<int16_t[]>(6 * prototype.moduleCount))
{
    assert(!prototype.Forgotten() && "a forgotten slot cannot serve as a prototype");
    std::copy_n(prototype.health.get(), 6 * moduleCount, health.get());
}

Slot* Slot::GetNeighbor(int direction)
{
    if (Slot* cached = neighbors[direction])
        return cached;
    Slot* found = map->GetSlot(Position + Orientations::Direction()[direction]);
    neighbors[direction] = found;
    return found;
}

void Slot::Collapse(const ::Module& module)
{
    if (Collapsed())
    {
        Log::Warning("Trying to collapse already collapsed slot.");
        return;
    }
    map->History().Push(std::make_unique<HistoryItem>(this));
    Module = &module;
    ModuleSet toRemove(*modules);
    toRemove.Remove(module);
    RemoveModules(toRemove, true);
    map->NotifySlotCollapsed(this);
}

void Slot::CollapseRandom()
{
    if (modules->Empty())
        throw CollapseFailedException(this);
    if (Collapsed())
        throw std::logic_error("Slot is already collapsed.");

    // Every candidate is supported from all sides in a consistent map; a slot next to one that
    // changed while the range limit kept this slot from existing may hold candidates that lost
    // their support, and choosing one would place illegal neighbours.
    std::optional<ModuleSet> supportedOnly;
    for (const ::Module& module : *modules)
        if (!supported(module.Index))
        {
            if (!supportedOnly)
                supportedOnly.emplace(*modules);
            supportedOnly->Remove(module);
        }
    if (supportedOnly && supportedOnly->Empty())
        throw CollapseFailedException(this);
    const ModuleSet& choices = supportedOnly ? *supportedOnly : *modules;
    Collapse(ChooseByWeight(choices, AbstractMap::Random().NextDouble()));
}

void Slot::recountSupport(int direction, const Slot& neighbour)
{
    int16_t* row = healthRow(direction);
    std::fill_n(row, moduleCount, int16_t{0});
    auto count = [&](const ::Module& supporter)
    {
        for (const ::Module* m : supporter.PossibleNeighborsArray[Orientations::Opposite(direction)])
            row[m->Index]++;
    };
    if (neighbour.Forgotten())
        count(*neighbour.Module);
    else
        for (const ::Module& supporter : *neighbour.modules)
            count(supporter);
}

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
    modulesToRemove.Intersect(*modules);
    if (map->History().Any())
        map->History().Peek()->RemovedAt(Position).Add(modulesToRemove);

    // Each neighbour's counts from this side say how many of this slot's candidates allow each
    // module there. When most candidates go (a collapse), counting what stays is cheaper than
    // withdrawing what goes, and gives the same counts.
    const int removedCount = modulesToRemove.Count();
    const int remainingCount = modules->Count() - removedCount;
    ModuleSet* remaining = nullptr;
    if (remainingCount < removedCount)
    {
        remaining = &map->scratchRemaining;
        *remaining = *modules;
        remaining->Remove(modulesToRemove);
    }

    for (int d = 0; d < 6; d++)
    {
        Slot* neighbor = GetNeighbor(d);
        if (!neighbor || neighbor->Forgotten())
            continue;
        int16_t* row = neighbor->healthRow(Orientations::Opposite(d));
        const uint64_t* candidates = neighbor->modules->Words().data();
        auto isCandidate = [candidates](unsigned k)
        {
            return (candidates[k >> 6] >> (k & 63)) & 1u;
        };
        ModuleSet* queued = nullptr;
        auto queue = [&](uint16_t k)
        {
            if (!queued)
                queued = &map->RemovalQueue()[neighbor->Position];
            queued->Add(k);
        };
        if (remaining)
        {
            int16_t* fresh = map->scratchRow.data();
            std::fill_n(fresh, moduleCount, int16_t{0});
            for (const ::Module& kept : *remaining)
                for (uint16_t k : kept.PossibleNeighborIndices[d])
                    fresh[k]++;
            for (int k = 0; k < moduleCount; k++)
            {
                if (row[k] > 0 && fresh[k] == 0 && isCandidate(k))
                    queue(static_cast<uint16_t>(k));
                row[k] = fresh[k];
            }
            continue;
        }
        for (const ::Module& removed : modulesToRemove)
            for (uint16_t k : removed.PossibleNeighborIndices[d])
            {
                // Losing the last supporter from this side: the neighbour must drop the module.
                if (row[k] == 1 && isCandidate(k))
                    queue(k);
                row[k]--;
            }
    }

    modules->Remove(modulesToRemove);
    if (modules->Empty())
        throw CollapseFailedException(this);
    if (recursive)
        map->FinishRemovalQueue();
}

void Slot::AddModules(const ModuleSet& modulesToAdd)
{
    for (const ::Module& module : modulesToAdd)
    {
        if (modules->Contains(module) || &module == Module)
            continue;
        for (int d = 0; d < 6; d++)
        {
            Slot* neighbor = GetNeighbor(d);
            if (!neighbor || neighbor->Forgotten())
                continue;
            int16_t* row = neighbor->healthRow(Orientations::Opposite(d));
            for (uint16_t k : module.PossibleNeighborIndices[d])
                row[k]++;
        }
        modules->Add(module);
    }
    if (Collapsed() && !modules->Empty())
    {
        Module = nullptr;
        map->NotifySlotCollapseUndone(this);
    }
}

void Slot::EnforceConnector(int direction, int connector)
{
    ModuleSet toRemove;
    for (const ::Module& module : *modules)
        if (!module.Fits(direction, connector))
            toRemove.Add(module);
    RemoveModules(toRemove, true);
}

void Slot::ExcludeConnector(int direction, int connector)
{
    ModuleSet toRemove;
    for (const ::Module& module : *modules)
        if (module.Fits(direction, connector))
            toRemove.Add(module);
    RemoveModules(toRemove, true);
}

void Slot::Forget()
{
    modules.reset();
    health.reset();
}

void Slot::checkConsistency(const ::Module& module)
{
    for (int d = 0; d < 6; d++)
    {
        Slot* neighbor = GetNeighbor(d);
        if (neighbor && neighbor->Collapsed() &&
            !neighbor->Module->PossibleNeighbors[Orientations::Opposite(d)].Contains(module))
            throw std::logic_error("Illegal collapse, not in neighbour list. (Incompatible connectors)");
    }
    if (!modules->Contains(module))
        throw std::logic_error("Illegal collapse!");
}
