/*
 * Answers a tagged contact with up to two copies of one template. The checks run from the contact
 * to the template, and positions are settled before anything is created.
 */
#include "gameplay/SpawnOnCollision.h"

#include "engine/physics/Collision.h"

void SpawnOnCollision::OnCollisionEnter(const Collision& collision)
{
    SceneObject* touching = collision.OtherColliderObject();
    // With both flags off it leaves here, so an unset template draws no warning when no copy is
    // wanted.
    if (!touching || touching->Tag != strTag || (!bSpawnSelf && !bSpawnOther))
        return;
    SceneObject* original = goSpawn.Get();
    if (!original)
    {
        missingTemplate.Warn(Object(), "SpawnOnCollision has no goSpawn template to copy");
        return;
    }
    // Read before the first copy: copying may move things the other party refers to.
    SceneObject* other = collision.OtherObject();
    // The default position is only a filler: without another party the second copy is skipped
    // below.
    Vec3 otherPosition = other ? other->WorldPosition() : Vec3();
    if (bSpawnSelf)
        SceneObject::Instantiate(*original, Object()->WorldPosition(), Quat());
    if (bSpawnOther && other)
        SceneObject::Instantiate(*original, otherPosition, Quat());
}

void SpawnOnCollision::DeclareFields(FieldList<SpawnOnCollision>& fields)
{
    fields.Add("strTag", &SpawnOnCollision::strTag)
        .Add("bSpawnSelf", &SpawnOnCollision::bSpawnSelf)
        .Add("bSpawnOther", &SpawnOnCollision::bSpawnOther)
        .Add("goSpawn", &SpawnOnCollision::goSpawn);
}
