/*
 * Joins a collider to its scene's physics world on enable and takes it out on disable or
 * destruction; a shape change does both in turn.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

#include <btBulletCollisionCommon.h>

Collider::Collider() = default;

// Registration and shape are not copied: a copy starts with no world, body or shape.
Collider::Collider(const Collider& other) : Component(other), IsTrigger(other.IsTrigger), Center(other.Center)
{
}

Collider::~Collider()
{
    if (world)
        world->Remove(*this);
}

PhysicsBody* Collider::AttachedBody() const
{
    return body;
}

std::shared_ptr<btCollisionShape> Collider::SharedShape(Vec3 scale) const
{
    return CreateShape(scale);
}

void Collider::ShapeChanged()
{
    // Held in a local so that adding back does not depend on the field after Remove.
    PhysicsWorld* registered = world;
    if (registered)
        registered->Remove(*this);
    shape.reset();
    if (registered)
        registered->Add(*this);
}

void Collider::OnEnable()
{
    if (Scene* scene = Object()->GetScene())
        PhysicsWorld::Of(*scene).Add(*this);
}

void Collider::OnDisable()
{
    if (world)
        world->Remove(*this);
}

SceneObject* Collision::OtherObject() const
{
    // A collider on a child of the body's object yields the body's object, not the child.
    if (OtherBody)
        return OtherBody->Object();
    return OtherCollider ? OtherCollider->Object() : nullptr;
}

SceneObject* Collision::OtherColliderObject() const
{
    return OtherCollider ? OtherCollider->Object() : nullptr;
}
