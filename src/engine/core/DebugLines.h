#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vec3.h"

#include <vector>

// Debug lines recorded by game code for the renderer to draw. A line lives for the frame it was
// drawn in, or for its duration in game seconds. Main thread only.
class DebugLines
{
public:
    struct Line
    {
        Vec3 Start;
        Vec3 End;
        Color Colour;
        // Game time until which the line stays.
        double Until = 0.0;
    };

    // Whether lines are recorded and drawn (on by default).
    static bool Enabled();
    // Turns lines on or off; turning them off forgets the recorded ones.
    static void SetEnabled(bool value);
    // Records a line from start to end in world coordinates; ignored while lines are off.
    static void DrawLine(Vec3 start, Vec3 end, Color colour = Color::White(), float duration = 0.0f);
    // The lines to draw this frame.
    static const std::vector<Line>& Lines();
    // Frame loop only: forgets the lines whose time is over, at the start of a frame.
    static void BeginFrame(double now);
    // Forgets every line.
    static void Clear();
};
