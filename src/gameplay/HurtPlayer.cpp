#include "gameplay/HurtPlayer.h"

#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/PlayerHealthManager.h"

void HurtPlayer::OnTriggerEnter(Collider& other)
{
    SceneObject* touching = other.Object();
    if (!touching || touching->Tag != "Player")
        return;
    // The player's collider may sit on a child of the object that carries the health.
    if (auto* health = touching->GetComponentInParent<PlayerHealthManager>())
        health->HurtPlayer(DamageToGive);
    else
        missingManager.Warn(Object(), "the object '" + touching->GetPath() +
                                          "' is tagged \"Player\" but has no PlayerHealthManager");
}
