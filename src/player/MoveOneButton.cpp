/*
 * Applies the shared two-key push to its object's body on each fixed step.
 */
#include "player/MoveOneButton.h"

#include "player/MotionSteps.h"

void MoveOneButton::FixedUpdate()
{
    // v3Force is added whole per step, without time scaling, so the fixed rate affects
    // acceleration.
    MotionSteps::PushWithKeys(*Object(), v3Force, keyPositive, keyNegative, missingBody, Joystick.Get());
}

void MoveOneButton::DeclareFields(FieldList<MoveOneButton>& fields)
{
    fields.Add("v3Force", &MoveOneButton::v3Force)
        .Add("keyPositive", &MoveOneButton::keyPositive)
        .Add("keyNegative", &MoveOneButton::keyNegative)
        .Add("AThing", &MoveOneButton::AThing)
        .Add("Joystick", &MoveOneButton::Joystick);
}
