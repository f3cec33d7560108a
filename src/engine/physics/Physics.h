#pragma once

#include "engine/math/Ray.h"
#include "engine/physics/RaycastHit.h"

class SceneObject;

// Physics queries on the running scene for game code (see PhysicsWorld for the rules). Each
// returns false when no scene runs. Main thread only.
class Physics
{
public:
    // The first solid collider along the ray within maxDistance.
    static bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit,
                        const SceneObject* ignore = nullptr);
    // The first solid collider met by a sphere moved along direction over maxDistance.
    static bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                           const SceneObject* ignore = nullptr);
};
