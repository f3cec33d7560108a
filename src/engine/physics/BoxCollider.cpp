/*
 * Builds a Bullet box from the scaled edge lengths and declares the collider's fields.
 */
#include "engine/physics/BoxCollider.h"

#include <btBulletCollisionCommon.h>
#include <cmath>

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vec3 scale) const
{
    auto absolute = [](Vec3 v)
    {
        return Vec3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    };
    // btBoxShape takes half extents: Size (2, 1, 4) at scale (-1, 1, 1) gives (1, 0.5, 2).
    Vec3 half = Vec3::Scale(absolute(Size), absolute(scale)) * 0.5f;
    return std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
}

void BoxCollider::DeclareFields(FieldList<BoxCollider>& fields)
{
    DeclareColliderFields(fields);
    fields.Add("Size", &BoxCollider::Size, FieldRule::NonNegativeVec3, "every side must be at least 0");
}
