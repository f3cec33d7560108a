#pragma once

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <memory>

class btCollisionObject;
class btCollisionShape;
class PhysicsBody;
class PhysicsWorld;

// Base of the collision shapes on a scene object. A collider below (or beside) a PhysicsBody
// moves with that body; without one it is static. A trigger collider reports entries and does not
// push. Shapes are sized by the object's world scale when they join the world. Main thread only.
class Collider : public Component
{
public:
    ~Collider() override;

    // Reports entries instead of colliding.
    bool IsTrigger = false;
    // Offset of the shape's centre in the object's frame.
    Vec3 Center;

    // Call after changing the shape's fields (size, radius, mesh) or the object's scale: the shape
    // is built anew at the next sync. Shapes are otherwise built once and kept.
    void ShapeChanged();
    // The body this collider moves with (its own object's or an ancestor's), or null when static.
    PhysicsBody* AttachedBody() const;

    void OnEnable() override;
    void OnDisable() override;

    // The Bullet shape for the given world scale; null when the collider has no usable shape.
    virtual std::unique_ptr<btCollisionShape> CreateShape(Vec3 scale) const = 0;
    // The shape for the given world scale, possibly shared with other colliders of the same
    // source (copies of one template share their mesh shape). Default: a new CreateShape.
    virtual std::shared_ptr<btCollisionShape> SharedShape(Vec3 scale) const;
    // Whether the shape can be part of a moving body (triangle meshes cannot).
    virtual bool CanJoinBody() const { return true; }
    // Whether this is a character capsule moved by code.
    virtual bool IsMover() const { return false; }

    template <class T> static void DeclareColliderFields(FieldList<T>& fields)
    {
        fields.Add("IsTrigger", &T::IsTrigger).Add("Center", &T::Center);
    }

protected:
    Collider();
    Collider(const Collider& other);
    // The world this collider is registered with, or null.
    PhysicsWorld* World() const { return world; }
    // The Bullet object of a standalone collider (static, trigger or mover), or null.
    btCollisionObject* StandaloneObject() const { return standalone.get(); }

private:
    friend class PhysicsWorld;

    PhysicsWorld* world = nullptr;
    PhysicsBody* body = nullptr;
    std::shared_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> standalone;
    int standaloneKind = -1;
    Vec3 syncedPosition;
    Quat syncedRotation;
    uint64_t syncedStamp = 0;
    Vec3 shapeScale;
    size_t registryIndex = 0;
    // Place in the world's list of moving standalone colliders; whether a static one watches its
    // object's moves.
    size_t movingIndex = 0;
    bool inMovingList = false;
    bool watching = false;
};
