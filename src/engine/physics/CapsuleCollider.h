#pragma once

#include "engine/physics/Collider.h"

#include <memory>

// An upright capsule around Center: total Height (caps included) along the object's y, Radius.
class CapsuleCollider : public ComponentOf<CapsuleCollider, Collider>
{
public:
    // Radius in the object's units.
    float Radius = 0.5f;
    // Total height, caps included.
    float Height = 2.0f;

    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
    static void DeclareFields(FieldList<CapsuleCollider>& fields);
};
