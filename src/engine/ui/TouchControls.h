#pragma once

class Scene;

// The frame loop's step for the on-screen controls, after the frame's input is applied and
// before clicks are dispatched: touch buttons take the fingers that land on them first, then the
// sticks, then the look areas; a finger one of them took is claimed (Input::ClaimTouch), so only
// fingers that landed on none of them click buttons or the world. Main thread only.
class TouchControls
{
public:
    static void Track(const Scene& scene);
};
