#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/FieldList.h"

// One key of a transform animation: the local position and rotation (Euler degrees) at Time
// seconds from the clip's start.
struct AnimationKey
{
    // Seconds from the clip's start.
    float Time = 0.0f;
    // Local position at Time.
    Vec3 Position;
    // Local rotation at Time, Euler angles in degrees.
    Vec3 Rotation;

    static void DeclareFields(FieldList<AnimationKey>& fields)
    {
        fields.Add("Time", &AnimationKey::Time)
            .Add("Position", &AnimationKey::Position)
            .Add("Rotation", &AnimationKey::Rotation);
    }
};
