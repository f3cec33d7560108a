#pragma once

#include "engine/scene/FieldList.h"

// An enemy's health: removed (at the end of the frame) in the first frame that finds it at 0 or
// below. Main thread only.
class EnemyHealthManager : public ComponentOf<EnemyHealthManager>
{
public:
    // Health at start.
    int Health = 0;
    // Health now; not clamped.
    int CurrentHealth = 0;

    // Applies damage unchanged (negative heals), saturating at the ends of the int range.
    void HurtEnemy(int Damage);

    void Start() override { CurrentHealth = Health; }
    void Update() override;
    // Counts the enemy as destroyed for the scene's LevelEnding.
    void OnDestroy() override;
    static void DeclareFields(FieldList<EnemyHealthManager>& fields)
    {
        fields.Add("Health", &EnemyHealthManager::Health)
            .Add("CurrentHealth", &EnemyHealthManager::CurrentHealth);
    }
};
