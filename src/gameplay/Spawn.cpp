/*
 * Counts down to the next copy, restarts the timer, then places the copy at a jittered position.
 */
#include "gameplay/Spawn.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"

void Spawn::Update()
{
    fTimer -= Time::DeltaTime();
    if (fTimer > 0.0f)
        return;
    // The overshoot is dropped: a long frame makes one copy, not several.
    fTimer = fTimeIntervals;
    // Three draws in a fixed order, with r2 used for z and r3 for y. Subtracting 0.5 centres the
    // offset: a width of 4 and a draw of 0.75 give +1.
    float r1 = Random::Value();
    float r2 = Random::Value();
    float r3 = Random::Value();
    Vec3 position =
        Object()->WorldPosition() + Vec3{v3SpawnPosJitter.x * (r1 - 0.5f), v3SpawnPosJitter.y * (r3 - 0.5f),
                                         v3SpawnPosJitter.z * (r2 - 0.5f)};
    SceneObject* original = goCreate.Get();
    // Checked after the timer restart, so a missing template is looked for once per interval.
    if (!original)
    {
        missingTemplate.Warn(Object(), "Spawn has no goCreate template to copy");
        return;
    }
    SceneObject::Instantiate(*original, position, Quat());
}

void Spawn::DeclareFields(FieldList<Spawn>& fields)
{
    fields.Add("goCreate", &Spawn::goCreate)
        .Add("fTimeIntervals", &Spawn::fTimeIntervals)
        .Add("v3SpawnPosJitter", &Spawn::v3SpawnPosJitter)
        .Add("fTimer", &Spawn::fTimer);
}
