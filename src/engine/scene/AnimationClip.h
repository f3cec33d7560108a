#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/AnimationKey.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"

#include <string>
#include <vector>

// A transform animation that a named trigger plays on Target (the animator's own object when
// unset): the local pose is interpolated between keys (in order of time) and holds the last key.
struct AnimationClip
{
    // The trigger name that starts the clip ("Lower Bridge").
    std::string Trigger;
    // The animated object; the animator's own object when unset.
    ObjectHandle Target;
    // The keys; at least one for the clip to move anything.
    std::vector<AnimationKey> Keys;

    static void DeclareFields(FieldList<AnimationClip>& fields)
    {
        fields.Add("Trigger", &AnimationClip::Trigger)
            .Add("Target", &AnimationClip::Target)
            .Add("Keys", &AnimationClip::Keys);
    }
};
