/*
 * Holds only the settings of the push: each physics step passes them to MotionSteps::PushWithKeys,
 * with the warning latch and a joystick pointer that is null when none is set.
 */
#include "player/AddPlayerControlledVelocity.h"

#include "player/MotionSteps.h"

void AddPlayerControlledVelocity::FixedUpdate()
{
    MotionSteps::PushWithKeys(*Object(), v3Force, keyPositive, keyNegative, missingBody, Joystick.Get());
}

void AddPlayerControlledVelocity::DeclareFields(FieldList<AddPlayerControlledVelocity>& fields)
{
    fields.Add("v3Force", &AddPlayerControlledVelocity::v3Force)
        .Add("keyPositive", &AddPlayerControlledVelocity::keyPositive)
        .Add("keyNegative", &AddPlayerControlledVelocity::keyNegative)
        .Add("Joystick", &AddPlayerControlledVelocity::Joystick);
}
