/*
 * Answers a matching contact with the death sound and a restart request that names the touching
 * object as its cause.
 */
#include "gameplay/RestartLevelOnCollision.h"

#include "engine/audio/Sound.h"
#include "engine/physics/Collision.h"
#include "engine/scene/SceneObject.h"

void RestartLevelOnCollision::OnCollisionEnter(const Collision& collision)
{
    SceneObject* touching = collision.OtherColliderObject();
    if (touching && touching->Tag == strTag)
    {
        Audio::Play("death");
        change.Restart(touching);
    }
}
