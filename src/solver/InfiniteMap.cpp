#include "solver/InfiniteMap.h"

#include "catalogue/Module.h"
#include "catalogue/ModulePrototype.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"

#include <cmath>
#include <fmt/format.h>
#include <stdexcept>

InfiniteMap::InfiniteMap(int height, std::optional<uint64_t> seed)
    : AbstractMap(seed), Height(height), defaultColumn(Vec3i(1, height, 1), seed)
{
}

Slot* InfiniteMap::GetSlot(Vec3i p)
{
    if (p.y >= Height || p.y < 0)
        return nullptr;
    auto found = slots.find(p);
    if (found != slots.end())
        return found->second.get();
    if (IsOutsideOfRangeLimit(p))
    {
        missed.insert(p);
        return nullptr;
    }
    auto slot = std::make_unique<Slot>(p, this, *defaultColumn.GetSlot(p));
    if (missed.erase(p))
    {
        // Removals next to this position were not counted here while it had no slot.
        for (int d = 0; d < 6; d++)
        {
            auto neighbour = slots.find(p + Orientations::Direction()[d]);
            if (neighbour != slots.end())
                slot->recountSupport(d, *neighbour->second);
        }
    }
    return slots.emplace(p, std::move(slot)).first->second.get();
}

SlotSequence InfiniteMap::GetAllSlots()
{
    return SlotSequence([this, it = slots.begin()]() mutable -> Slot*
                        { return it != slots.end() ? (it++)->second.get() : nullptr; });
}

bool InfiniteMap::IsOutsideOfRangeLimit(Vec3i position) const
{
    Vec3i d = position - rangeLimitCenter;
    int32_t squared = d.x * d.x + d.y * d.y + d.z * d.z;
    return std::sqrt(static_cast<float>(squared)) > static_cast<float>(RangeLimit);
}

void InfiniteMap::ApplyBoundaryConstraints(std::span<const BoundaryConstraint> constraints)
{
    using Direction = BoundaryConstraint::ConstraintDirection;
    static constexpr int UP_FACES[] = {Orientations::UP};
    static constexpr int DOWN_FACES[] = {Orientations::DOWN};
    for (size_t i = 0; i < constraints.size(); i++)
    {
        const BoundaryConstraint& constraint = constraints[i];
        int y = constraint.RelativeY < 0 ? Height + constraint.RelativeY : constraint.RelativeY;
        if (y < 0 || y >= Height)
            throw std::out_of_range(
                fmt::format("Boundary constraint {} addresses layer {} (RelativeY {}), but the "
                            "map has layers 0 to {}.",
                            i, y, constraint.RelativeY, Height - 1));
        std::span<const int> faces = constraint.Direction == Direction::Up ? std::span<const int>(UP_FACES)
                                     : constraint.Direction == Direction::Down
                                         ? std::span<const int>(DOWN_FACES)
                                         : Orientations::HorizontalDirections;
        for (int face : faces)
        {
            Slot* slot = defaultColumn.GetSlot({0, y, 0});
            if (constraint.Mode == BoundaryConstraint::ConstraintMode::EnforceConnector)
                slot->EnforceConnector(face, constraint.Connector);
            else
                slot->ExcludeConnector(face, constraint.Connector);
        }
    }
    // New slots copy the column's cached entropy, so bring it up to date once here.
    for (Slot* slot : defaultColumn.GetAllSlots())
        slot->Modules().Entropy();
}

void InfiniteMap::CollapseChunk(Vec3i address, int chunkSize)
{
    const Vec3i start = address * chunkSize;
    rangeLimitCenter = start + Vec3i(chunkSize / 2, 0, chunkSize / 2);
    RangeLimit = chunkSize + 20;
    Collapse(start, {chunkSize, Height, chunkSize});
}

Slot* InfiniteMap::GetDefaultSlot(int y)
{
    return defaultColumn.GetSlot({0, y, 0});
}

void InfiniteMap::OnHitRangeLimit(Vec3i position, const ModuleSet& modulesToRemove)
{
    if (muteRangeLimitWarning)
        return;
    if (position.y < 0 || position.y >= Height)
        return;
    std::string message = "Hit range limit at " + position.ToString() + ". Module(s) to be removed:\n";
    std::unordered_set<const SceneObject*> named;
    for (const Module& module : modulesToRemove)
    {
        const SceneObject* object = module.Prototype->Object();
        if (named.insert(object).second)
            message += object->Name + "\n";
    }
    Log::Warning(message);
    muteRangeLimitWarning = true;
}
