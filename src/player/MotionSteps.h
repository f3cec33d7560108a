#pragma once

#include "engine/math/Vec3.h"

class SceneObject;
class WarningLatch;

// Small steps the motion components share. Main thread only.
namespace MotionSteps
{
// Adds force to the velocity of the object's physics body while keyPositive is held, then
// subtracts it while keyNegative is held (both held: unchanged). Without a body, warns once
// through missing and changes nothing.
void PushWithKeys(SceneObject& object, Vec3 force, int keyPositive, int keyNegative, WarningLatch& missing);
// Turns object so that its forward axis points at target (world up as the up hint). A target at
// the object's own position leaves the rotation as it is instead of snapping to identity.
void Face(SceneObject& object, Vec3 target);
} // namespace MotionSteps
