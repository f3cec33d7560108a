#pragma once

#include "engine/scene/FieldList.h"
#include "engine/scene/WarningLatch.h"

// A hazard: each time a collider of an object tagged "Player" enters this object's trigger, the
// player's health manager (on that object or its nearest ancestor) takes DamageToGive. A player
// without one is ignored with one warning. Main thread only.
class HurtPlayer : public ComponentOf<HurtPlayer>
{
public:
    // Damage per entry.
    int DamageToGive = 0;

    void OnTriggerEnter(Collider& other) override;
    static void DeclareFields(FieldList<HurtPlayer>& fields)
    {
        fields.Add("DamageToGive", &HurtPlayer::DamageToGive);
    }

private:
    WarningLatch missingManager;
};
