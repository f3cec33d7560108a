#pragma once

#include <cmath>

// Four floats r, g, b, a, each nominally in [0, 1].
struct Color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }

    // The opaque colour of hue h, saturation s and value v, each in [0, 1]; the hue wraps
    // around (0 and 1 are red, 1/3 green, 2/3 blue), s and v are clamped. Any thread.
    static Color HSVToRGB(float h, float s, float v)
    {
        s = s < 0 ? 0 : (s > 1 ? 1 : s);
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        float wrapped = std::isfinite(h) ? h - std::floor(h) : 0.0f;
        float sector = wrapped * 6.0f;
        int index = static_cast<int>(sector) % 6;
        float f = sector - static_cast<float>(static_cast<int>(sector));
        float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (index)
        {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
        }
    }
};
