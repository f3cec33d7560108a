/*
 * Turns anchors and interface units into pixels from one shared record of density and edge insets.
 * Place builds on Point, and Point on SafeArea and Scale. Nothing derived is stored, so a changed
 * screen size, inset or density counts from the next call on.
 */
#include "engine/ui/UiLayout.h"

#include "engine/input/Input.h"

#include <algorithm>

namespace
{
struct Layout
{
    float Density = 1.0f;
    float Top = 0.0f, Right = 0.0f, Bottom = 0.0f, Left = 0.0f;
};

Layout& layout()
{
    static Layout l;
    return l;
}

// The layout every scene was drawn for: it fills any larger screen.
constexpr float REFERENCE_LONG = 960.0f;
constexpr float REFERENCE_SHORT = 540.0f;
} // namespace

void UiLayout::SetDensity(float pixelsPerDp)
{
    if (pixelsPerDp > 0.0f)
        layout().Density = pixelsPerDp;
}

float UiLayout::Density()
{
    return layout().Density;
}

void UiLayout::SetSafeArea(float top, float right, float bottom, float left)
{
    Layout& l = layout();
    l.Top = std::max(top, 0.0f);
    l.Right = std::max(right, 0.0f);
    l.Bottom = std::max(bottom, 0.0f);
    l.Left = std::max(left, 0.0f);
}

ScreenRect UiLayout::SafeArea()
{
    const Layout& l = layout();
    const Vec2 screen = Input::ScreenSize();
    // Insets wider than the screen still leave 1 pixel a side, so no size turns zero or negative.
    return {{l.Left, l.Top},
            {std::max(screen.x - l.Left - l.Right, 1.0f), std::max(screen.y - l.Top - l.Bottom, 1.0f)}};
}

float UiLayout::Scale()
{
    const Vec2 size = SafeArea().Size;
    const float longer = std::max(size.x, size.y), shorter = std::min(size.x, size.y);
    // Comparing longer and shorter sides makes portrait and landscape scale alike. A 1920 x 1200
    // safe area gives min(2, 2.22) = 2, which wins over density 1.5 but yields to density 3.
    return std::max(layout().Density, std::min(longer / REFERENCE_LONG, shorter / REFERENCE_SHORT));
}

Vec2 UiLayout::Canvas()
{
    return SafeArea().Size * (1.0f / Scale());
}

Vec2 UiLayout::Point(Vec2 anchor, Vec2 offset)
{
    const ScreenRect safe = SafeArea();
    return {safe.Min.x + anchor.x * safe.Size.x + offset.x * Scale(),
            safe.Min.y + anchor.y * safe.Size.y + offset.y * Scale()};
}

ScreenRect UiLayout::Place(Vec2 anchor, Vec2 offset, Vec2 size)
{
    const Vec2 at = Point(anchor, offset);
    // Size is already in pixels, unlike offset, so it is not scaled here.
    return {{at.x - anchor.x * size.x, at.y - anchor.y * size.y}, size};
}

void UiLayout::Reset()
{
    layout() = Layout();
}
