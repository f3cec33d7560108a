/*
 * Moves the projectile and ages it each frame, and ends it on the first enemy contact. Both paths
 * end in Destroy, whose pending state guards against a second hit.
 */
#include "gameplay/BulletControler.h"

#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/EnemyHealthManager.h"

void BulletControler::Update()
{
    SceneObject& self = *Object();
    float dt = Time::DeltaTime();
    self.SetWorldPosition(self.WorldPosition() + self.WorldRotation() * Vec3{0, 0, Speed * dt});
    LifeTime -= dt;
    // With the default LifeTime of 0, the projectile goes on its first update.
    if (LifeTime <= 0.0f)
        self.Destroy();
}

void BulletControler::OnCollisionEnter(const Collision& collision)
{
    // A projectile already spent on one enemy does not hurt a second one touched in the same step.
    if (Object()->IsDestroyPending())
        return;
    SceneObject* other = collision.OtherObject();
    if (!other || other->Tag != "Enemy")
        return;
    if (auto* health = other->GetComponent<EnemyHealthManager>())
        health->HurtEnemy(DamageToGive);
    else
        missingHealth.Warn(Object(), "hit '" + other->GetPath() +
                                         "', which is tagged \"Enemy\" but has no EnemyHealthManager");
    // Reached in both cases, so an enemy without a health manager also uses up the projectile.
    Object()->Destroy();
}
