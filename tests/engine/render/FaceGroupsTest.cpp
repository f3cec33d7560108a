#include "engine/render/FaceGroups.h"

#include "engine/render/PrimitiveMeshes.h"

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <set>

namespace
{
// A stepped block: a 2 x 1 x 2 slab round the origin with a unit cube on its top in the (+x, +z)
// quarter, so that groups hold faces in several planes (the cube's -x face lies at x = 0, the
// slab's at x = -1), and one slanted triangle that belongs to no group.
struct SteppedBlock
{
    std::vector<Vec3> Positions;
    std::vector<GLuint> Indices;

    SteppedBlock()
    {
        auto add = [&](const TriangleMesh& box, Vec3 offset)
        {
            GLuint base = static_cast<GLuint>(Positions.size());
            for (Vec3 p : box.Vertices)
                Positions.push_back(p + offset);
            for (int i : box.Triangles)
                Indices.push_back(base + static_cast<GLuint>(i));
        };
        add(*PrimitiveMeshes::Box(2, 1, 2), {0, 0, 0});
        add(*PrimitiveMeshes::Box(1, 1, 1), {0.5f, 1.0f, 0.5f});
        GLuint base = static_cast<GLuint>(Positions.size());
        Positions.insert(Positions.end(), {{0, 0, 2}, {1, 0, 2}, {0, 1, 3}});
        Indices.insert(Indices.end(), {base, base + 1, base + 2});
    }

    FaceGroups Groups() const
    {
        return FaceGroups(Indices, static_cast<GLsizei>(Indices.size()), Positions, 0);
    }
    // Whether the triangle starting at Indices[first] shows its front to the viewer that
    // facing(point on the triangle, its normal) describes.
    template <typename Facing> bool Front(size_t first, Facing facing) const
    {
        const Vec3& a = Positions[Indices[first]];
        Vec3 normal = Vec3::Cross(Positions[Indices[first + 1]] - a, Positions[Indices[first + 2]] - a);
        return facing(a, normal) > 0.0f;
    }
    // The triangles whose front faces the viewer but which the key leaves out.
    template <typename Facing>
    std::vector<size_t> FrontsLeftOut(const FaceGroups& groups, uint8_t key, Facing facing) const
    {
        std::vector<GLuint> kept = groups.Kept(key);
        std::set<std::array<GLuint, 3>> keptSet;
        for (size_t i = 0; i + 2 < kept.size(); i += 3)
            keptSet.insert({kept[i], kept[i + 1], kept[i + 2]});
        std::vector<size_t> missing;
        for (size_t t = 0; t < Indices.size(); t += 3)
            if (Front(t, facing) && !keptSet.count({Indices[t], Indices[t + 1], Indices[t + 2]}))
                missing.push_back(t / 3);
        return missing;
    }
};

// Bits of the key: the group facing +a is bit 2a, the one facing -a bit 2a + 1.
constexpr uint8_t PX = 1, NX = 2, PY = 4, NY = 8, PZ = 16, NZ = 32;
} // namespace

// An eye leaves out exactly the groups whose every plane it stands behind, keeps a group whose
// plane it stands on, and never loses a face whose front it sees.
TEST(FaceGroups, AnEyeLeavesOutOnlyGroupsItSeesFromBehind)
{
    SteppedBlock block;
    FaceGroups groups = block.Groups();
    struct Case
    {
        Vec3 Eye;
        uint8_t Key;
        const char* What;
    };
    const Case cases[] = {
        {{5, 6, 7}, NX | NY | NZ, "above a corner: the far sides and the bottoms"},
        {{0.5f, 0, -5}, PX | NX | PY | PZ, "inside the cube's x range: both x groups, all behind it"},
        {{1, 6, 0}, NX | NY | PZ, "on the +x planes and on the cube's -z plane: those groups stay"},
        {{-0.5f, 0.25f, -0.5f}, PX | PY | PZ, "inside the slab, beside the cube"},
    };
    for (const Case& c : cases)
    {
        uint8_t key = groups.KeyFromPoint(c.Eye);
        EXPECT_EQ(key, c.Key) << c.What;
        size_t kept = groups.Kept(key).size();
        EXPECT_LT(kept, block.Indices.size()) << c.What;
    }
    // Every eye of a grid through and around the block, the planes themselves among them.
    for (float x = -3.0f; x <= 3.0f; x += 0.25f)
        for (float y = -3.0f; y <= 3.0f; y += 0.25f)
            for (float z = -3.0f; z <= 3.0f; z += 0.25f)
            {
                Vec3 eye{x, y, z};
                auto facing = [&](Vec3 at, Vec3 normal)
                {
                    return Vec3::Dot(normal, eye - at);
                };
                std::vector<size_t> lost = block.FrontsLeftOut(groups, groups.KeyFromPoint(eye), facing);
                ASSERT_TRUE(lost.empty())
                    << fmt::format("eye ({}, {}, {}) loses triangle {}", x, y, z, lost[0]);
            }
}

// A viewer far away in one direction (the sun) leaves out the groups facing away from it, none of
// an axis it looks along edge-on, and keeps the slanted triangle whatever the direction.
TEST(FaceGroups, ADirectionLeavesOutTheGroupsFacingAway)
{
    SteppedBlock block;
    FaceGroups groups = block.Groups();
    struct Case
    {
        Vec3 ToViewer;
        uint8_t Key;
    };
    const Case cases[] = {
        {{1, 2, 3}, NX | NY | NZ}, {{-0.45f, 1, -0.3f}, PX | NY | PZ}, {{0, 1, 0}, NY}, {{0, 0, 0}, 0},
        {{NAN, 1, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(groups.KeyFromDirection(c.ToViewer), c.Key)
            << fmt::format("toward ({}, {}, {})", c.ToViewer.x, c.ToViewer.y, c.ToViewer.z);
    for (float a = 0.0f; a < 6.3f; a += 0.1f)
        for (float b = -1.5f; b <= 1.5f; b += 0.1f)
        {
            Vec3 toViewer{std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)};
            auto facing = [&](Vec3, Vec3 normal)
            {
                return Vec3::Dot(normal, toViewer);
            };
            std::vector<size_t> lost = block.FrontsLeftOut(groups, groups.KeyFromDirection(toViewer), facing);
            ASSERT_TRUE(lost.empty()) << fmt::format("direction {}, {} loses triangle {}", a, b, lost[0]);
        }
    // The slanted triangle is the last: kept even when every group is left out.
    std::vector<GLuint> kept = groups.Kept(PX | NX | PY | NY | PZ | NZ);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], block.Indices[block.Indices.size() - 3]);
}
