/*
 * Component-wise arithmetic on a pair of floats, with operands and results passed by value.
 */
#pragma once

// Two 32-bit floats: texture offsets, screen positions.
struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x, float y) : x(x), y(y) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Compares exactly, without tolerance, so rounded results may differ.
    constexpr bool operator==(const Vec2&) const = default;
};
