#pragma once

#include "engine/scene/FieldList.h"

#include <cstdint>

// Which connector must or must not show on the top, bottom or side faces of one layer of slots.
// Scene data of the map component.
class BoundaryConstraint
{
public:
    // Whether the connector is required or forbidden.
    enum class ConstraintMode : int32_t
    {
        EnforceConnector = 0,
        ExcludeConnector = 1,
    };
    // Which faces are constrained.
    enum class ConstraintDirection : int32_t
    {
        Up = 0,
        Down = 1,
        Horizontal = 2,
    };

    // The layer, from the bottom (0); negative values count from the top (-1 is the top layer).
    int32_t RelativeY = 0;
    // The faces of that layer's slots that are constrained.
    ConstraintDirection Direction = ConstraintDirection::Up;
    // Whether those faces must show the connector or must not.
    ConstraintMode Mode = ConstraintMode::EnforceConnector;
    // The connector number the constraint is about.
    int32_t Connector = 0;

    // Scene data: {"RelativeY": 0, "Direction": 1, "Mode": 0, "Connector": 5} (enumerations as
    // their values).
    static void DeclareFields(FieldList<BoundaryConstraint>& fields)
    {
        fields.Add("RelativeY", &BoundaryConstraint::RelativeY)
            .Add("Direction", &BoundaryConstraint::Direction)
            .Add("Mode", &BoundaryConstraint::Mode)
            .Add("Connector", &BoundaryConstraint::Connector);
    }
};
