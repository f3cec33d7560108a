#pragma once

#include "catalogue/BoundaryConstraint.h"

#include <vector>

// The boundary constraints of the shipped city (docs/block-kit.md): the ground underside
// (connector 5) below the bottom layer and open sky (connector 0) above the top layer, as
// catalogue-builder resolves them from the collection file. Any thread.
class CityConstraints
{
public:
    static std::vector<BoundaryConstraint> Shipped()
    {
        return {{.RelativeY = 0,
                 .Direction = BoundaryConstraint::ConstraintDirection::Down,
                 .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
                 .Connector = 5},
                {.RelativeY = -1,
                 .Direction = BoundaryConstraint::ConstraintDirection::Up,
                 .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
                 .Connector = 0}};
    }
};
