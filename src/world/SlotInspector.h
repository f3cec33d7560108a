#pragma once

#include "engine/math/Vec3i.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "world/MapBehaviour.h"

#include <optional>
#include <string>

class CameraHandle;

// Looks at single slots of a map: which cell a camera looks at, and what the solver knows about
// a cell (module, prototype, candidates left). Used by the debug overlay. Main thread.
class SlotInspector : public ComponentOf<SlotInspector>
{
public:
    // The map component to inspect.
    ComponentHandle<::MapBehaviour> MapBehaviour;
    // How far the look reaches, in world units.
    float MaxDistance = 200.0f;

    // The cell whose block the camera's centre ray hits first, or none (nothing hit within
    // MaxDistance, no map).
    std::optional<Vec3i> CellAtScreenCentre(const CameraHandle& camera) const;
    // One line about the cell: position, module, prototype and candidates left; says so when the
    // map is busy (the generator holds its lock) or the cell does not exist yet. Never creates a
    // slot.
    std::string Describe(Vec3i position) const;
    // Describe of the cell at the main camera's screen centre, or "" when there is none.
    std::string DescribeScreenCentre() const;

    static void DeclareFields(FieldList<SlotInspector>& fields);
};
