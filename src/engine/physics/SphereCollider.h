#pragma once

#include "engine/physics/Collider.h"

#include <memory>

// A sphere of Radius around Center (scaled by the largest scale component).
class SphereCollider : public ComponentOf<SphereCollider, Collider>
{
public:
    // Radius in the object's units.
    float Radius = 0.5f;

    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
    static void DeclareFields(FieldList<SphereCollider>& fields);
};
