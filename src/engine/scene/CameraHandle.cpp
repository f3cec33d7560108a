/*
 * Turns a scene object's pose and the lens fields into the matrices, frustum planes and picking
 * rays of a perspective camera. Projection, planes and rays take their numbers from GetLens, so
 * they agree on the same usable values whatever the raw fields hold. Nothing is cached: each call
 * reads the pose and the fields again.
 */
#include "engine/scene/CameraHandle.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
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

CameraHandle::Lens CameraHandle::GetLens() const
{
    Lens l;
    // The finite test comes first because a NaN would pass through clamp unchanged. An infinite
    // value also takes the default, not the nearer bound.
    l.FieldOfView = std::isfinite(FieldOfView) ? std::clamp(FieldOfView, 1.0f, 179.0f) : 60.0f;
    // Degrees times pi / 360 is half the angle in radians: 60 degrees gives tan(30 degrees), about
    // 0.577.
    l.TanHalfHeight = std::tan(l.FieldOfView * std::numbers::pi_v<float> / 360.0f);
    l.Aspect = std::isfinite(Aspect) && Aspect > 1e-4f ? Aspect : 1.0f;
    l.Near = std::isfinite(NearClipPlane) ? std::max(NearClipPlane, 0.001f) : 0.3f;
    // The relative and absolute margins keep the depth range from being empty: a near distance of
    // 0.3 forces far to at least 0.3013.
    l.Far = std::isfinite(FarClipPlane) ? std::max(FarClipPlane, l.Near * 1.001f + 0.001f) : 1000.0f;
    return l;
}

Mat4 CameraHandle::ProjectionMatrix() const
{
    Lens l = GetLens();
    return Mat4::Perspective(l.FieldOfView, l.Aspect, l.Near, l.Far);
}

std::array<Plane, 6> CameraHandle::GetFrustumPlanes() const
{
    Vec3 p = Position();
    Quat q = Rotation();
    Lens l = GetLens();
    float tanY = l.TanHalfHeight;
    float tanX = tanY * l.Aspect;
    // In the camera's frame a point (x, y, z) is inside the left plane when x + z * tanX >= 0, and
    // so on; the side planes all pass through the camera position.
    Vec3 forward = q * Vec3{0, 0, 1};
    // With tanX 1, the camera-space point (-2, 0, 1) gives -2 + 1 = -1 for the first plane, so it
    // lies outside on the left.
    return {Plane(q * Vec3{1, 0, tanX}, p),       Plane(q * Vec3{-1, 0, tanX}, p),
            Plane(q * Vec3{0, 1, tanY}, p),       Plane(q * Vec3{0, -1, tanY}, p),
            Plane(forward, p + forward * l.Near), Plane(-forward, p + forward * l.Far)};
}

bool CameraHandle::IsVisible(const Box& box) const
{
    auto planes = GetFrustumPlanes();
    return Plane::TestPlanesBox(planes, box);
}

Ray CameraHandle::ScreenPointToRay(float x, float y, float width, float height) const
{
    Lens l = GetLens();
    float tanY = l.TanHalfHeight;
    // The given surface's own ratio is used, so the ray fits that size even when Aspect was set
    // from another surface.
    float aspect = height > 0.0f ? width / height : l.Aspect;
    float ndcX = width > 0.0f ? 2.0f * x / width - 1.0f : 0.0f;
    // Flipped because pixel rows count downwards while the camera's y points up: y 0 gives 1 and y
    // equal to height gives -1.
    float ndcY = height > 0.0f ? 1.0f - 2.0f * y / height : 0.0f;
    Quat q = Rotation();
    Vec3 local{ndcX * tanY * aspect, ndcY * tanY, 1.0f};
    Vec3 direction = (q * local).Normalized();
    // local has z 1, so scaling it by Near lands on the near plane; the normalised direction would
    // fall short of it away from the centre.
    return {Position() + q * local * l.Near, direction};
}

CameraHandle* CameraHandle::Main()
{
    Scene* scene = Scene::Current();
    if (!scene)
        return nullptr;
    CameraHandle* first = nullptr;
    CameraHandle* tagged = nullptr;
    scene->ForEachLive<CameraHandle>(
        [&](CameraHandle& camera)
        {
            if (!first)
                first = &camera;
            // The walk visits every live camera, so this test is what keeps the first tagged one.
            if (!tagged && camera.Object()->Tag == "MainCamera")
                tagged = &camera;
        });
    return tagged ? tagged : first;
}

void CameraHandle::DeclareFields(FieldList<CameraHandle>& fields)
{
    fields.Add("FieldOfView", &CameraHandle::FieldOfView)
        .Add("NearClipPlane", &CameraHandle::NearClipPlane)
        .Add("FarClipPlane", &CameraHandle::FarClipPlane);
}
