/*
 * When an object tagged strTag touches this one, plays two sounds and requests the scene
 * strSceneName, passing along who touched it.
 */
#include "gameplay/LoadLevelOnCollision.h"

#include "engine/audio/Sound.h"
#include "engine/physics/Collision.h"
#include "engine/scene/SceneObject.h"

void LoadLevelOnCollision::OnCollisionEnter(const Collision& collision)
{
    SceneObject* touching = collision.OtherColliderObject();
    if (touching && touching->Tag == strTag)
    {
        Sound::Fire(*Object(), "gate");
        Audio::Play("level-complete");
        change.Load(strSceneName, touching);
    }
}
