#pragma once

#include "engine/physics/Collider.h"

#include <memory>

// A box of Size (edge lengths in the object's frame) around Center.
class BoxCollider : public ComponentOf<BoxCollider, Collider>
{
public:
    Vec3 Size{1, 1, 1};

    std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const override;
    static void DeclareFields(FieldList<BoxCollider>& fields);
};
