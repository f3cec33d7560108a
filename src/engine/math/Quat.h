#pragma once

#include "engine/math/Vec3.h"

// Rotation quaternion (x, y, z, w). Angles are in degrees. Products compose right to left:
// (a * b) * v rotates v by b first, then by a.
struct Quat
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr bool operator==(const Quat&) const = default;

    // The identity rotation.
    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // Rotation by angleDegrees about axis (normalised here; a zero axis gives the identity).
    static Quat AngleAxis(float angleDegrees, Vec3 axis);
    // Rotation from Euler angles in degrees, applied about z first, then x, then y (world axes),
    // so Euler(0, 90, 0) turns +z onto +x. Equal to AngleAxis(y, up) * AngleAxis(x, right) *
    // AngleAxis(z, forward).
    static Quat Euler(float xDegrees, float yDegrees, float zDegrees);
    // Rotation that turns +z onto forward with +y turned as close to up as possible; when forward
    // is parallel to up, the shortest turn about the x axis is used. A zero forward gives identity.
    static Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});
    // Dot product of the four components (1 or -1 for equal rotations).
    static constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations.
    static float Angle(Quat a, Quat b);

    // Hamilton product: this rotation applied after o.
    constexpr Quat operator*(Quat o) const
    {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    // v rotated by this quaternion (assumed unit length).
    constexpr Vec3 operator*(Vec3 v) const
    {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * w + Vec3::Cross(u, t);
    }
    // The inverse rotation (the conjugate, divided by the squared norm).
    constexpr Quat Inverse() const
    {
        float n = x * x + y * y + z * z + w * w;
        return n > 0.0f ? Quat{-x / n, -y / n, -z / n, w / n} : Quat{};
    }
    // The quaternion scaled to unit length; a zero quaternion gives identity.
    Quat Normalized() const;
    // Euler angles in degrees (0..360) in the convention of Euler().
    Vec3 EulerAngles() const;
};
