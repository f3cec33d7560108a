/*
 * Steers a body by adding to its velocity each frame. Start finds the body and, if needed, a
 * target; Update measures the full 3D line to the target, reports the distance to PlayerSounds,
 * then adds speed along that line.
 */
#include "player/AccelerateTowards.h"

#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "player/AddPlayerControlledVelocity.h"
#include "player/PlayerSounds.h"

void AccelerateTowards::Start()
{
    rigid = ComponentHandle<PhysicsBody>(Object()->GetComponent<PhysicsBody>());
    // A target that is already set is kept, and the search is skipped.
    if (!transTowards)
        if (Scene* scene = Object()->GetScene())
            if (auto* player = scene->FindObjectOfType<AddPlayerControlledVelocity>())
                transTowards = ObjectHandle(player->Object());
}

void AccelerateTowards::Update()
{
    if (!rigid)
    {
        missingBody.Warn(Object(), "AccelerateTowards has no PhysicsBody to accelerate");
        return;
    }
    SceneObject* target = transTowards.Get();
    if (!target)
    {
        missingTarget.Warn(Object(), "AccelerateTowards has no target and the scene has no object moved by "
                                     "AddPlayerControlledVelocity");
        return;
    }
    Vec3 d = target->WorldPosition() - Object()->WorldPosition();
    float length = d.Length();
    PlayerSounds::Approach(*Object(), length, announced);
    // Practically on top of the target there is no direction, so a zero vector leaves the velocity
    // unchanged instead of dividing by zero.
    Vec3 n = length <= 0.00001f ? Vec3() : d / length;
    float dt = Time::DeltaTime();
    Vec3 v = rigid->Velocity();
    // Existing motion is kept, so the object can overshoot. With fSpeed 10, n (1, 0, 0) and dt
    // 0.02, v.x grows by 0.2.
    rigid->SetVelocity({v.x + (fSpeed * n.x) * dt, v.y + (fSpeed * n.y) * dt, v.z + (fSpeed * n.z) * dt});
}

void AccelerateTowards::DeclareFields(FieldList<AccelerateTowards>& fields)
{
    fields.Add("transTowards", &AccelerateTowards::transTowards)
        .Add("fSpeed", &AccelerateTowards::fSpeed)
        .Add("rigid", &AccelerateTowards::rigid);
}
