#pragma once

#include "engine/math/Vec3.h"
#include "engine/scene/FieldList.h"
#include "engine/scene/WarningLatch.h"

// Adds a fixed vector to its object's body velocity at every physics step (not scaled by the
// step length). Without a body it logs one warning and does nothing. Main thread only.
class AddConstantVelocity : public ComponentOf<AddConstantVelocity>
{
public:
    // Velocity added per physics step.
    Vec3 v3Force;

    void FixedUpdate() override;
    static void DeclareFields(FieldList<AddConstantVelocity>& fields)
    {
        fields.Add("v3Force", &AddConstantVelocity::v3Force);
    }

private:
    WarningLatch missingBody;
};
