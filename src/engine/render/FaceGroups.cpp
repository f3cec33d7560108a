#include "engine/render/FaceGroups.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace
{
// An eye this close to a group's plane (in the mesh's units) keeps the group, as does a view
// direction this close to edge-on: rounding in the matrices never drops a face that shows.
constexpr float PLANE_MARGIN = 1e-3f;
constexpr float EDGE_ON = 1e-4f;
} // namespace

FaceGroups::FaceGroups(std::span<const GLuint> indices, GLsizei opaqueCount, std::span<const Vec3> positions,
                       GLuint indexBuffer)
    : opaqueCount(opaqueCount), indexBuffer(indexBuffer), contents(indices.begin(), indices.end())
{
    assert(opaqueCount >= 0 && static_cast<size_t>(opaqueCount) <= indices.size() && opaqueCount % 3 == 0);
    lowest.fill(std::numeric_limits<float>::max());
    highest.fill(std::numeric_limits<float>::lowest());
    groupOf.resize(static_cast<size_t>(opaqueCount / 3), OTHER);
    for (size_t t = 0; t < groupOf.size(); ++t)
    {
        const Vec3& a = positions[indices[3 * t]];
        const Vec3& b = positions[indices[3 * t + 1]];
        const Vec3& c = positions[indices[3 * t + 2]];
        Vec3 normal = Vec3::Cross(b - a, c - a);
        const float corners[3][3] = {{a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}};
        const float along[3] = {normal.x, normal.y, normal.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            const float* at = corners[axis];
            // Corners on one plane across the axis face along it, unless the triangle has no area.
            if (at[0] != at[1] || at[0] != at[2] || along[axis] == 0.0f)
                continue;
            uint8_t group = static_cast<uint8_t>(2 * axis + (along[axis] > 0.0f ? 0 : 1));
            groupOf[t] = group;
            lowest[group] = std::min(lowest[group], at[0]);
            highest[group] = std::max(highest[group], at[0]);
            present = static_cast<uint8_t>(present | (1u << group));
            break;
        }
    }
    made[0] = true;
    ranges[0] = {0, opaqueCount};
}

uint8_t FaceGroups::KeyFromPoint(Vec3 eye) const
{
    const float at[3] = {eye.x, eye.y, eye.z};
    unsigned key = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A face in the plane x = c facing +x shows its front to an eye with x > c; one facing -x
        // to an eye with x < c.
        if (at[axis] < lowest[2 * axis] - PLANE_MARGIN)
            key |= 1u << (2 * axis);
        if (at[axis] > highest[2 * axis + 1] + PLANE_MARGIN)
            key |= 1u << (2 * axis + 1);
    }
    return static_cast<uint8_t>(key & present);
}

uint8_t FaceGroups::KeyFromDirection(Vec3 toViewer) const
{
    float length = toViewer.Length();
    if (!(length > 0.0f) || !std::isfinite(length))
        return 0;
    const float along[3] = {toViewer.x / length, toViewer.y / length, toViewer.z / length};
    unsigned key = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (along[axis] < -EDGE_ON)
            key |= 1u << (2 * axis);
        else if (along[axis] > EDGE_ON)
            key |= 1u << (2 * axis + 1);
    }
    return static_cast<uint8_t>(key & present);
}

std::vector<GLuint> FaceGroups::Kept(uint8_t key) const
{
    std::vector<GLuint> kept;
    kept.reserve(static_cast<size_t>(opaqueCount));
    for (size_t t = 0; t < groupOf.size(); ++t)
        if (groupOf[t] == OTHER || !(key & (1u << groupOf[t])))
            kept.insert(kept.end(), contents.begin() + static_cast<std::ptrdiff_t>(3 * t),
                        contents.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
    return kept;
}

FaceGroups::Range FaceGroups::Select(uint8_t key)
{
    key = static_cast<uint8_t>(key & present);
    assert(key < KEYS);
    if (made[key])
        return ranges[key];
    std::vector<GLuint> kept = Kept(key);
    ranges[key] = {static_cast<GLsizei>(contents.size()), static_cast<GLsizei>(kept.size())};
    made[key] = true;
    contents.insert(contents.end(), kept.begin(), kept.end());
    // The bound vertex array is the mesh's, so binding its index buffer again changes nothing there.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(contents.size() * sizeof(GLuint)),
                 contents.data(), GL_STATIC_DRAW);
    return ranges[key];
}
