#pragma once

#include "engine/Component.h"
#include "engine/FieldList.h"
#include "engine/Plane.h"
#include "engine/Ray.h"
#include "engine/Vec2.h"

#include <array>

// A perspective camera looking along its object's forward axis (+z), with +y up. It turns screen
// positions into rays (pointer clicks) and gives its view volume; the renderer draws through it.
class Camera : public ComponentOf<Camera>
{
public:
    // Vertical field of view in degrees.
    float FieldOfView = 60.0f;
    // Distance of the near plane in world units.
    float NearClip = 0.3f;
    // Distance of the far plane; also the reach of pointer clicks.
    float FarClip = 1000.0f;

    // The ray from the camera through a screen position in pixels (origin top left) of a screen
    // of the given size; the screen's width over height is the aspect ratio.
    Ray ScreenPointToRay(Vec2 pixel, Vec2 screenSize) const;
    // The six view-volume planes, normals inwards (left, right, bottom, top, near, far).
    std::array<Plane, 6> ViewPlanes(float aspect) const;
    // The first live camera of the running scene, preferring objects tagged "MainCamera"; null
    // when there is none.
    static Camera* Main();

    static void DeclareFields(FieldList<Camera>& fields);
};
