/*
 * Checks the maths types against values worked out by hand: grid cells as hash keys, rotations,
 * planes and colour conversion. The tests share no state and can run in any order. Together they
 * pin conventions other code relies on, such as the direction of a positive turn, the order of
 * Euler angles and which side of a plane counts as in front.
 */
#include "engine/math/Color.h"
#include "engine/math/Plane.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3i.h"

#include <gtest/gtest.h>
#include <unordered_set>

namespace
{
void expectNear(Vec3 a, Vec3 b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Vec3i, TextFormAndHashing)
{
    EXPECT_EQ(Vec3i(12, 3, -4).ToString(), "(12, 3, -4)");
    std::unordered_set<Vec3i> cells;
    for (int x = -8; x < 8; x++)
        for (int y = 0; y < 6; y++)
            for (int z = -8; z < 8; z++)
                cells.insert({x, y, z});
    EXPECT_EQ(cells.size(), 16u * 6u * 16u);
    EXPECT_TRUE(cells.contains({-8, 5, 7}));
    // The loops stop at z = -8, so this neighbouring cell must be absent.
    EXPECT_FALSE(cells.contains({7, 5, -9}));
}

TEST(Quat, EulerConventionAndInverse)
{
    // One quarter turn about +y carries +z onto +x and +x onto -z.
    Quat yaw = Quat::Euler(0, 90, 0);
    expectNear(yaw * Vec3{0, 0, 1}, {1, 0, 0});
    expectNear(yaw * Vec3{1, 0, 0}, {0, 0, -1});
    // Euler applies z, then x, then y.
    Quat q = Quat::Euler(30, 40, 50);
    Quat composed =
        Quat::AngleAxis(40, {0, 1, 0}) * Quat::AngleAxis(30, {1, 0, 0}) * Quat::AngleAxis(50, {0, 0, 1});
    // q and -q are the same rotation, so the dot product may be 1 or -1; only its size is
    // compared.
    EXPECT_NEAR(std::fabs(Quat::Dot(q, composed)), 1.0f, 1e-6f);
    expectNear(q.EulerAngles(), {30, 40, 50}, 1e-3f);
    Vec3 v{0.3f, -2, 5};
    expectNear(q.Inverse() * (q * v), v);
    expectNear((q * q.Inverse()) * v, v);
}

TEST(Plane, SideAndBoxTests)
{
    // The normal comes first and then a point on the plane. The normal is scaled to length 1, and
    // the distance is minus its dot product with the point: -(1 * 1) = -1.
    Plane plane({0, 2, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(plane.Normal.y, 1.0f);
    EXPECT_FLOAT_EQ(plane.Distance, -1.0f);
    EXPECT_TRUE(plane.GetSide({5, 1.5f, 0}));
    // A point exactly on the plane, 1 - 1 = 0, does not count as in front.
    EXPECT_FALSE(plane.GetSide({5, 1.0f, 0}));

    const Plane planes[] = {plane, Plane({1, 0, 0}, {0, 0, 0})};
    struct Case
    {
        Box box;
        bool passes;
    };
    // A box fails only when it lies wholly behind one of the planes. Sizes are full lengths:
    // centre 0.6 and size 1 put the top at 1.1, just above the plane at y = 1.
    const Case cases[] = {
        {Box({1, 2, 0}, {1, 1, 1}), true},      // fully inside both
        {Box({1, 0.4f, 0}, {1, 1, 1}), false},  // top at 0.9, below the first plane
        {Box({1, 0.6f, 0}, {1, 1, 1}), true},   // straddles the first plane
        {Box({-0.6f, 3, 0}, {1, 1, 1}), false}, // right side at -0.1, behind the second
        {Box({-0.4f, 3, 0}, {1, 1, 1}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Plane::TestPlanesBox(planes, c.box), c.passes) << c.box.Center.ToString();
}

TEST(Color, HsvToRgbCoversTheHueCircle)
{
    struct Case
    {
        float h, s, v;
        Color rgb;
    };
    // Hue 1.25 wraps to 0.25, halfway from yellow at 1/6 to green at 1/3, so red is 0.5. Hue -0.25
    // wraps to 0.75, halfway from blue to magenta; half saturation lifts red from 0.5 to 0.75 and
    // green from 0 to 0.5.
    const Case cases[] = {
        {0, 1, 1, {1, 0, 0}},
        {1.0f / 6, 1, 1, {1, 1, 0}},
        {1.0f / 3, 1, 1, {0, 1, 0}},
        {0.5f, 1, 1, {0, 1, 1}},
        {2.0f / 3, 1, 1, {0, 0, 1}},
        {5.0f / 6, 1, 1, {1, 0, 1}},
        {1, 1, 1, {1, 0, 0}},        // the hue wraps
        {1.25f, 1, 1, {0.5f, 1, 0}}, // a quarter turn past red
        {-0.25f, 0.5f, 1, {0.75f, 0.5f, 1}},
        {0.3f, 0, 0.4f, {0.4f, 0.4f, 0.4f}}, // no saturation: grey
        {0.1f, 2, -1, {0, 0, 0}},            // out-of-range saturation and value are clamped
    };
    for (const Case& c : cases)
    {
        Color rgb = Color::HSVToRGB(c.h, c.s, c.v);
        EXPECT_NEAR(rgb.r, c.rgb.r, 1e-5f) << c.h;
        EXPECT_NEAR(rgb.g, c.rgb.g, 1e-5f) << c.h;
        EXPECT_NEAR(rgb.b, c.rgb.b, 1e-5f) << c.h;
        EXPECT_EQ(rgb.a, 1.0f);
    }
}
} // namespace
