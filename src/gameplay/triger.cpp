/*
 * Ends the level as won on a matching contact: plays both sounds, then requests the scene, naming
 * itself for warnings and the toucher as cause.
 */
#include "gameplay/triger.h"

#include "engine/audio/Sound.h"
#include "engine/physics/Collision.h"
#include "engine/scene/SceneObject.h"

void triger::OnCollisionEnter(const Collision& collision)
{
    SceneObject* touching = collision.OtherColliderObject();
    if (touching && touching->Tag == strTag)
    {
        Sound::Fire(*Object(), "gate");
        Audio::Play("level-complete");
        change.LoadTruncated(Sceneo, Object(), touching);
    }
}
