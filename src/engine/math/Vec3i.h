#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Three 32-bit signed ints: slot positions and chunk addresses.
struct Vec3i
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    constexpr Vec3i() = default;
    constexpr Vec3i(int32_t x, int32_t y, int32_t z) : x(x), y(y), z(z) {}

    constexpr Vec3i operator+(Vec3i o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3i operator-(Vec3i o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3i operator*(int32_t s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3i&) const = default;

    // Text form: "(x, y, z)", e.g. "(12, 3, -4)".
    std::string ToString() const;
};

// Hash over all three components (a multiply-xorshift mix, so neighbouring cells spread well).
struct Vec3iHash
{
    size_t operator()(const Vec3i& v) const noexcept
    {
        uint64_t h = static_cast<uint32_t>(v.x);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(v.y);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(v.z);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<size_t>(h);
    }
};

template <> struct std::hash<Vec3i> : Vec3iHash
{
};
