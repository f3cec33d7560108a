/*
 * Builds a Bullet sphere from the collider's radius and declares its fields.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <cmath>

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vec3 scale) const
{
    // Absolute values let mirrored objects work: scale (1, -3, 2) turns radius 0.5 into 1.5.
    float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    return std::make_unique<btSphereShape>(std::fabs(Radius) * largest);
}

void SphereCollider::DeclareFields(FieldList<SphereCollider>& fields)
{
    DeclareColliderFields(fields);
    fields.Add("Radius", &SphereCollider::Radius, FieldRule::NonNegative, FieldRule::NON_NEGATIVE);
}
