/*
 * Forwards each query to the physics world of the current scene; without a scene the && stops
 * before PhysicsWorld::Of, so the answer is false and hit keeps its old contents.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

bool Physics::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, const SceneObject* ignore)
{
    Scene* scene = Scene::Current();
    return scene && PhysicsWorld::Of(*scene).Raycast(ray, maxDistance, hit, false, ignore);
}

bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                         const SceneObject* ignore)
{
    Scene* scene = Scene::Current();
    return scene && PhysicsWorld::Of(*scene).SphereCast(origin, radius, direction, maxDistance, hit, ignore);
}
