#pragma once

#include "engine/math/Vec2.h"

// A rectangle on the screen in pixels from the top left: its top-left corner and its size.
struct ScreenRect
{
    Vec2 Min;
    Vec2 Size;

    // The bottom-right corner.
    constexpr Vec2 Max() const { return Min + Size; }
    // Whether a pixel lies inside (edges included).
    constexpr bool Contains(Vec2 p) const
    {
        return p.x >= Min.x && p.y >= Min.y && p.x <= Min.x + Size.x && p.y <= Min.y + Size.y;
    }
    // Whether two rectangles share more than an edge.
    constexpr bool Overlaps(const ScreenRect& o) const
    {
        return Min.x < o.Min.x + o.Size.x && o.Min.x < Min.x + Size.x && Min.y < o.Min.y + o.Size.y &&
               o.Min.y < Min.y + Size.y;
    }
    // Whether o lies wholly inside this rectangle (within a tolerance of a pixel's fraction).
    constexpr bool Encloses(const ScreenRect& o) const
    {
        constexpr float SLACK = 0.01f;
        return o.Min.x >= Min.x - SLACK && o.Min.y >= Min.y - SLACK &&
               o.Min.x + o.Size.x <= Min.x + Size.x + SLACK && o.Min.y + o.Size.y <= Min.y + Size.y + SLACK;
    }
    constexpr bool operator==(const ScreenRect&) const = default;
};
