#pragma once

#include <cmath>
#include <string>

// Three 32-bit floats: world positions, directions and scales.
struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;

    // Dot product.
    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Cross product (right-handed).
    static constexpr Vec3 Cross(Vec3 a, Vec3 b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Component-wise product.
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Euclidean distance between two points.
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

    // Euclidean length.
    float Length() const { return std::sqrt(Dot(*this, *this)); }
    // The vector scaled to length 1; the zero vector stays zero.
    Vec3 Normalized() const
    {
        float length = Length();
        return length > 1e-12f ? *this / length : Vec3{};
    }
    // Text form "(x, y, z)" with the shortest round-trip float texts.
    std::string ToString() const;
};

constexpr Vec3 operator*(float s, Vec3 v)
{
    return v * s;
}
