#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/WarningLatch.h"
#include "engine/ui/UIJoystick.h"

// The player's push: at every physics step adds v3Force to the body's velocity while keyPositive
// is held and subtracts it while keyNegative is held; while neither is held, the on-screen
// Joystick (when set) pushes as the keys do, scaled by how far it is pushed along v3Force
// (MotionSteps::PushWithKeys). No braking and no limit: the body's damping and friction set the
// top speed. Without a body it logs one warning. Main thread only.
class AddPlayerControlledVelocity : public ComponentOf<AddPlayerControlledVelocity>
{
public:
    // Velocity added or taken away per physics step.
    Vec3 v3Force;
    // Key codes (0: none).
    int keyPositive = 0;
    int keyNegative = 0;
    // An on-screen joystick of the level's interface that pushes while no key is held.
    ComponentHandle<UIJoystick> Joystick;

    void FixedUpdate() override;
    static void DeclareFields(FieldList<AddPlayerControlledVelocity>& fields);

private:
    WarningLatch missingBody;
};
