/*
 * Each physics step reads the target afresh, eases the object towards it and then turns it.
 */
#include "player/CameraFollowPLayer_2.h"

#include "player/MotionSteps.h"

#include <algorithm>

void CameraFollowPLayer_2::FixedUpdate()
{
    SceneObject* followed = target.Get();
    if (!followed)
    {
        missingTarget.Warn(Object(), "CameraFollowPLayer_2 has no target to follow");
        return;
    }
    Vec3 desired = followed->WorldPosition() + offset;
    float t = std::clamp(smoothSpeed, 0.0f, 1.0f);
    Vec3 p = Object()->WorldPosition();
    // With t at 0.125 and 8 units left, this step covers 1 and leaves 7.
    Object()->SetWorldPosition(p + (desired - p) * t);
    // Turned after the move, so the direction starts from the new position.
    MotionSteps::Face(*Object(), followed->WorldPosition());
}

void CameraFollowPLayer_2::DeclareFields(FieldList<CameraFollowPLayer_2>& fields)
{
    fields.Add("target", &CameraFollowPLayer_2::target)
        .Add("smoothSpeed", &CameraFollowPLayer_2::smoothSpeed)
        .Add("offset", &CameraFollowPLayer_2::offset);
}
