#include "player/MotionSteps.h"

#include "engine/input/Input.h"
#include "engine/math/Quat.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

namespace MotionSteps
{
void PushWithKeys(SceneObject& object, Vec3 force, int keyPositive, int keyNegative, WarningLatch& missing)
{
    PhysicsBody* body = object.GetComponent<PhysicsBody>();
    if (!body)
    {
        missing.Warn(&object, "no PhysicsBody on the object, so the keys push nothing");
        return;
    }
    // Two separate read-modify-writes: both keys held add and then take away the same vector.
    if (Input::GetKey(keyPositive))
        body->SetVelocity(body->Velocity() + force);
    if (Input::GetKey(keyNegative))
        body->SetVelocity(body->Velocity() - force);
}

void Face(SceneObject& object, Vec3 target)
{
    Vec3 direction = target - object.WorldPosition();
    // LookRotation of a zero vector is the identity: an object at the target would snap round.
    if (direction.Length() <= 0.00001f)
        return;
    object.SetWorldRotation(Quat::LookRotation(direction, {0, 1, 0}));
}
} // namespace MotionSteps
