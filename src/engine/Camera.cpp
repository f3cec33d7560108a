/*
 * Derives click rays and the view volume from the pose of the camera's object. Both are computed
 * afresh on each call from the object's world rotation and position; the tangent of half the
 * vertical field of view gives the half height at distance 1, and the aspect ratio widens it
 * sideways. Main searches the current scene's cameras on each call and keeps no result.
 */
#include "engine/Camera.h"

#include "engine/Scene.h"

#include <cmath>
#include <numbers>

namespace
{
constexpr float DEG_TO_RAD = std::numbers::pi_v<float> / 180.0f;
}

Ray Camera::ScreenPointToRay(Vec2 pixel, Vec2 screenSize) const
{
    const SceneObject* o = Object();
    // A zero or negative size counts as 1, which keeps the divisions below finite.
    float width = screenSize.x > 0.0f ? screenSize.x : 1.0f;
    float height = screenSize.y > 0.0f ? screenSize.y : 1.0f;
    float aspect = width / height;
    float tanHalf = std::tan(FieldOfView * 0.5f * DEG_TO_RAD);
    // Pixel centres: x to the right, y down; the view direction of the pixel in camera space.
    float nx = (pixel.x / width) * 2.0f - 1.0f;
    float ny = 1.0f - (pixel.y / height) * 2.0f;
    // At 60 degrees on an 800 by 600 screen, pixel (800, 300) gives nx 1 and ny 0, so the
    // direction is about (0.77, 0, 1) before normalizing.
    Vec3 local{nx * tanHalf * aspect, ny * tanHalf, 1.0f};
    Quat rotation = o ? o->WorldRotation() : Quat::Identity();
    Vec3 origin = o ? o->WorldPosition() : Vec3{};
    return {origin, (rotation * local).Normalized()};
}

std::array<Plane, 6> Camera::ViewPlanes(float aspect) const
{
    const SceneObject* o = Object();
    Quat r = o ? o->WorldRotation() : Quat::Identity();
    Vec3 p = o ? o->WorldPosition() : Vec3{};
    Vec3 forward = r * Vec3{0, 0, 1}, right = r * Vec3{1, 0, 0}, up = r * Vec3{0, 1, 0};
    float tanV = std::tan(FieldOfView * 0.5f * DEG_TO_RAD);
    float tanH = tanV * aspect;
    // Each side plane contains the eye; its inward normal is perpendicular to the edge direction.
    Vec3 leftEdge = forward - right * tanH, rightEdge = forward + right * tanH;
    Vec3 bottomEdge = forward - up * tanV, topEdge = forward + up * tanV;
    // The right and bottom products point out of the volume, so they are multiplied by -1 to face
    // inwards like the others.
    return {Plane(Vec3::Cross(up, leftEdge), p),
            Plane(Vec3::Cross(up, rightEdge) * -1.0f, p),
            Plane(Vec3::Cross(right, bottomEdge) * -1.0f, p),
            Plane(Vec3::Cross(right, topEdge), p),
            Plane(forward, p + forward * NearClip),
            Plane(-forward, p + forward * FarClip)};
}

Camera* Camera::Main()
{
    Scene* scene = Scene::Current();
    if (!scene)
        return nullptr;
    Camera* first = nullptr;
    for (Camera* camera : scene->FindObjectsOfType<Camera>())
    {
        if (!camera->IsLive())
            continue;
        // A tagged camera ends the search; otherwise the first live one is the fallback.
        if (camera->Object()->Tag == "MainCamera")
            return camera;
        if (!first)
            first = camera;
    }
    return first;
}

void Camera::DeclareFields(FieldList<Camera>& fields)
{
    fields.Add("FieldOfView", &Camera::FieldOfView)
        .Add("NearClip", &Camera::NearClip)
        .Add("FarClip", &Camera::FarClip);
}
