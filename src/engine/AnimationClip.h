#pragma once

#include "engine/FieldList.h"
#include "engine/SceneObject.h"
#include "engine/Vec3.h"

#include <string>
#include <vector>

// One key of a transform animation: the local position and rotation (Euler degrees) at Time
// seconds from the clip's start.
struct AnimationKey
{
    float Time = 0.0f;
    Vec3 Position;
    Vec3 Rotation;

    static void DeclareFields(FieldList<AnimationKey>& fields)
    {
        fields.Add("Time", &AnimationKey::Time)
            .Add("Position", &AnimationKey::Position)
            .Add("Rotation", &AnimationKey::Rotation);
    }
};

// A transform animation that a named trigger plays on Target (the animator's own object when
// unset): the local pose is interpolated between keys (in order of time) and holds the last key.
struct AnimationClip
{
    std::string Trigger;
    ObjectHandle Target;
    std::vector<AnimationKey> Keys;

    static void DeclareFields(FieldList<AnimationClip>& fields)
    {
        fields.Add("Trigger", &AnimationClip::Trigger)
            .Add("Target", &AnimationClip::Target)
            .Add("Keys", &AnimationClip::Keys);
    }
};
