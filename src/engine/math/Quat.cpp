/*
 * Creates rotations from an axis and angle, Euler angles or a view direction, and reads angles
 * back from them. Public angles are in degrees and are converted to radians only around the
 * trigonometric calls. Degenerate input, such as a zero axis, zero direction or zero quaternion,
 * falls back to the identity.
 */
#include "engine/math/Quat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float DEG_TO_RAD = std::numbers::pi_v<float> / 180.0f;
constexpr float RAD_TO_DEG = 180.0f / std::numbers::pi_v<float>;

// fmod keeps the sign of its input, hence the correction: -90 becomes 270, and 450 becomes 90.
float wrapDegrees(float a)
{
    a = std::fmod(a, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}
} // namespace

Quat Quat::AngleAxis(float angleDegrees, Vec3 axis)
{
    Vec3 n = axis.Normalized();
    if (n == Vec3{})
        return Identity();
    // Quaternions hold the half angle: 90 degrees about y gives roughly (0, 0.7071, 0, 0.7071).
    float half = angleDegrees * DEG_TO_RAD * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDegrees, float yDegrees, float zDegrees)
{
    return AngleAxis(yDegrees, {0, 1, 0}) * AngleAxis(xDegrees, {1, 0, 0}) * AngleAxis(zDegrees, {0, 0, 1});
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up)
{
    Vec3 f = forward.Normalized();
    if (f == Vec3{})
        return Identity();
    // The order of both cross products matters: up x f gives the local +x axis, and f x r then
    // gives a +y axis square to both.
    Vec3 r = Vec3::Cross(up, f);
    if (r.Length() < 1e-6f)
    {
        // Looking straight along the up hint: turn about x only.
        float angle = f.y > 0.0f ? -90.0f : 90.0f;
        return AngleAxis(angle, {1, 0, 0});
    }
    r = r.Normalized();
    Vec3 u = Vec3::Cross(f, r);
    // Rotation matrix with columns r, u, f, converted to a quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times one component, picked so that the divisor stays well away
    // from zero. Looking along -z gives a trace of -1 and w = 0, so the m11 branch is taken with s
    // = 4 and y = 1.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    }
    else if (m00 > m11 && m00 > m22)
    {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    else if (m11 > m22)
    {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    else
    {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

float Quat::Angle(Quat a, Quat b)
{
    // q and -q are the same rotation, so the sign is dropped. The cap at 1 keeps rounding from
    // making acos return NaN.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) * RAD_TO_DEG;
}

Quat Quat::Normalized() const
{
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    return n > 1e-12f ? Quat{x / n, y / n, z / n, w / n} : Identity();
}

Vec3 Quat::EulerAngles() const
{
    // Inverse of Euler(): q = qy * qx * qz, read off the rotation matrix.
    Quat q = Normalized();
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ax = std::asin(sinX);
    float ay, az;
    // The limit lies at about 89.2 degrees of x. Beyond it both atan2 arguments shrink towards
    // zero, and the y and z turns can no longer be told apart.
    if (std::fabs(sinX) < 0.9999f)
    {
        ay = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        az = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    else
    {
        // Gimbal lock: put the whole turn into y.
        ay = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        az = 0.0f;
    }
    return {wrapDegrees(ax * RAD_TO_DEG), wrapDegrees(ay * RAD_TO_DEG), wrapDegrees(az * RAD_TO_DEG)};
}
