#pragma once

#include "engine/math/Vec3.h"

class Collider;

// What a ray or sphere cast hit: the collider, the contact point and surface normal in world
// coordinates, and the distance travelled along the cast.
struct RaycastHit
{
    Collider* HitCollider = nullptr;
    Vec3 Point;
    Vec3 Normal;
    float Distance = 0.0f;
};
