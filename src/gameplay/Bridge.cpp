/*
 * Looks up an Animator once at start, then has each entry by a player set its animation trigger
 * and fire two sounds.
 */
#include "gameplay/Bridge.h"

#include "engine/audio/Sound.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"

void Bridge::Start()
{
    animator = ComponentHandle<Animator>(Object()->GetComponentInChildren<Animator>());
    if (!animator)
        missingAnimator.Warn(Object(), "Bridge finds no Animator on its object or below, so it cannot lower");
}

void Bridge::OnTriggerEnter(Collider& other)
{
    SceneObject* touching = other.Object();
    if (!touching || touching->Tag != "Player")
        return;
    // Resolved anew at each entry, as the Animator may have gone since the start; the sounds need
    // one too.
    if (Animator* found = animator.Get())
    {
        found->SetTrigger("Lower Bridge");
        Sound::Fire(*Object(), "switch");
        Sound::Fire(*Object(), "bridge");
    }
    else
        missingAnimator.Warn(Object(), "Bridge finds no Animator on its object or below, so it cannot lower");
}
