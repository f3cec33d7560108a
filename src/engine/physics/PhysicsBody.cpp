/*
 * Lets a body be used alike with or without a Bullet rigid body. While rigid exists it holds the
 * true velocities; otherwise the two velocity fields do, and PhysicsWorld carries the values
 * across when it makes or drops rigid. Enabling registers the body with its scene's world, and
 * disabling or destroying it takes it out again.
 */
#include "engine/physics/PhysicsBody.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

#include <btBulletDynamicsCommon.h>

PhysicsBody::PhysicsBody() = default;

// Reads the velocities through the getters, so a copy of a moving body starts with its present
// motion. The world, rigid body and parts keep their empty defaults: the copy has to register for
// itself.
PhysicsBody::PhysicsBody(const PhysicsBody& other)
    : ComponentOf<PhysicsBody>(other), Mass(other.Mass), UseGravity(other.UseGravity),
      IsKinematic(other.IsKinematic), FreezeRotation(other.FreezeRotation), Friction(other.Friction),
      Restitution(other.Restitution), LinearDamping(other.LinearDamping),
      AngularDamping(other.AngularDamping), velocity(other.Velocity()),
      angularVelocity(other.AngularVelocity())
{
}

PhysicsBody::~PhysicsBody()
{
    if (world)
        world->Remove(*this);
}

Vec3 PhysicsBody::Velocity() const
{
    if (!rigid)
        return velocity;
    const btVector3& v = rigid->getLinearVelocity();
    return {v.x(), v.y(), v.z()};
}

void PhysicsBody::SetVelocity(Vec3 value)
{
    velocity = value;
    if (rigid)
    {
        rigid->setLinearVelocity(btVector3(value.x, value.y, value.z));
        // Bullet does not move a sleeping body, so without waking it the new velocity would have
        // no effect yet.
        rigid->activate(true);
    }
}

Vec3 PhysicsBody::AngularVelocity() const
{
    if (!rigid)
        return angularVelocity;
    const btVector3& v = rigid->getAngularVelocity();
    return {v.x(), v.y(), v.z()};
}

void PhysicsBody::SetAngularVelocity(Vec3 value)
{
    angularVelocity = value;
    if (rigid)
    {
        rigid->setAngularVelocity(btVector3(value.x, value.y, value.z));
        rigid->activate(true);
    }
}

void PhysicsBody::OnEnable()
{
    if (Scene* scene = Object()->GetScene())
        PhysicsWorld::Of(*scene).Add(*this);
}

void PhysicsBody::OnDisable()
{
    if (world)
        world->Remove(*this);
}

void PhysicsBody::DeclareFields(FieldList<PhysicsBody>& fields)
{
    fields.Add("Mass", &PhysicsBody::Mass, FieldRule::NonNegative, FieldRule::NON_NEGATIVE)
        .Add("UseGravity", &PhysicsBody::UseGravity)
        .Add("IsKinematic", &PhysicsBody::IsKinematic)
        .Add("FreezeRotation", &PhysicsBody::FreezeRotation)
        .Add("Friction", &PhysicsBody::Friction)
        .Add("Restitution", &PhysicsBody::Restitution)
        .Add("LinearDamping", &PhysicsBody::LinearDamping)
        .Add("AngularDamping", &PhysicsBody::AngularDamping)
        .Add("Velocity", &PhysicsBody::velocity);
}
