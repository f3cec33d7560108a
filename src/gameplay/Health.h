#pragma once

#include <cstdint>
#include <limits>

// Health arithmetic of players and enemies: damage applied unchanged (negative heals), with no
// upper limit and no lower clamp, but saturating at the ends of the int range instead of
// wrapping round.
namespace Health
{
inline int Subtract(int health, int damage)
{
    int64_t result = static_cast<int64_t>(health) - static_cast<int64_t>(damage);
    if (result > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (result < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(result);
}
} // namespace Health
