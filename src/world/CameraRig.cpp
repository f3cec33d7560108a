/*
 * Steers an object from the input axes, frame by frame. Start takes the heading from the object's
 * world rotation; Update then advances heading and tilt, and moves along the heading it has just
 * set.
 */
#include "world/CameraRig.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Quat.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

void CameraRig::DeclareFields(FieldList<CameraRig>& fields)
{
    fields.Add("Speed", &CameraRig::Speed)
        .Add("TurnRate", &CameraRig::TurnRate)
        .Add("PitchRate", &CameraRig::PitchRate)
        .Add("MaxPitch", &CameraRig::MaxPitch)
        .Add("Pitch", &CameraRig::Pitch);
}

void CameraRig::Start()
{
    heading = Object()->WorldRotation().EulerAngles().y;
}

void CameraRig::Update()
{
    float dt = Time::DeltaTime();
    heading += Input::GetAxis("Look X") * TurnRate * dt;
    // Keeps the angle small over a long run, so float precision holds: 370 becomes 10, and -370
    // becomes -10.
    heading = std::fmod(heading, 360.0f);
    Pitch = std::clamp(Pitch - Input::GetAxis("Look Y") * PitchRate * dt, -MaxPitch, MaxPitch);
    Quat turn = Quat::Euler(0.0f, heading, 0.0f);
    Object()->SetWorldRotation(turn);
    if (!Object()->GetChildren().empty())
        Object()->GetChildren().front()->SetLocalRotation(Quat::Euler(Pitch, 0.0f, 0.0f));
    Vec3 forward = turn * Vec3(0, 0, 1);
    Vec3 right = turn * Vec3(1, 0, 0);
    float climb = Input::GetAxis("Jump") - Input::GetAxis("Jetpack");
    Vec3 move = forward * Input::GetAxis("Move Y") + right * Input::GetAxis("Move X");
    float length = std::sqrt(move.x * move.x + move.z * move.z);
    // Forward and sideways at full deflection give length 1.41, scaled back to 1; half deflection
    // keeps half speed. Climb is added afterwards, outside this limit.
    if (length > 1.0f)
        move = move * (1.0f / length);
    Vec3 step = (move + Vec3(0, climb, 0)) * (Speed * dt);
    Object()->SetWorldPosition(Object()->WorldPosition() + step);
}
