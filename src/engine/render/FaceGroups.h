#pragma once

#include "engine/math/Vec3.h"
#include "engine/render/Gl.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The opaque triangles of a mesh sorted by the way they face, so that a pass can leave out, before
// their vertices are shaded, the triangles its viewer sees only from behind (which the rasteriser
// would drop anyway: the picture stays the same). A triangle whose corners share one coordinate
// lies in a plane across that axis and faces along it: such triangles form six groups (+x, -x, +y,
// -y, +z, -z); every other triangle is always kept. A key names the groups left out: bit 2a for the
// group facing +a, bit 2a + 1 for the one facing -a (a = 0, 1, 2 for x, y, z); key 0 keeps all.
// Main thread only: the index list of a key is appended to the mesh's index buffer when first asked for.
class FaceGroups
{
public:
    // Keys run from 0 to KEYS - 1.
    static constexpr int KEYS = 64;

    // A run of indices in the mesh's index buffer.
    struct Range
    {
        GLsizei First = 0;
        GLsizei Count = 0;
    };

    // Groups the first opaqueCount indices of indices (three a triangle, naming positions), which
    // are the contents of the index buffer indexBuffer; the lists of keys are appended to that
    // buffer later. The caller has checked that every index names a position.
    FaceGroups(std::span<const GLuint> indices, GLsizei opaqueCount, std::span<const Vec3> positions,
               GLuint indexBuffer);

    // The key for a viewer at eye (in the mesh's frame, as a camera with perspective sees it):
    // each group whose every plane has the eye behind it, by more than a small margin, is left out.
    uint8_t KeyFromPoint(Vec3 eye) const;
    // The key for a viewer infinitely far away in the direction toViewer (in the mesh's frame, as
    // the sun's orthographic view sees it): the groups facing away from it are left out.
    uint8_t KeyFromDirection(Vec3 toViewer) const;
    // The indices of the opaque triangles the key keeps, in the mesh's order.
    std::vector<GLuint> Kept(uint8_t key) const;
    // Where the key's list lies in the index buffer, appended to it on first use (the buffer is
    // filled anew, in place); call with the mesh's vertex array bound.
    Range Select(uint8_t key);

private:
    static constexpr uint8_t OTHER = 6;
    // The triangles' groups (0 to 5 as the key's bits, OTHER for the rest).
    std::vector<uint8_t> groupOf;
    // Per group, the lowest and highest coordinate of its planes along its axis.
    std::array<float, 6> lowest{};
    std::array<float, 6> highest{};
    // The key bits of groups that hold triangles: the others change no list.
    uint8_t present = 0;
    GLsizei opaqueCount = 0;
    GLuint indexBuffer = 0;
    // The index buffer's contents: the mesh's own indices, then the lists made so far.
    std::vector<GLuint> contents;
    std::array<Range, KEYS> ranges{};
    std::array<bool, KEYS> made{};
};
