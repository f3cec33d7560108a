#pragma once

#include "engine/scene/FieldList.h"
#include "engine/scene/WarningLatch.h"

// A projectile: flies along its own forward axis at Speed (moved, not pushed by physics), is
// removed when LifeTime runs out, and on touching an object tagged "Enemy" damages that
// object's EnemyHealthManager and is removed. Other contacts leave it flying. Main thread only.
class BulletControler : public ComponentOf<BulletControler>
{
public:
    // World units per second along the own forward axis.
    float Speed = 0.0f;
    // Seconds left; counted down per frame.
    float LifeTime = 0.0f;
    // Damage dealt to an enemy hit.
    int DamageToGive = 0;

    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
    static void DeclareFields(FieldList<BulletControler>& fields)
    {
        fields.Add("Speed", &BulletControler::Speed)
            .Add("LifeTime", &BulletControler::LifeTime)
            .Add("DamageToGive", &BulletControler::DamageToGive);
    }

private:
    WarningLatch missingHealth;
};
