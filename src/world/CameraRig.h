#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

// A free-flying viewpoint for watching the city grow: "Move Y" flies along the horizontal
// heading, "Move X" strafes, "Look X" turns the heading, "Look Y" tilts the view (held within
// +-MaxPitch), "Jump" climbs and "Jetpack" sinks. The object turns about the vertical axis only;
// the tilt goes to its first child (the camera). Input axes read -1 .. 1 and are scaled by the
// rates below; an input script drives it exactly. Main thread.
class CameraRig : public ComponentOf<CameraRig>
{
public:
    // Horizontal and vertical speed in world units per second at full deflection.
    float Speed = 20.0f;
    // Degrees per second of heading at full "Look X".
    float TurnRate = 90.0f;
    // Degrees per second of tilt at full "Look Y".
    float PitchRate = 60.0f;
    // Largest tilt up or down, in degrees.
    float MaxPitch = 80.0f;
    // Current tilt of the camera child, in degrees (positive looks down).
    float Pitch = 20.0f;

    void Start() override;
    void Update() override;
    static void DeclareFields(FieldList<CameraRig>& fields);

private:
    float heading = 0.0f;
};
