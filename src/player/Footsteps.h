#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldList.h"

// The sounds of a player body pushed by keys in the levels: steps while it moves along the floor
// (running steps when fast), a landing after a fall, and a hop when a key that pushes it upwards
// goes down on the ground. It reads the body's velocity and changes nothing. The game adds one to
// every such player when a scene starts. Main thread only.
class Footsteps : public ComponentOf<Footsteps>
{
public:
    // World units between two steps.
    float Stride = 1.2f;
    // Above this horizontal speed (world units per second) the steps are running steps.
    float RunSpeed = 5.0f;

    // Follows the body's velocity and fires the events.
    void Update() override;

    static void DeclareFields(FieldList<Footsteps>& fields)
    {
        fields.Add("Stride", &Footsteps::Stride).Add("RunSpeed", &Footsteps::RunSpeed);
    }

private:
    float sinceStep = 0.0f;
    float lastVertical = 0.0f;
};
