#pragma once

#include "engine/Ray.h"
#include "engine/physics/RaycastHit.h"

class SceneObject;

// Placeholder until the Bullet world lands.
class PhysicsWorld
{
public:
    void Step(float dt) { (void)dt; }
    bool Raycast(const Ray&, float, RaycastHit&, bool) { return false; }
};
