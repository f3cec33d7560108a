/*
 * Builds an integer vector's text form, keeping fmt out of the header.
 */
#include "engine/math/Vec3i.h"

#include <fmt/format.h>

std::string Vec3i::ToString() const
{
    return fmt::format("({}, {}, {})", x, y, z);
}
