#pragma once

#include "catalogue/BoundaryConstraint.h"
#include "engine/math/Vec3i.h"

#include <span>
#include <stdexcept>

class AbstractMap;

// Boundary constraints that leave a slot without candidates: no block can stand there under
// them. The message names the slot's position. Any thread.
class BoundaryConstraintError : public std::runtime_error
{
public:
    explicit BoundaryConstraintError(Vec3i position);

    // Where the slot left without candidates stands.
    const Vec3i Position;

    // Applies the constraints to map (AbstractMap::ApplyBoundaryConstraints) for callers that
    // take them from outside (a command line, a collection file): a slot they leave without
    // candidates throws BoundaryConstraintError, and the later constraints are not applied; other
    // failures (a layer outside the map) pass through. The caller owns the map.
    static void Apply(AbstractMap& map, std::span<const BoundaryConstraint> constraints);
};
