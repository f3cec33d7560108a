#pragma once

#include "engine/math/Box.h"
#include "engine/math/Mat4.h"
#include "engine/math/Plane.h"
#include "engine/math/Ray.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <array>

// A scene camera: a perspective view from its scene object's world position along the object's
// +z axis, +y up. The renderer sets Aspect from the surface it draws into. Main thread only.
class CameraHandle : public ComponentOf<CameraHandle>
{
public:
    // The scene lists its live cameras (Scene::ForEachLive), so Main() walks no scene graph.
    using IndexedAs = CameraHandle;
    // Vertical field of view in degrees; used clamped to [1, 179].
    float FieldOfView = 60.0f;
    // Distance of the near clipping plane; used as at least 0.001.
    float NearClipPlane = 0.3f;
    // Distance of the far clipping plane; used as at least a little beyond the near plane.
    float FarClipPlane = 1000.0f;
    // Width over height of the surface last drawn into.
    float Aspect = 16.0f / 9.0f;

    // World position of the camera's scene object; the origin before the camera is on an object.
    Vec3 Position() const;
    // World rotation of the camera's scene object; identity before it is on an object.
    Quat Rotation() const;
    // World-to-view matrix.
    Mat4 ViewMatrix() const;
    // Projection matrix for the current Aspect.
    Mat4 ProjectionMatrix() const;
    // The six view-volume planes, normals pointing inwards: left, right, bottom, top, near, far.
    std::array<Plane, 6> GetFrustumPlanes() const;
    // Whether the box passes the view volume (no plane has the whole box behind it).
    bool IsVisible(const Box& box) const;
    // The ray from the camera through a point of a width x height pixel surface, x from the left
    // and y from the top (as mouse positions and images count); it starts on the near plane.
    Ray ScreenPointToRay(float x, float y, float width, float height) const;
    // The same for a pixel of a screen of the given size (pointer clicks).
    Ray ScreenPointToRay(Vec2 pixel, Vec2 screenSize) const
    {
        return ScreenPointToRay(pixel.x, pixel.y, screenSize.x, screenSize.y);
    }
    // The first live camera of the running scene (in the order they became live, which is scene
    // order for a scene loaded at once), preferring objects tagged "MainCamera"; null when there
    // is none.
    static CameraHandle* Main();
    // Scene data: "FieldOfView", "NearClipPlane", "FarClipPlane".
    static void DeclareFields(FieldList<CameraHandle>& fields);

    // The settings as used: clamped so that a view volume exists, whatever the fields hold.
    struct Lens
    {
        float FieldOfView;   // degrees, vertical
        float TanHalfHeight; // tangent of half the vertical field of view
        float Aspect;        // width over height
        float Near;          // near plane distance
        float Far;           // far plane distance
    };
    // The lens of the current settings.
    Lens GetLens() const;
};
