#pragma once

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

#include <memory>
#include <vector>

class btCompoundShape;
class btRigidBody;
class Collider;
class PhysicsWorld;

// The rigid body of a scene object. Its solid colliders, on its own object and on descendants
// without a body of their own, form its shape. The object and the body stay in step both ways:
// moving the object in code moves the body at the next step; a dynamic body's motion is written
// back to the object after each step. Main thread only.
class PhysicsBody : public ComponentOf<PhysicsBody>
{
public:
    PhysicsBody();
    PhysicsBody(const PhysicsBody& other);
    ~PhysicsBody() override;

    // Mass in mass units (values of 0 or less count as a tiny mass).
    float Mass = 1.0f;
    // Whether the world's gravity pulls the body.
    bool UseGravity = true;
    // Moved only by its object (code or animation), pushing dynamic bodies; not moved by forces.
    bool IsKinematic = false;
    // Keeps the body from turning.
    bool FreezeRotation = false;
    // Friction coefficient of the body's shapes.
    float Friction = 0.5f;
    // Bounciness, 0 (none) to 1.
    float Restitution = 0.0f;
    // Fraction of linear velocity lost per second.
    float LinearDamping = 0.0f;
    // Fraction of angular velocity lost per second.
    float AngularDamping = 0.05f;

    // Linear velocity in world units per second.
    Vec3 Velocity() const;
    // Sets the linear velocity (kept until the body joins the world when it has not yet).
    void SetVelocity(Vec3 value);
    // Angular velocity in radians per second about the world axes.
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 value);

    void OnEnable() override;
    void OnDisable() override;

    static void DeclareFields(FieldList<PhysicsBody>& fields);

private:
    friend class PhysicsWorld;

    PhysicsWorld* world = nullptr;
    std::unique_ptr<btRigidBody> rigid;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> parts;
    Vec3 velocity;
    Vec3 angularVelocity;
    Vec3 syncedPosition;
    Quat syncedRotation;
};
