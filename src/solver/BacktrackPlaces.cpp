/*
 * Matches a failure position to the nearest remembered place, or opens a fresh place when none is
 * near and room is left.
 */
#include "solver/BacktrackPlaces.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

BacktrackPlaces::Place& BacktrackPlaces::At(Vec3i position)
{
    Place* nearest = nullptr;
    int nearestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < used; i++)
    {
        const Vec3i offset = position - places[i].Origin;
        const int distance = std::max({std::abs(offset.x), std::abs(offset.y), std::abs(offset.z)});
        if (distance < nearestDistance)
        {
            nearest = &places[i];
            nearestDistance = distance;
        }
    }
    // With REACH 16, distance 16 still joins and 17 opens a place; a full array returns here, so
    // used stays within it.
    if (nearest && (nearestDistance <= REACH || used == CAPACITY))
        return *nearest;
    Place& place = places[used++];
    place = Place{position, 0, 0, 0, 0};
    return place;
}
