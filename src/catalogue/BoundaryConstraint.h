#pragma once

#include "catalogue/Orientations.h"
#include "engine/scene/FieldList.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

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

    // The layer of a map `height` layers high that the constraint (the index-th of its list) holds
    // on. Throws std::out_of_range naming the constraint when the map has no such layer.
    int Layer(int height, size_t index) const
    {
        const int y = RelativeY < 0 ? height + RelativeY : RelativeY;
        if (y < 0 || y >= height)
            throw std::out_of_range("Boundary constraint " + std::to_string(index) + " addresses layer " +
                                    std::to_string(y) + " (RelativeY " + std::to_string(RelativeY) +
                                    "), but the map has layers 0 to " + std::to_string(height - 1) + ".");
        return y;
    }

    // The faces of each slot of the layer that the constraint speaks of.
    std::span<const int> Faces() const
    {
        static constexpr int UP_FACES[] = {Orientations::UP};
        static constexpr int DOWN_FACES[] = {Orientations::DOWN};
        return Direction == ConstraintDirection::Up ? std::span<const int>(UP_FACES)
               : Direction == ConstraintDirection::Down
                   ? std::span<const int>(DOWN_FACES)
                   : std::span<const int>(Orientations::HorizontalDirections);
    }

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
