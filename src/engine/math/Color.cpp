/*
 * Converts hue, saturation and value to an opaque RGB colour, clamping all three inputs first.
 */
#include "engine/math/Color.h"

#include <algorithm>
#include <cmath>

Color Color::FromHsv(float h, float s, float v)
{
    h = std::clamp(h, 0.0f, 1.0f);
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    // Six sectors of the colour wheel; h = 1 wraps round to red.
    float scaled = h * 6.0f;
    // Example: h = 0.5 scales to 3, so sector 3 with f = 0. At s = v = 1 that gives p = 0 and q =
    // 1, which is cyan (0, 1, 1).
    int sector = static_cast<int>(std::floor(scaled)) % 6;
    float f = scaled - std::floor(scaled);
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    switch (sector)
    {
    case 0:
        return {v, t, p, 1.0f};
    case 1:
        return {q, v, p, 1.0f};
    case 2:
        return {p, v, t, 1.0f};
    case 3:
        return {p, q, v, 1.0f};
    case 4:
        return {t, p, v, 1.0f};
    default:
        return {v, p, q, 1.0f};
    }
}
