/*
 * Builds a vector's text form here, which keeps fmt out of the header.
 */
#include "engine/math/Vec3.h"

#include <fmt/format.h>

std::string Vec3::ToString() const
{
    return fmt::format("({}, {}, {})", x, y, z);
}
