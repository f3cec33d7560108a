/*
 * Looks the body up again at each physics step, so the component holds no reference to it between
 * steps.
 */
#include "player/AddConstantVelocity.h"

#include "engine/physics/PhysicsBody.h"
#include "engine/scene/SceneObject.h"

void AddConstantVelocity::FixedUpdate()
{
    PhysicsBody* body = Object()->GetComponent<PhysicsBody>();
    if (!body)
    {
        missingBody.Warn(Object(), "AddConstantVelocity has no PhysicsBody to push");
        return;
    }
    body->SetVelocity(body->Velocity() + v3Force);
}
