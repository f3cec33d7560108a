#pragma once

#include "engine/math/Box.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

#include <array>

// A 4 x 4 float matrix stored column by column (element (row, column) at M[column * 4 + row]), the
// layout OpenGL uploads directly. Points are column vectors: (A * B) * p applies B first.
struct Mat4
{
    // The elements, column by column; the identity by default.
    std::array<float, 16> M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // The identity matrix.
    static constexpr Mat4 Identity() { return {}; }
    // Translation, then rotation, then scale applied to a point in that order from the right:
    // the local-to-parent matrix of a scene object.
    static Mat4 TRS(Vec3 translation, Quat rotation, Vec3 scale);
    // World-to-view matrix of a viewer at position with the given rotation, looking along its +z
    // with +y up; the result looks down -z as OpenGL expects.
    static Mat4 View(Vec3 position, Quat rotation);
    // OpenGL perspective projection; fieldOfView is vertical, in degrees.
    static Mat4 Perspective(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane);
    // OpenGL orthographic projection of the view-space box [left, right] x [bottom, top] x
    // [-farPlane, -nearPlane].
    static Mat4 Orthographic(float left, float right, float bottom, float top, float nearPlane,
                             float farPlane);

    // Element at (row, column).
    constexpr float At(int row, int column) const { return M[column * 4 + row]; }
    constexpr float& At(int row, int column) { return M[column * 4 + row]; }

    // Matrix product.
    Mat4 operator*(const Mat4& o) const;
    // The point transformed with w = 1 (no perspective divide).
    Vec3 MultiplyPoint(Vec3 p) const;
    // The direction transformed with w = 0.
    Vec3 MultiplyVector(Vec3 v) const;
    // The smallest axis-aligned box holding the transformed box.
    Box TransformBox(const Box& box) const;
};
