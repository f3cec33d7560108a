/*
 * Reports in one line what the map holds at the middle of the main camera's view. A ray through
 * the screen centre finds a surface, the hit point becomes a cell, and that cell's slot is read
 * under the map's lock. Both the ray and the report first check that the map component is present
 * and initialized. With no camera or no hit the text is empty.
 */
#include "world/SlotInspector.h"

#include "catalogue/Module.h"
#include "engine/physics/Physics.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneObject.h"
#include "solver/Slot.h"

#include <fmt/format.h>

void SlotInspector::DeclareFields(FieldList<SlotInspector>& fields)
{
    fields.Add("MapBehaviour", &SlotInspector::MapBehaviour).Add("MaxDistance", &SlotInspector::MaxDistance);
}

std::optional<Vec3i> SlotInspector::CellAtScreenCentre(const CameraHandle& camera) const
{
    const ::MapBehaviour* behaviour = MapBehaviour.Get();
    if (!behaviour || !behaviour->Initialized())
        return std::nullopt;
    // A point of (0.5, 0.5) on a 1 by 1 screen is the centre at any window size.
    Ray ray = camera.ScreenPointToRay(0.5f, 0.5f, 1.0f, 1.0f);
    RaycastHit hit;
    if (!Physics::Raycast(ray, MaxDistance, hit))
        return std::nullopt;
    // Step a little into the surface that was hit, so that a face on a cell boundary counts for
    // the block it belongs to.
    return behaviour->GetMapPosition(hit.Point - hit.Normal * 0.01f);
}

std::string SlotInspector::Describe(Vec3i position) const
{
    ::MapBehaviour* behaviour = MapBehaviour.Get();
    if (!behaviour || !behaviour->Initialized())
        return "no map";
    // Trying instead of waiting keeps the caller from stalling while the generator works; once
    // taken, the lock lasts until the return and covers all slot reads below.
    std::unique_lock lock(behaviour->MapLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return fmt::format("slot {}: the map is busy", position.ToString());
    InfiniteMap& map = *behaviour->GetMap();
    if (!map.IsSlotInitialized(position))
        return fmt::format("slot {}: not generated", position.ToString());
    const Slot& slot = *map.GetSlot(position);
    std::string candidates =
        slot.Forgotten() ? "released" : fmt::format("{} of {}", slot.Modules().Count(), map.ModuleCount());
    if (!slot.Collapsed())
        return fmt::format("slot {}: open, candidates {}", position.ToString(), candidates);
    // Module is dereferenced only past the Collapsed test, as an open slot has no chosen module to
    // name.
    const Module& module = *slot.Module;
    return fmt::format("slot {}: module {}, prototype {}, candidates {}", position.ToString(), module.Name,
                       module.Template ? module.Template->Name : "?", candidates);
}

std::string SlotInspector::DescribeScreenCentre() const
{
    CameraHandle* camera = CameraHandle::Main();
    if (!camera)
        return "";
    std::optional<Vec3i> cell = CellAtScreenCentre(*camera);
    return cell ? Describe(*cell) : "";
}
