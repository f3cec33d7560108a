#include "player/MotionSteps.h"

#include "engine/input/Input.h"
#include "engine/math/Quat.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"
#include "engine/ui/UIJoystick.h"

#include <algorithm>

namespace MotionSteps
{
Vec3 StickOnGround(const UIJoystick& stick)
{
    Vec3 forward{0, 0, 1}, right{1, 0, 0};
    if (CameraHandle* camera = CameraHandle::Main())
    {
        const Vec3 look = camera->Object()->WorldRotation() * Vec3{0, 0, 1};
        const Vec3 flat{look.x, 0, look.z};
        // A camera looking straight down keeps the world's axes.
        if (flat.Length() > 1e-4f)
        {
            forward = flat * (1.0f / flat.Length());
            right = {forward.z, 0, -forward.x};
        }
    }
    return right * stick.Horizontal() + forward * stick.Vertical();
}

void PushWithKeys(SceneObject& object, Vec3 force, int keyPositive, int keyNegative, WarningLatch& missing,
                  const UIJoystick* stick)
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
    const float length = force.Length();
    if (!stick || Input::GetKey(keyPositive) || Input::GetKey(keyNegative) || length <= 0.0f)
        return;
    const float share = std::clamp(Vec3::Dot(StickOnGround(*stick), force) / length, -1.0f, 1.0f);
    if (share != 0.0f)
        body->SetVelocity(body->Velocity() + force * share);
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
