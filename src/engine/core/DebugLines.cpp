#include "engine/core/DebugLines.h"

#include "engine/core/Time.h"

#include <algorithm>

namespace
{
std::vector<DebugLines::Line>& lines()
{
    static std::vector<DebugLines::Line> list;
    return list;
}

bool enabled = true;
} // namespace

bool DebugLines::Enabled()
{
    return enabled;
}

void DebugLines::SetEnabled(bool value)
{
    enabled = value;
    if (!enabled)
        lines().clear();
}

void DebugLines::DrawLine(Vec3 start, Vec3 end, Color colour, float duration)
{
    if (!enabled)
        return;
    lines().push_back({start, end, colour, Time::TimeSinceStart() + std::max(0.0f, duration)});
}

const std::vector<DebugLines::Line>& DebugLines::Lines()
{
    return lines();
}

void DebugLines::BeginFrame(double now)
{
    // Lines drawn last frame carry that frame's time, which is now in the past: strictly later
    // ones remain.
    std::erase_if(lines(), [now](const Line& line) { return line.Until < now; });
}

void DebugLines::Clear()
{
    lines().clear();
}
