#pragma once

// value / divisor rounded towards negative infinity (divisor > 0), so that cells of a grid that
// runs into negative coordinates all have the same size. Any thread.
constexpr int FloorDivide(int value, int divisor)
{
    const int quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}
