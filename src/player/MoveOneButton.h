#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"
#include "engine/ui/UIJoystick.h"

// The second player's push: the same two-key step as AddPlayerControlledVelocity, as its own
// type so that homing enemies (which look for AddPlayerControlledVelocity) keep chasing the first
// player. An assigned joystick adds and removes v3Force once each step, which leaves the velocity
// as it was. Main thread only.
class MoveOneButton : public ComponentOf<MoveOneButton>
{
public:
    Vec3 v3Force;
    int keyPositive = 0;
    int keyNegative = 0;
    // Not read.
    ObjectHandle AThing;
    // Tested for presence only.
    ComponentHandle<UIJoystick> Joystick;

    void FixedUpdate() override;
    static void DeclareFields(FieldList<MoveOneButton>& fields);

private:
    WarningLatch missingBody;
};
