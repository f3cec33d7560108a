#include "solver/BoundaryConstraintError.h"

#include "solver/AbstractMap.h"
#include "solver/CollapseFailedException.h"

BoundaryConstraintError::BoundaryConstraintError(Vec3i position)
    : std::runtime_error("the boundary constraints leave the slot at " + position.ToString() +
                         " without candidates"),
      Position(position)
{
}

void BoundaryConstraintError::Apply(AbstractMap& map, std::span<const BoundaryConstraint> constraints)
{
    try
    {
        map.ApplyBoundaryConstraints(constraints);
    }
    catch (const CollapseFailedException& failure)
    {
        // The failure's slot belongs to the map; its position was read when it was raised.
        throw BoundaryConstraintError(failure.Position);
    }
}
