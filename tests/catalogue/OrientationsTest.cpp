/*
 * Checks the direction helpers: turning a face by quarter turns, choosing a direction for a
 * vector, and the tables of directions, vectors and rotations, which must describe the same six
 * faces in the same order.
 */
#include "catalogue/Orientations.h"

#include <gtest/gtest.h>

namespace
{
constexpr int L = Orientations::LEFT, D = Orientations::DOWN, B = Orientations::BACK, R = Orientations::RIGHT,
              U = Orientations::UP, F = Orientations::FORWARD;

TEST(Orientations, RotateFollowsTheSideFaceCycle)
{
    struct Case
    {
        int direction, amount, expected;
    };
    // Steps run along LEFT, BACK, RIGHT, FORWARD and wrap after four, so BACK by 7 equals BACK by
    // 3 and ends at LEFT.
    const Case cases[] = {
        {L, 1, B}, {B, 1, R}, {R, 1, F}, {F, 1, L}, {R, 2, L},
        {F, 3, R}, {U, 3, U}, {D, 1, D}, {L, 0, L}, {B, 7, L},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Orientations::Rotate(c.direction, c.amount), c.expected)
            << "Rotate(" << c.direction << ", " << c.amount << ")";
    for (int d : Orientations::HorizontalDirections)
        EXPECT_EQ(Orientations::Rotate(d, 4), d);
}

TEST(Orientations, RotateRefusesValuesOutsideTheCycle)
{
    EXPECT_THROW(Orientations::Rotate(6, 1), std::out_of_range);
    // LEFT is first in the cycle, so -1 leads out of it, while BACK by -1 lands on LEFT: a
    // negative amount alone is not refused.
    EXPECT_THROW(Orientations::Rotate(L, -1), std::out_of_range);
    EXPECT_EQ(Orientations::Rotate(B, -1), L);
}

TEST(Orientations, GetIndexTestsComponentsInFixedOrder)
{
    struct Case
    {
        Vec3 v;
        int expected;
    };
    // A negative component wins over a positive one, so (0, 3, -2) gives BACK. FORWARD is the
    // fallback, which NaN reaches because each comparison with it is false.
    const Case cases[] = {
        {{0, 0, 0}, F},   {{0, 0, 5}, F},  {{2, 0, 0}, R},    {{1, -1, 0}, D},
        {{-1, -1, 0}, L}, {{0, 3, -2}, B}, {{0, 0.5f, 0}, U}, {{NAN, NAN, NAN}, F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Orientations::GetIndex(c.v), c.expected) << c.v.ToString();
}

TEST(Orientations, TablesAgreeWithEachOther)
{
    const auto& directions = Orientations::Direction();
    const auto& rotations = Orientations::Rotations();
    const auto& vectors = Orientations::Vectors();
    for (int d = 0; d < 6; d++)
    {
        EXPECT_EQ(directions[d] + directions[Orientations::Opposite(d)], Vec3i(0, 0, 0));
        Vec3 turned = rotations[d] * Vec3{0, 0, 1};
        EXPECT_NEAR(turned.x, vectors[d].x, 1e-6f) << d;
        EXPECT_NEAR(turned.y, vectors[d].y, 1e-6f) << d;
        EXPECT_NEAR(turned.z, vectors[d].z, 1e-6f) << d;
        EXPECT_EQ(Orientations::IsHorizontal(d), d != D && d != U);
    }
    EXPECT_TRUE(Orientations::IsHorizontal(6));
    // The left-face rotation keeps up and carries +x onto +z.
    const float h = std::sqrt(0.5f);
    // Turning +z leaves the roll about the result open; the dot product settles the whole
    // rotation. Its absolute value counts because q and -q are the same turn.
    EXPECT_NEAR(std::fabs(Quat::Dot(rotations[L], Quat(0, -h, 0, h))), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(Quat::Dot(rotations[B], Quat(0, 1, 0, 0))), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(Quat::Dot(rotations[U], Quat(-h, 0, 0, h))), 1.0f, 1e-6f);
    EXPECT_EQ(Orientations::Names[5], "+Blue (Forward)");
}
} // namespace
