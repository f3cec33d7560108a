/*
 * Spends the frame time from fTimer and destroys the object in the same frame it runs out.
 */
#include "gameplay/DestroyAfter.h"

#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

void DestroyAfter::Update()
{
    fTimer -= Time::DeltaTime();
    if (fTimer <= 0.0f)
        Object()->Destroy();
}
