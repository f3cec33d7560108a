#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"
#include "engine/ui/UIJoystick.h"

// The second player's push: the same two-key step as AddPlayerControlledVelocity, as its own
// type so that homing enemies (which look for AddPlayerControlledVelocity) keep chasing the first
// player; the on-screen Joystick (when set) pushes as in AddPlayerControlledVelocity. Main
// thread only.
class MoveOneButton : public ComponentOf<MoveOneButton>
{
public:
    Vec3 v3Force;
    int keyPositive = 0;
    int keyNegative = 0;
    // Not read.
    ObjectHandle AThing;
    // An on-screen joystick that pushes while no key is held.
    ComponentHandle<UIJoystick> Joystick;

    void FixedUpdate() override;
    static void DeclareFields(FieldList<MoveOneButton>& fields);

private:
    WarningLatch missingBody;
};
