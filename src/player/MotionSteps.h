#pragma once

#include "engine/math/Vec3.h"

class SceneObject;
class UIJoystick;
class WarningLatch;

// Small steps the motion components share. Main thread only.
namespace MotionSteps
{
// Adds force to the velocity of the object's physics body while keyPositive is held, then
// subtracts it while keyNegative is held (both held: unchanged). While neither key is held, an
// on-screen stick (when given) pushes as the keys do, scaled by how far it is pushed: force times
// the share of the stick's deflection along force, the stick's up being the main camera's view
// along the ground and its right the camera's right (world +z and +x without a camera), so a push
// at right angles to force adds nothing. Without a body, warns once through missing and changes
// nothing.
void PushWithKeys(SceneObject& object, Vec3 force, int keyPositive, int keyNegative, WarningLatch& missing,
                  const UIJoystick* stick = nullptr);
// The stick's deflection as a direction on the ground (length up to 1), as PushWithKeys reads it.
Vec3 StickOnGround(const UIJoystick& stick);
// Turns object so that its forward axis points at target (world up as the up hint). A target at
// the object's own position leaves the rotation as it is instead of snapping to identity.
void Face(SceneObject& object, Vec3 target);
} // namespace MotionSteps
