/*
 * Passes ThePlayer's current position to MotionSteps::Face each frame; with no target the rotation
 * stays.
 */
#include "player/NewBehaviourScript.h"

#include "player/MotionSteps.h"

void NewBehaviourScript::Update()
{
    SceneObject* player = ThePlayer.Get();
    if (!player)
    {
        missingTarget.Warn(Object(), "NewBehaviourScript has no ThePlayer to face");
        return;
    }
    MotionSteps::Face(*Object(), player->WorldPosition());
}
