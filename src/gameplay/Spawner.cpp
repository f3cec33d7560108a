/*
 * Spawns enemies from a coroutine that alternates between one spawn and a wait. Update redraws the
 * length of that wait every frame, and the two share it through SpawnWait.
 */
#include "gameplay/Spawner.h"

#include "engine/core/Random.h"

void Spawner::Update()
{
    // Overwrites any value loaded from scene data. The wave uses whichever draw is current when
    // its wait begins; later draws do not change a wait already started.
    SpawnWait = Random::Range(SpawnLeastWait, SpawnMostWait);
}

Routine Spawner::wave()
{
    co_await WaitForSeconds{static_cast<float>(StartWait)};
    // Tested only between waits, so setting Stop during a wait prevents the next spawn. Clearing
    // it after the loop has ended does not resume this routine.
    while (!Stop)
    {
        // Two templates, whatever the array holds; the draws keep their order (index, x, z).
        RandEnemy = Random::Range(0, 2);
        float dx = Random::Range(-SpawnValues.x, SpawnValues.x);
        float dz = Random::Range(-SpawnValues.z, SpawnValues.z);
        // The index can be 0 or 1, so with a single entry a draw of 1 yields null instead of
        // reading past the end.
        SceneObject* original = static_cast<size_t>(RandEnemy) < Enemies.size()
                                    ? Enemies[static_cast<size_t>(RandEnemy)].Get()
                                    : nullptr;
        if (original)
        {
            Vec3 p = Object()->WorldPosition();
            // The offsets follow the world axes even if the spawner is turned; only the copy takes
            // its rotation. The copy starts 1 unit above the spawner.
            SceneObject::Instantiate(*original, {p.x + dx, p.y + 1.0f, p.z + dz}, Object()->WorldRotation());
        }
        else
            missingTemplate.Warn(Object(), "Spawner: Enemies[" + std::to_string(RandEnemy) +
                                               "] is missing or unset (the wave needs two templates); "
                                               "spawns of it are skipped");
        // Also reached after a skipped spawn, so a missing template costs a turn and the loop
        // still yields.
        co_await WaitForSeconds{SpawnWait};
    }
}

void Spawner::DeclareFields(FieldList<Spawner>& fields)
{
    fields.Add("Enemies", &Spawner::Enemies)
        .Add("SpawnValues", &Spawner::SpawnValues)
        .Add("SpawnWait", &Spawner::SpawnWait)
        .Add("SpawnMostWait", &Spawner::SpawnMostWait)
        .Add("SpawnLeastWait", &Spawner::SpawnLeastWait)
        .Add("StartWait", &Spawner::StartWait)
        .Add("RandEnemy", &Spawner::RandEnemy)
        .Add("Stop", &Spawner::Stop);
}
