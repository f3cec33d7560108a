#pragma once

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/SceneObject.h"

#include <btBulletDynamicsCommon.h>

// Conversions and conventions shared by the physics world's source files (not for game code).
namespace PhysicsDetail
{
// Static colliders only meet moving things; moving things meet everything.
constexpr int MOVING_GROUP = 1;
constexpr int STATIC_GROUP = 2;
constexpr int ALL_GROUPS = -1;

// How a collider sits in Bullet when it is not part of a body's compound shape.
enum StandaloneKind
{
    STATIC_SOLID = 0,
    STATIC_TRIGGER = 1,
    MOVING_TRIGGER = 2,
    MOVER = 3,
};

// Bullet's user index tells what the user pointer is.
constexpr int USER_COLLIDER = 0;
constexpr int USER_BODY = 1;

inline btVector3 toBt(Vec3 v)
{
    return {v.x, v.y, v.z};
}
inline Vec3 fromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(Quat q)
{
    return {q.x, q.y, q.z, q.w};
}
inline Quat fromBt(const btQuaternion& q)
{
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform pose(Vec3 p, Quat q)
{
    return btTransform(toBt(q), toBt(p));
}

// Where a standalone collider's Bullet object belongs: the shape's centre, turned with the
// object; a mover stays upright.
inline void standalonePose(const Collider& collider, Vec3& position, Quat& rotation)
{
    const SceneObject* o = collider.Object();
    if (collider.IsMover())
    {
        position = o->WorldPosition() + collider.Center;
        rotation = Quat::Identity();
    }
    else
    {
        position = o->TransformPoint(collider.Center);
        rotation = o->WorldRotation();
    }
}

inline const SceneObject* objectOf(const btCollisionObject* object)
{
    if (object->getUserIndex() == USER_COLLIDER)
        return static_cast<const Collider*>(object->getUserPointer())->Object();
    return static_cast<const PhysicsBody*>(object->getUserPointer())->Object();
}

inline bool ignored(const btCollisionObject* object, const SceneObject* ignore)
{
    if (!ignore)
        return false;
    for (const SceneObject* o = objectOf(object); o; o = o->GetParent())
        if (o == ignore)
            return true;
    return false;
}

inline bool isTrigger(const btCollisionObject* object)
{
    return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

} // namespace PhysicsDetail
