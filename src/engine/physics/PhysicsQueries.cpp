// Ray, sphere and shape casts and overlap tests against the physics world.

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConvexSweep.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cassert>

using namespace PhysicsDetail;

namespace
{
// Keeps the nearest hit of a ray, leaving out triggers unless asked for, and whatever sits on the
// ignored object or below it in the scene.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback
{
    RayCallback(const btVector3& from, const btVector3& to, bool hitTriggers, const SceneObject* ignore)
        : ClosestRayResultCallback(from, to), hitTriggers(hitTriggers), ignore(ignore)
    {
        // The query poses as a moving thing, because static colliders accept no other group.
        m_collisionFilterGroup = MOVING_GROUP;
        m_collisionFilterMask = ALL_GROUPS;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (!ClosestRayResultCallback::needsCollision(proxy))
            return false;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return (hitTriggers || !isTrigger(object)) && !ignored(object, ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        // Bullet reports only hits no further than the best so far, so child stays in step with
        // the object the base stores. For a compound the index is the child's number, which
        // colliderOf turns into a collider; -1 means none was given.
        child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    bool hitTriggers;
    const SceneObject* ignore;
    int child = -1;
};

// The same for swept shapes, which never hit triggers; self lets an object be swept without
// meeting itself.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback
{
    SweepCallback(const btVector3& from, const btVector3& to, const SceneObject* ignore,
                  const btCollisionObject* self)
        : ClosestConvexResultCallback(from, to), ignore(ignore), self(self)
    {
        m_collisionFilterGroup = MOVING_GROUP;
        m_collisionFilterMask = ALL_GROUPS;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (!ClosestConvexResultCallback::needsCollision(proxy))
            return false;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != self && !isTrigger(object) && !ignored(object, ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    const SceneObject* ignore;
    const btCollisionObject* self;
    int child = -1;
};

// Keeps the deepest single overlap of self with another solid, as the move that would end it. With
// none, push stays zero.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback
{
    explicit PenetrationCallback(const btCollisionObject* self) : self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (!ContactResultCallback::needsCollision(proxy))
            return false;
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return object != self && !isTrigger(object);
    }
    // Bullet gives a negative distance for overlap. As deepest starts at 0, points merely near are
    // passed over, and of -0.01 and -0.03 the latter wins.
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        float distance = point.getDistance();
        if (distance < deepest)
        {
            deepest = distance;
            // The normal points from B towards A: push self along it when self is A.
            float sign = a->getCollisionObject() == self ? 1.0f : -1.0f;
            // With distance -0.03 and an upward normal, self as A is pushed 0.03 up, and self as B
            // 0.03 down.
            push = fromBt(point.m_normalWorldOnB) * (sign * -distance);
        }
        return 0;
    }
    const btCollisionObject* self;
    float deepest = 0.0f;
    Vec3 push;
};
} // namespace

// A zero direction or a distance of 0 or less hits nothing. hit is written only once something was
// met, and its Distance is in world units however long ray.Direction is.
bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, bool hitTriggers,
                           const SceneObject* ignore)
{
    sync(false);
    Vec3 direction = ray.Direction.Normalized();
    if (maxDistance <= 0.0f || direction == Vec3{})
        return false;
    btVector3 from = toBt(ray.Origin), to = toBt(ray.Origin + direction * maxDistance);
    RayCallback callback(from, to, hitTriggers, ignore);
    world->rayTest(from, to, callback);
    if (!callback.hasHit())
        return false;
    hit.HitCollider = colliderOf(callback.m_collisionObject, callback.child);
    hit.Point = fromBt(callback.m_hitPointWorld);
    hit.Normal = fromBt(callback.m_hitNormalWorld).Normalized();
    // The fraction runs over the whole cast: 0.25 of a maxDistance of 8 is 2.
    hit.Distance = callback.m_closestHitFraction * maxDistance;
    return hit.HitCollider != nullptr;
}

// Works as Raycast does, with a sphere in place of the point: Distance is how far its centre
// travels before touching, not the distance to hit.Point.
bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                              const SceneObject* ignore)
{
    sync(false);
    Vec3 d = direction.Normalized();
    if (maxDistance <= 0.0f || d == Vec3{} || radius <= 0.0f)
        return false;
    btSphereShape sphere(radius);
    btTransform from = pose(origin, Quat::Identity()), to = pose(origin + d * maxDistance, Quat::Identity());
    SweepCallback callback(from.getOrigin(), to.getOrigin(), ignore, nullptr);
    // No allowed penetration: the distance is the exact one to the first contact.
    sweeper->Run(*world, sphere, from, to, callback);
    if (!callback.hasHit())
        return false;
    hit.HitCollider = colliderOf(callback.m_hitCollisionObject, callback.child);
    hit.Point = fromBt(callback.m_hitPointWorld);
    hit.Normal = fromBt(callback.m_hitNormalWorld).Normalized();
    hit.Distance = callback.m_closestHitFraction * maxDistance;
    return hit.HitCollider != nullptr;
}

// Moves an unrotated shape between two positions, skipping self and triggers. Unlike the casts
// above it returns true for a hit even if HitCollider is null.
bool PhysicsWorld::Sweep(const btConvexShape& shape, Vec3 from, Vec3 to, const btCollisionObject* self,
                         RaycastHit& hit)
{
    if (from == to)
        return false;
    btTransform a = pose(from, Quat::Identity()), b = pose(to, Quat::Identity());
    SweepCallback callback(a.getOrigin(), b.getOrigin(), nullptr, self);
    sweeper->Run(*world, shape, a, b, callback);
    if (!callback.hasHit())
        return false;
    hit.HitCollider = colliderOf(callback.m_hitCollisionObject, callback.child);
    hit.Point = fromBt(callback.m_hitPointWorld);
    hit.Normal = fromBt(callback.m_hitNormalWorld).Normalized();
    // The sweep's length scales the fraction: from (0,0,0) to (3,0,4) is 5, so 0.4 gives 2.
    hit.Distance = callback.m_closestHitFraction * (to - from).Length();
    return true;
}

// Gives the push that would take object out of its deepest overlap at position, or zero when it
// overlaps nothing. Other overlaps may remain after one push. object is left at position with no
// rotation, so a caller that was only trying a place must put it back.
Vec3 PhysicsWorld::Penetration(btCollisionObject& object, Vec3 position)
{
    object.setWorldTransform(pose(position, Quat::Identity()));
    // The world's stored bounds must follow the new pose before anything is tested against them.
    world->updateSingleAabb(&object);
    PenetrationCallback callback(&object);
    // Bullet's contact points are good to well under a millimetre: an object standing clear by more
    // overlaps nothing, and most moves start so (a skin away from what the last one met).
    if (ConvexSweep::Clear(*world, object, callback, 0.002f))
        return {};
    world->contactTest(&object, callback);
    return callback.push;
}
