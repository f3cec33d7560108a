#pragma once

#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

// Turns its object every frame so that it faces ThePlayer (world up as the up hint). Facing a
// target at its own position keeps the rotation; an unset target logs one warning. Main thread
// only.
class NewBehaviourScript : public ComponentOf<NewBehaviourScript>
{
public:
    // The object to face.
    ObjectHandle ThePlayer;

    void Update() override;
    static void DeclareFields(FieldList<NewBehaviourScript>& fields)
    {
        fields.Add("ThePlayer", &NewBehaviourScript::ThePlayer);
    }

private:
    WarningLatch missingTarget;
};
