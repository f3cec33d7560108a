/*
 * Builds an upright Bullet capsule from the scaled radius and total height, and declares both
 * fields as non-negative.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <cmath>

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vec3 scale) const
{
    // A capsule stays round, so the larger horizontal scale counts: 0.5 at (1, 1, 3) gives 1.5.
    float radius = std::fabs(Radius) * std::max(std::fabs(scale.x), std::fabs(scale.z));
    float height = std::fabs(Height) * std::fabs(scale.y);
    // Bullet's capsule height is that of the cylinder between the caps.
    return std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2.0f * radius));
}

void CapsuleCollider::DeclareFields(FieldList<CapsuleCollider>& fields)
{
    DeclareColliderFields(fields);
    fields.Add("Radius", &CapsuleCollider::Radius, FieldRule::NonNegative, FieldRule::NON_NEGATIVE)
        .Add("Height", &CapsuleCollider::Height, FieldRule::NonNegative, FieldRule::NON_NEGATIVE);
}
