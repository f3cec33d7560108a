#pragma once

#include "engine/physics/PhysicsBody.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

// Speeds its object's physics body up towards a target, by default the object the player's keys
// move (the first one carrying AddPlayerControlledVelocity). The gain is scaled by frame time, so
// it does not depend on the frame rate. A missing body or target logs one warning and the
// component does nothing. Main thread only.
class AccelerateTowards : public ComponentOf<AccelerateTowards>
{
public:
    // The object homed on; when unset at start, the player object is searched for once.
    ObjectHandle transTowards;
    // Acceleration towards the target in world units per second per second.
    float fSpeed = 0.0f;
    // The physics body of the own object, found at start.
    ComponentHandle<PhysicsBody> rigid;

    void Start() override;
    void Update() override;
    static void DeclareFields(FieldList<AccelerateTowards>& fields);

private:
    WarningLatch missingBody;
    WarningLatch missingTarget;
    // Whether the approach was announced (PlayerSounds::Approach).
    bool announced = false;
};
