/*
 * Moves its object onto transTarget in Update; with no target the position stays as it was.
 */
#include "player/CopyPosition.h"

void CopyPosition::Update()
{
    SceneObject* followed = transTarget.Get();
    if (!followed)
    {
        missingTarget.Warn(Object(), "CopyPosition has no transTarget to copy");
        return;
    }
    Object()->SetWorldPosition(followed->WorldPosition());
}
