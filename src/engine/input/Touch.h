#pragma once

#include "engine/math/Vec2.h"

// One finger on the screen as game code reads it for the current frame (Input::GetTouch).
struct Touch
{
    // Where the finger is in its life: Began in the frame it lands (also when it lifts again
    // within that frame), Ended in the frame after it lifts, Moved or Stationary in between.
    enum class Phase
    {
        Began,
        Moved,
        Stationary,
        Ended,
    };
    // The finger's identity while it stays on the screen (ids of lifted fingers may come back).
    long long Id = 0;
    // Pixels from the top left of the screen.
    Vec2 Position;
    // Motion since the previous frame, in pixels (0 in the frame it began).
    Vec2 Delta;
    Phase State = Phase::Began;
};
