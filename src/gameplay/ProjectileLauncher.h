#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

// How the player fires: while keyFire is held, copies the goProjectile template at most once per
// fCooldown seconds, fMuzzleDistance in front of its object, turned to fly at the nearest live
// enemy (an EnemyHealthManager) within fAimRange on the ground plane, else in the direction the
// object last moved, else along its own forward axis. The projectile's own component (a
// BulletControler) then flies it. An unset template logs one warning. Main thread only.
class ProjectileLauncher : public ComponentOf<ProjectileLauncher>
{
public:
    // Template of the projectile.
    ObjectHandle goProjectile;
    // Key code of the fire key (0: none).
    int keyFire = 0;
    // Seconds between two shots while the key is held.
    float fCooldown = 0.25f;
    // Distance from the object's origin at which projectiles appear.
    float fMuzzleDistance = 0.8f;
    // Enemies closer than this are aimed at.
    float fAimRange = 20.0f;
    // Projectiles fired so far (the HUD and tests read it).
    int Shots = 0;

    void Update() override;
    static void DeclareFields(FieldList<ProjectileLauncher>& fields);

private:
    Vec3 aim() const;

    float cooldownLeft = 0.0f;
    Vec3 lastMove{0, 0, 1};
    bool moved = false;
    WarningLatch missingTemplate;
};
