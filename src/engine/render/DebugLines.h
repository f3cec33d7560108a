#pragma once

#include "engine/Color.h"
#include "engine/Vec3.h"

#include <vector>

// One debug line segment.
struct DebugLine
{
    Vec3 Start;      // world position of one end
    Vec3 End;        // world position of the other end
    Color LineColor; // drawn as is, unlit
};

// Debug lines of the current frame: anything may add lines while a frame is prepared; the
// renderer draws them (hidden behind scene geometry) and forgets them when the frame is drawn.
// Main thread only.
class DebugLines
{
public:
    // Adds a line for the current frame; ignored while lines are turned off.
    static void Draw(Vec3 start, Vec3 end, Color color);
    // Whether lines are collected and drawn (on by default).
    static bool Enabled();
    // Turns lines on or off; turning them off drops the lines of the current frame.
    static void SetEnabled(bool value);
    // The lines collected for the current frame.
    static const std::vector<DebugLine>& Current();
    // Forgets the lines of the current frame (the renderer calls this once a frame is drawn).
    static void Clear();
};
