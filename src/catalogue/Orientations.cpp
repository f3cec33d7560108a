/*
 * Provides direction lookup tables derived from one list of axis vectors, together with the index
 * arithmetic for turning faces. The table accessors read the single instance behind tables(),
 * which a namespace-scope reference forces into existence during static initialisation.
 */
#include "catalogue/Orientations.h"

#include <cmath>
#include <stdexcept>

namespace
{
struct Tables
{
    std::array<Vec3, 6> vectors;
    std::array<Quat, 6> rotations;
    std::array<Vec3i, 6> directions;

    Tables()
    {
        // The order must match the direction constants, and opposites must stay three places apart
        // because Opposite() relies on that.
        vectors = {Vec3{-1, 0, 0}, Vec3{0, -1, 0}, Vec3{0, 0, -1},
                   Vec3{1, 0, 0},  Vec3{0, 1, 0},  Vec3{0, 0, 1}};
        for (int d = 0; d < 6; d++)
        {
            rotations[d] = Quat::LookRotation(vectors[d], {0, 1, 0});
            directions[d] = {static_cast<int>(std::lround(vectors[d].x)),
                             static_cast<int>(std::lround(vectors[d].y)),
                             static_cast<int>(std::lround(vectors[d].z))};
        }
    }
};

// A function-local static is initialised exactly once even under concurrent first use.
const Tables& tables()
{
    static const Tables instance;
    return instance;
}

// Built during static initialisation so that the generator thread never races the first build.
[[maybe_unused]] const Tables& eagerTables = tables();
} // namespace

const std::array<Quat, 6>& Orientations::Rotations()
{
    return tables().rotations;
}

const std::array<Vec3i, 6>& Orientations::Direction()
{
    return tables().directions;
}

const std::array<Vec3, 6>& Orientations::Vectors()
{
    return tables().vectors;
}

int Orientations::Rotate(int direction, int amount)
{
    // Vertical directions return before the amount is looked at, so a negative amount is accepted
    // for them.
    if (direction == DOWN || direction == UP)
        return direction;
    int i = -1;
    for (int k = 0; k < 4; k++)
        if (HorizontalDirections[k] == direction)
            i = k;
    if (i < 0)
        throw std::out_of_range("Orientations::Rotate: direction " + std::to_string(direction) +
                                " is not a face");
    // Steps are counted in the side-face order, not in direction indices: FORWARD is at position
    // 3, so two turns give 5 % 4 = 1, which is BACK. The remainder keeps the sign of a negative
    // sum, so LEFT turned by -1 throws, while RIGHT turned by -1 gives BACK.
    int position = (i + amount) % 4;
    if (position < 0)
        throw std::out_of_range("Orientations::Rotate: negative rotation amount " + std::to_string(amount));
    return HorizontalDirections[position];
}

int Orientations::GetIndex(Vec3 v)
{
    // Negative components are tested before positive ones, so (1, -1, 0) yields DOWN, not RIGHT.
    if (v.x < 0)
        return LEFT;
    if (v.y < 0)
        return DOWN;
    if (v.z < 0)
        return BACK;
    if (v.x > 0)
        return RIGHT;
    if (v.y > 0)
        return UP;
    return FORWARD;
}
