#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/WarningLatch.h"

// A follow camera: at every physics step moves its object the fraction smoothSpeed (clamped to
// [0, 1]) of the way to target + offset, then faces the target. It approaches geometrically and
// never overshoots. An unset target logs one warning. Main thread only.
class CameraFollowPLayer_2 : public ComponentOf<CameraFollowPLayer_2>
{
public:
    // The object followed and looked at.
    ObjectHandle target;
    // Fraction of the remaining distance covered per physics step.
    float smoothSpeed = 0.125f;
    // World-space offset from the target to the desired camera position.
    Vec3 offset;

    void FixedUpdate() override;
    static void DeclareFields(FieldList<CameraFollowPLayer_2>& fields);

private:
    WarningLatch missingTarget;
};
