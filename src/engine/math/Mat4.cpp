/*
 * Builds the transform, view and projection matrices and applies them to points, directions and
 * boxes. Matrices are stored by column, so the literal lists below read one column after another.
 * The usual chain is projection * view * object, where the rightmost factor acts first.
 */
#include "engine/math/Mat4.h"

#include <cmath>
#include <numbers>

Mat4 Mat4::TRS(Vec3 translation, Quat rotation, Vec3 scale)
{
    // Each column is the image of one local axis, scaled before it is rotated. The translation
    // forms the fourth column.
    Vec3 x = rotation * Vec3{scale.x, 0, 0};
    Vec3 y = rotation * Vec3{0, scale.y, 0};
    Vec3 z = rotation * Vec3{0, 0, scale.z};
    Mat4 r;
    r.M = {x.x, x.y, x.z, 0, y.x,           y.y,           y.z,           0,
           z.x, z.y, z.z, 0, translation.x, translation.y, translation.z, 1};
    return r;
}

Mat4 Mat4::View(Vec3 position, Quat rotation)
{
    // For a unit rotation the inverse is the transpose, so the axes become rows and the position
    // enters as negated dot products. A point 5 units straight ahead ends up at z = -5.
    Vec3 right = rotation * Vec3{1, 0, 0};
    Vec3 up = rotation * Vec3{0, 1, 0};
    Vec3 forward = rotation * Vec3{0, 0, 1};
    Mat4 r;
    // Rows are right, up and -forward: the viewer's +z becomes OpenGL's -z.
    r.M = {right.x,
           up.x,
           -forward.x,
           0,
           right.y,
           up.y,
           -forward.y,
           0,
           right.z,
           up.z,
           -forward.z,
           0,
           -Vec3::Dot(right, position),
           -Vec3::Dot(up, position),
           Vec3::Dot(forward, position),
           1};
    return r;
}

Mat4 Mat4::Perspective(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane)
{
    // Dividing by 360 halves the angle and converts it to radians in one step: 90 degrees gives
    // tan(45) = 1, so f = 1.
    float f = 1.0f / std::tan(fieldOfViewDegrees * std::numbers::pi_v<float> / 360.0f);
    Mat4 r;
    // A new matrix starts as the identity, and its 1 at (3, 3) would spoil w, which must be -z
    // alone.
    r.M.fill(0.0f);
    r.At(0, 0) = f / aspect;
    r.At(1, 1) = f;
    // Depth maps to [-1, 1] after the divide by w. With near 1 and far 3 the terms are -2 and -3:
    // z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    r.At(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    r.At(2, 3) = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    r.At(3, 2) = -1.0f;
    return r;
}

Mat4 Mat4::Orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane)
{
    // The identity's 1 at (3, 3) is kept, so w stays 1. With left 0 and right 800, x = 0 maps to
    // -1 and x = 800 to 1.
    Mat4 r;
    r.At(0, 0) = 2.0f / (right - left);
    r.At(1, 1) = 2.0f / (top - bottom);
    r.At(2, 2) = -2.0f / (farPlane - nearPlane);
    r.At(0, 3) = -(right + left) / (right - left);
    r.At(1, 3) = -(top + bottom) / (top - bottom);
    r.At(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const
{
    Mat4 r;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += At(row, k) * o.At(k, column);
            r.At(row, column) = sum;
        }
    return r;
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const
{
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

Vec3 Mat4::MultiplyVector(Vec3 v) const
{
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z,
            At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Box Mat4::TransformBox(const Box& box) const
{
    // Absolute values add up the furthest reach of any corner without visiting all eight. A box
    // with half size 1, turned 45 degrees about z, gets x and y extents of about 1.414.
    Vec3 e = box.Extents();
    Vec3 extents{std::fabs(At(0, 0)) * e.x + std::fabs(At(0, 1)) * e.y + std::fabs(At(0, 2)) * e.z,
                 std::fabs(At(1, 0)) * e.x + std::fabs(At(1, 1)) * e.y + std::fabs(At(1, 2)) * e.z,
                 std::fabs(At(2, 0)) * e.x + std::fabs(At(2, 1)) * e.y + std::fabs(At(2, 2)) * e.z};
    return {MultiplyPoint(box.Center), extents * 2.0f};
}
