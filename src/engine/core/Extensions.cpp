#include "engine/core/Extensions.h"

#include "engine/core/DebugLines.h"

void Extensions::Draw(const Box& bounds, Color color)
{
    // Corner signs per edge: x edges, then y edges, then z edges, each from the first corner
    // listed to the second.
    static constexpr int EDGES[12][2][3] = {
        {{1, 1, 1}, {-1, 1, 1}},     {{1, -1, 1}, {-1, -1, 1}}, {{1, -1, -1}, {-1, -1, -1}},
        {{1, 1, -1}, {-1, 1, -1}},   {{1, 1, 1}, {1, -1, 1}},   {{-1, 1, 1}, {-1, -1, 1}},
        {{-1, 1, -1}, {-1, -1, -1}}, {{1, 1, -1}, {1, -1, -1}}, {{1, 1, 1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}},   {{-1, 1, 1}, {-1, 1, -1}}, {{-1, -1, 1}, {-1, -1, -1}},
    };
    Vec3 c = bounds.Center;
    Vec3 e = bounds.Extents();
    auto corner = [&](const int(&s)[3])
    {
        return c + Vec3{static_cast<float>(s[0]) * e.x, static_cast<float>(s[1]) * e.y,
                        static_cast<float>(s[2]) * e.z};
    };
    for (const auto& edge : EDGES)
        DebugLines::DrawLine(corner(edge[0]), corner(edge[1]), color);
}
