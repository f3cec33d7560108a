#include "engine/render/DebugLines.h"

namespace
{
// Cleared rather than freed each frame, so a steady number of lines allocates nothing.
std::vector<DebugLine>& lines()
{
    static std::vector<DebugLine> list;
    return list;
}
bool enabled = true;
} // namespace

void DebugLines::Draw(Vec3 start, Vec3 end, Color color)
{
    if (enabled)
        lines().push_back({start, end, color});
}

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

const std::vector<DebugLine>& DebugLines::Current()
{
    return lines();
}

void DebugLines::Clear()
{
    lines().clear();
}
