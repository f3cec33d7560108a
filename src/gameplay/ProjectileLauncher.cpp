/*
 * Fires copies of a template while a key is held. Each Update first records the direction of
 * movement and runs down the cooldown, then checks key, cooldown and template before aim() picks a
 * direction. That direction sets both the place and the rotation of the copy.
 */
#include "gameplay/ProjectileLauncher.h"

#include "engine/audio/Sound.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/Scene.h"
#include "gameplay/EnemyHealthManager.h"

namespace
{
// Drops the height, so shots fly level even when the enemy stands higher or lower.
Vec3 flat(Vec3 v)
{
    return {v.x, 0.0f, v.z};
}
} // namespace

Vec3 ProjectileLauncher::aim() const
{
    Vec3 origin = Object()->WorldPosition();
    Vec3 best;
    float bestDistance = fAimRange;
    if (Scene* scene = Object()->GetScene())
        for (EnemyHealthManager* enemy : scene->FindObjectsOfType<EnemyHealthManager>())
        {
            // An enemy that is dead or about to be destroyed would otherwise draw shots away from
            // live ones.
            if (!enemy->IsLive() || enemy->Object()->IsDestroyPending())
                continue;
            Vec3 to = flat(enemy->Object()->WorldPosition() - origin);
            float distance = to.Length();
            // The lower bound avoids dividing by nearly zero for an enemy straight above or below.
            // Since bestDistance starts at fAimRange, an enemy at exactly that range is not
            // chosen.
            if (distance > 0.001f && distance < bestDistance)
            {
                bestDistance = distance;
                best = to / distance;
            }
        }
    // An accepted enemy leaves a unit vector here, so a length above zero means one was found.
    if (best.Length() > 0.0f)
        return best;
    if (moved)
        return lastMove;
    Vec3 forward = flat(Object()->WorldRotation() * Vec3{0, 0, 1});
    // An object facing straight up or down has no level forward, so world +z stands in.
    return forward.Length() > 0.001f ? forward.Normalized() : Vec3{0, 0, 1};
}

void ProjectileLauncher::Update()
{
    if (auto* body = Object()->GetComponent<PhysicsBody>())
    {
        Vec3 velocity = flat(body->Velocity());
        // Slow drift keeps the previous direction, so a player who stops still fires the way they
        // last ran.
        if (velocity.Length() > 0.5f)
        {
            lastMove = velocity.Normalized();
            moved = true;
        }
    }
    cooldownLeft -= Time::DeltaTime();
    if (!Input::GetKey(keyFire) || cooldownLeft > 0.0f)
        return;
    SceneObject* original = goProjectile.Get();
    if (!original)
    {
        missingTemplate.Warn(Object(), "ProjectileLauncher has no goProjectile template to fire");
        return;
    }
    // Set only once a template is found. Time past zero is not carried over: 0.25 s with 0.1 s
    // frames gives a shot every 0.3 s.
    cooldownLeft = fCooldown;
    Vec3 direction = aim();
    SceneObject::Instantiate(*original, Object()->WorldPosition() + direction * fMuzzleDistance,
                             Quat::LookRotation(direction, {0, 1, 0}));
    Shots++;
    Sound::Fire(*Object(), "shot");
}

void ProjectileLauncher::DeclareFields(FieldList<ProjectileLauncher>& fields)
{
    fields.Add("goProjectile", &ProjectileLauncher::goProjectile)
        .Add("keyFire", &ProjectileLauncher::keyFire)
        .Add("fCooldown", &ProjectileLauncher::fCooldown)
        .Add("fMuzzleDistance", &ProjectileLauncher::fMuzzleDistance)
        .Add("fAimRange", &ProjectileLauncher::fAimRange)
        .Add("Shots", &ProjectileLauncher::Shots);
}
