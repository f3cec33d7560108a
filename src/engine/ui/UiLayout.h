#pragma once

#include "engine/ui/ScreenRect.h"

// How the interface maps onto the screen. Interface elements are placed in interface units from
// an anchor: a point of the safe area (the screen less a phone's notch and rounded corners) given
// as fractions, (0, 0) its top left and (1, 1) its bottom right; the element's own point at the
// same fractions of its size sits there, so an element anchored at (1, 1) keeps its bottom-right
// corner towards the bottom-right corner. A unit is Scale() pixels: at least the screen's density
// (pixels per 1/160 inch, so 56 units are about 9 mm, the size of a thumb) and large enough that
// a 960 x 540 layout fills a bigger screen (longer side / 960, shorter side / 540, the smaller of
// the two). On a 960 x 540 screen of density 1 a unit is a pixel. The screen's size is the one
// Input reports. Main thread only.
class UiLayout
{
public:
    // The smallest side of anything a finger presses, in units (about 9 mm).
    static constexpr float MIN_TOUCH = 56.0f;

    // Pixels per 1/160 inch; 1 until set. Values that are not above 0 are ignored.
    static void SetDensity(float pixelsPerDp);
    static float Density();
    // Pixels of the screen's edges that the interface keeps clear of (notch, rounded corners).
    static void SetSafeArea(float top, float right, float bottom, float left);
    // The screen less the safe-area insets, in pixels.
    static ScreenRect SafeArea();
    // Pixels per interface unit.
    static float Scale();
    // The safe area's size in units.
    static Vec2 Canvas();
    // Where an element of size pixels placed offset units from anchor goes, in pixels.
    static ScreenRect Place(Vec2 anchor, Vec2 offset, Vec2 size);
    // The pixel offset units from the anchor point itself (a stick's centre).
    static Vec2 Point(Vec2 anchor, Vec2 offset);
    // Back to a density of 1 and no insets.
    static void Reset();
};
