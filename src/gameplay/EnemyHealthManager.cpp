/*
 * Damage only lowers the number; Update asks for the removal, and OnDestroy reports the enemy's
 * end to LevelEnding, whether or not damage caused it.
 */
#include "gameplay/EnemyHealthManager.h"

#include "engine/audio/Sound.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/Health.h"
#include "gameplay/LevelEnding.h"

void EnemyHealthManager::HurtEnemy(int Damage)
{
    CurrentHealth = Health::Subtract(CurrentHealth, Damage);
    Sound::Fire(*Object(), "hit");
}

void EnemyHealthManager::Update()
{
    if (CurrentHealth <= 0)
        Object()->Destroy();
}

void EnemyHealthManager::OnDestroy()
{
    LevelEnding::CountEnemyRemoved(*Object());
}
