/*
 * Derives matrices, frustum planes and picking rays from the pose of the camera's object and its
 * lens fields. Without an object the pose is the origin, unrotated.
 */
#include "engine/render/CameraHandle.h"

#include "engine/SceneObject.h"

#include <cmath>
#include <numbers>

Vec3 CameraHandle::Position() const
{
    return Object() ? Object()->WorldPosition() : Vec3{};
}

Quat CameraHandle::Rotation() const
{
    return Object() ? Object()->WorldRotation() : Quat::Identity();
}

Mat4 CameraHandle::ViewMatrix() const
{
    return Mat4::View(Position(), Rotation());
}

Mat4 CameraHandle::ProjectionMatrix() const
{
    return Mat4::Perspective(FieldOfView, Aspect, NearClipPlane, FarClipPlane);
}

std::array<Plane, 6> CameraHandle::GetFrustumPlanes() const
{
    Vec3 p = Position();
    Quat q = Rotation();
    // FieldOfView is the full vertical angle in degrees, so dividing by 360 also halves it: 90
    // gives a tangent of 1.
    float tanY = std::tan(FieldOfView * std::numbers::pi_v<float> / 360.0f);
    float tanX = tanY * Aspect;
    // In the camera's frame a point (x, y, z) is inside the left plane when x + z * tanX >= 0, and
    // so on; the side planes all pass through the camera position.
    Vec3 forward = q * Vec3{0, 0, 1};
    // All normals point into the frustum. The sides need no normalising to tell inside from
    // outside.
    return {Plane(q * Vec3{1, 0, tanX}, p),
            Plane(q * Vec3{-1, 0, tanX}, p),
            Plane(q * Vec3{0, 1, tanY}, p),
            Plane(q * Vec3{0, -1, tanY}, p),
            Plane(forward, p + forward * NearClipPlane),
            Plane(-forward, p + forward * FarClipPlane)};
}

bool CameraHandle::IsVisible(const Box& box) const
{
    auto planes = GetFrustumPlanes();
    return Plane::TestPlanesBox(planes, box);
}

Ray CameraHandle::ScreenPointToRay(float x, float y, float width, float height) const
{
    float tanY = std::tan(FieldOfView * std::numbers::pi_v<float> / 360.0f);
    // The given size sets the aspect; a zero height falls back to the camera's own.
    float aspect = height > 0.0f ? width / height : Aspect;
    float ndcX = width > 0.0f ? 2.0f * x / width - 1.0f : 0.0f;
    // Screen y grows downwards, so y 0 becomes 1 and y = height becomes -1.
    float ndcY = height > 0.0f ? 1.0f - 2.0f * y / height : 0.0f;
    Quat q = Rotation();
    Vec3 local{ndcX * tanY * aspect, ndcY * tanY, 1.0f};
    Vec3 direction = (q * local).Normalized();
    // local has depth 1, so scaling it by NearClipPlane starts the ray on the near plane.
    return {Position() + q * local * NearClipPlane, direction};
}
