/*
 * Checks the edge records that a Fingerprint draws from the triangles lying in one block face, and
 * the tolerant comparison of such lists. The helpers work from both ends: triangleOn places 2D
 * points on a face in block space, while triangleRecords computes the list that should come back
 * from the same points. Extracted lists are compared exactly, order included, whereas
 * Fingerprint::Compare allows small distances and some unmatched records. Symmetric and Invariant
 * are then checked on shapes that survive mirroring and turning and on shapes that do not.
 */
#include "catalogue/Fingerprint.h"

#include "catalogue/BoxMeshBuilder.h"
#include "catalogue/Orientations.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// Declared outside the unnamed namespace because gtest finds it by argument-dependent lookup,
// beside Vec4. Without it a failed list comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Vec4& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}

namespace
{
constexpr int L = Orientations::LEFT, D = Orientations::DOWN, B = Orientations::BACK, R = Orientations::RIGHT,
              U = Orientations::UP, F = Orientations::FORWARD;

struct Point2
{
    float u, v;
};

// The block-space point that face `direction` sees at (u, v) in its own 2D frame (index 0, no
// mirroring, UP without the top flag), at depth 1 in the face plane.
Vec3 facePoint(int direction, Point2 p)
{
    // For example, (0.2, 0.5) on RIGHT lies at (1, 0.5, -0.2). The side faces keep v as height,
    // and the default branch serves FORWARD.
    switch (direction)
    {
    case L:
        return {-1, p.v, p.u};
    case D:
        return {p.u, -1, p.v};
    case B:
        return {-p.u, p.v, -1};
    case R:
        return {1, p.v, -p.u};
    case U:
        return {p.u, 1, -p.v};
    default:
        return {p.u, p.v, 1};
    }
}

// The record an edge from a to b gives: the endpoint with the larger coordinate sum first, the
// corner order kept on a tie.
Vec4 record(Point2 a, Point2 b)
{
    // From (-0.4, -0.6), sum -1, to (0.2, 0.5), sum 0.7, the record is (0.2, 0.5, -0.4, -0.6).
    // Walking the edge the other way gives the same record, unless the sums are equal.
    return a.u + a.v < b.u + b.v ? Vec4{b.u, b.v, a.u, a.v} : Vec4{a.u, a.v, b.u, b.v};
}

std::vector<Vec4> triangleRecords(Point2 a, Point2 b, Point2 c)
{
    // Records follow the corner order of the triangle. The tests compare whole lists, so changing
    // this order would break them.
    return {record(a, b), record(b, c), record(c, a)};
}

TriangleMesh triangleOn(int direction, Point2 a, Point2 b, Point2 c)
{
    TriangleMesh mesh;
    mesh.Vertices = {facePoint(direction, a), facePoint(direction, b), facePoint(direction, c)};
    mesh.Triangles = {0, 1, 2};
    return mesh;
}

Fingerprint fingerprintOf(const TriangleMesh& mesh, int direction)
{
    // Only UP is built with the top flag, so its base list uses (x, z) just as DOWN does.
    return Fingerprint(mesh, Orientations::Rotations()[direction], direction == U);
}

// The records lie 0.1 apart, far more than the 0.001 tolerance, so each can partner only its
// equal. Another y gives a list that matches none of them.
std::vector<Vec4> many(int n, float y)
{
    std::vector<Vec4> list;
    for (int i = 0; i < n; i++)
        list.emplace_back(0.1f * static_cast<float>(i), y, 0, 0);
    return list;
}

TEST(Fingerprint, CompareNeedsMoreThanEightyPercentOnBothSides)
{
    const Vec4 e{0.25f, 0.5f, -0.5f, 0.75f};
    const Vec4 x{0.9f, 0.9f, 0.9f, 0.9f};
    // The tail starts at 5, beyond the records it is added to, and its y sets it apart from tails
    // with another y. Added records therefore stay without a partner.
    auto withTail = [](std::vector<Vec4> list, int extra, float y)
    {
        for (int i = 0; i < extra; i++)
            list.emplace_back(5.0f + static_cast<float>(i), y, 0, 0);
        return list;
    };
    struct Case
    {
        std::string name;
        std::vector<Vec4> a, b;
        bool expected;
    };
    // A list of n records needs floor(4n / 5) + 1 partnered ones: 5 of 5, 9 of 10, 9 of 11.
    // Distance is taken over the whole record, so three differences of 0.0006 make about 0.00104
    // and fail. A record may serve several partners, which is why five copies of e match a single
    // e.
    const Case cases[] = {
        {"two empty lists", {}, {}, true},
        {"empty against one record", {}, {e}, false},
        {"0.0009 apart", {Vec4{0, 0, 0, 0}}, {Vec4{0.0009f, 0, 0, 0}}, true},
        {"0.001 apart", {Vec4{0, 0, 0, 0}}, {Vec4{0.001f, 0, 0, 0}}, false},
        {"distance over all four components",
         {Vec4{0, 0, 0, 0}},
         {Vec4{0.0006f, 0.0006f, 0.0006f, 0}},
         false},
        {"5 records, 4 partnered", many(5, 0), withTail(many(4, 0), 1, 1), false},
        {"5 records, all partnered", many(5, 0), many(5, 0), true},
        {"10 records, 9 partnered each side", withTail(many(9, 0), 1, 1), withTail(many(9, 0), 1, 2), true},
        {"10 records, 8 partnered", withTail(many(8, 0), 2, 1), many(8, 0), false},
        {"11 records with 9 partnered against 10 with 9", withTail(many(9, 0), 2, 1),
         withTail(many(9, 0), 1, 2), true},
        {"11 records, 8 partnered", withTail(many(8, 0), 3, 1), many(8, 0), false},
        {"[e, e, e, e, x] against [e]", {e, e, e, e, x}, {e}, false},
        {"duplicates count separately", {e, e, e, e, e}, {e}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Fingerprint::Compare(c.a, c.b), c.expected) << c.name;
        // Both sides have to pass, so swapping the lists must not change the answer.
        EXPECT_EQ(Fingerprint::Compare(c.b, c.a), c.expected) << c.name << " (reversed)";
    }
}

TEST(Fingerprint, CompareThresholdIsFloorOfFourFifthsPlusOne)
{
    // Checked against the integer formula for every length up to 60.
    for (int n = 1; n <= 60; n++)
    {
        // Integer division does the rounding down: n = 11 gives 44 / 5 = 8, plus 1 is 9.
        // Floating-point arithmetic could land on the wrong side at multiples of five.
        const int needed = 4 * n / 5 + 1;
        for (int partnered : {needed - 1, needed})
        {
            if (partnered < 0 || partnered > n)
                continue;
            std::vector<Vec4> a = many(n, 0);
            std::vector<Vec4> b = many(partnered, 0);
            // Fills the second list up to n records with ones far from any in the first, so both
            // sides have the same length and the same threshold.
            for (int i = partnered; i < n; i++)
                b.emplace_back(0.1f * static_cast<float>(i), 7.0f, 0, 0);
            EXPECT_EQ(Fingerprint::Compare(a, b), partnered >= needed)
                << n << " records, " << partnered << " partnered";
        }
    }
}

TEST(Fingerprint, EachFaceSeesItsPlaneInItsOwnFrame)
{
    // The sums 0.7, 0.4 and -1 differ, and so do those of the mirrored points, so no edge here
    // depends on the tie rule.
    const Point2 a{0.2f, 0.5f}, b{0.7f, -0.3f}, c{-0.4f, -0.6f};
    for (int d = 0; d < 6; d++)
    {
        // The flag is off for UP too, so that all six faces can be checked against the same plain
        // frame.
        Fingerprint plain(triangleOn(d, a, b, c), Orientations::Rotations()[d], false);
        EXPECT_EQ(plain.Base, triangleRecords(a, b, c)) << Orientations::Names[d];
        auto mirror = [](Point2 p)
        {
            return Point2{-p.u, p.v};
        };
        EXPECT_EQ(plain.Flipped, triangleRecords(mirror(a), mirror(b), mirror(c))) << Orientations::Names[d];
        EXPECT_FALSE(plain.Symmetric) << Orientations::Names[d];
        // The other five faces see nothing of this triangle.
        for (int other = 0; other < 6; other++)
        {
            if (other == d)
                continue;
            // No coordinate within the face exceeds 0.7 in size, well short of the neighbouring
            // planes, so not even one edge may be picked up.
            EXPECT_TRUE(fingerprintOf(triangleOn(d, a, b, c), other).Base.empty())
                << Orientations::Names[d] << " seen from " << Orientations::Names[other];
        }
    }

    // With the top flag the UP face sees (x, z), as DOWN does; its mirror list keeps the plain frame.
    TriangleMesh top = triangleOn(U, a, b, c);
    Fingerprint up(top, Orientations::Rotations()[U], true);
    auto topFrame = [](Point2 p)
    {
        return Point2{p.u, -p.v};
    };
    // facePoint puts (u, v) on UP at z = -v, so reading (x, z) gives (u, -v).
    EXPECT_EQ(up.Base, triangleRecords(topFrame(a), topFrame(b), topFrame(c)));
    auto plainMirror = [](Point2 p)
    {
        return Point2{-p.u, p.v};
    };
    EXPECT_EQ(up.Flipped, triangleRecords(plainMirror(a), plainMirror(b), plainMirror(c)));
    // Base is the first turned list itself and not a copy, so the two cannot drift apart.
    EXPECT_EQ(&up.Base, &up.Rotated[0]);
}

TEST(Fingerprint, TurnedListsOfTopAndBottomFollowTheQuarterTurns)
{
    // Points given as block (x, z); the turned frames are (x, z), (z, -x), (-x, -z), (-z, x).
    const Point2 a{0.2f, 0.5f}, b{0.7f, -0.3f}, c{-0.4f, -0.6f};
    auto turn = [](Point2 p, int r)
    {
        // For a = (0.2, 0.5) the four turns give (0.2, 0.5), (0.5, -0.2), (-0.2, -0.5) and (-0.5,
        // 0.2).
        const Point2 frames[4] = {{p.u, p.v}, {p.v, -p.u}, {-p.u, -p.v}, {-p.v, p.u}};
        return frames[r];
    };
    for (int face : {U, D})
    {
        TriangleMesh mesh;
        const float y = face == U ? 1.0f : -1.0f;
        mesh.Vertices = {{a.u, y, a.v}, {b.u, y, b.v}, {c.u, y, c.v}};
        mesh.Triangles = {0, 1, 2};
        // The helper sets the top flag for UP. Without it v would be -z there, and one table of
        // turns could not serve both faces.
        Fingerprint print = fingerprintOf(mesh, face);
        for (int r = 0; r < 4; r++)
            EXPECT_EQ(print.Rotated[r], triangleRecords(turn(a, r), turn(b, r), turn(c, r)))
                << Orientations::Names[face] << " turned " << r;
        EXPECT_FALSE(print.Invariant);
    }
}

TEST(Fingerprint, EqualSumEdgesKeepTheirWindingOnEveryFace)
{
    // The shared edge runs from (1, -1) to (-1, 1): equal coordinate sums.
    const Point2 p{1, -1}, q{-1, 1};
    for (int d = 0; d < 6; d++)
    {
        TriangleMesh mesh;
        mesh.Vertices = {facePoint(d, p), facePoint(d, q), facePoint(d, {1, 1}), facePoint(d, {-1, -1})};
        // The two triangles walk the shared edge in opposite directions, and it is the first edge
        // of each, hence records 0 and 3.
        mesh.Triangles = {0, 1, 2, 1, 0, 3};
        Fingerprint print(mesh, Orientations::Rotations()[d], false);
        // A fatal check, because the lines below index into the list and would read past the end
        // of a shorter one.
        ASSERT_EQ(print.Base.size(), 6u);
        const Vec4 forwards{1, -1, -1, 1}, backwards{-1, 1, 1, -1};
        EXPECT_EQ(print.Base[0], forwards) << Orientations::Names[d];
        EXPECT_EQ(print.Base[3], backwards) << Orientations::Names[d];
        EXPECT_FALSE(Fingerprint::Compare({forwards}, {backwards}));
    }
}

TEST(Fingerprint, SquareFaceGivesSixRecordsPlusTheBorderEdgesOfItsNeighbours)
{
    const TriangleMesh cube = BoxMeshBuilder::UnitCube();
    for (int d = 0; d < 6; d++)
    {
        BoxMeshBuilder lone;
        lone.AddBoxFace({-1, -1, -1}, {1, 1, 1}, d);
        // Two triangles give three records each. Their common diagonal is counted twice, so
        // records are not merged.
        EXPECT_EQ(fingerprintOf(lone.Mesh(), d).Base.size(), 6u) << Orientations::Names[d];
        // Each of the four neighbouring faces has one triangle edge along the square's border.
        EXPECT_EQ(fingerprintOf(cube, d).Base.size(), 10u) << Orientations::Names[d];
    }
}

TEST(Fingerprint, VertexBeyondThePlaneCountsAndTrailingCornersAreIgnored)
{
    TriangleMesh mesh;
    mesh.Vertices = {{0, 0, 1.2f}, {0.5f, 0, 1}, {0, 0.5f, 0.995f}, {0, 0, 0.99f}};
    // The final 0 and 1 do not complete a triangle; if they were read as an edge, the count would
    // be 5.
    mesh.Triangles = {0, 1, 2, 0, 1, 3, 0, 1};
    // First triangle: all three edges; second: only the edge 0-1 (corner 3 lies at exactly 0.99).
    EXPECT_EQ(fingerprintOf(mesh, F).Base.size(), 4u);
}

TEST(Fingerprint, FaceWithoutGeometryIsSymmetricAndInvariant)
{
    BoxMeshBuilder halfBlock;
    // The box ends at y = 0, so nothing reaches the top plane. All lists stay empty, and empty
    // lists compare as equal.
    halfBlock.AddBox({-1, -1, -1}, {1, 0, 1});
    Fingerprint up = fingerprintOf(halfBlock.Mesh(), U);
    EXPECT_TRUE(up.Base.empty());
    EXPECT_TRUE(up.Flipped.empty());
    EXPECT_TRUE(up.Symmetric);
    EXPECT_TRUE(up.Invariant);
    Fingerprint empty = fingerprintOf(TriangleMesh{}, L);
    EXPECT_TRUE(empty.Symmetric && empty.Invariant);
}

TEST(Fingerprint, FanSquareIsSymmetricAndInvariantCornerPatchIsNeither)
{
    // Four triangles around the centre of the top face: every quarter turn and mirror maps it onto
    // itself, including the order of the equal-sum edges.
    TriangleMesh fan;
    fan.Vertices = {{0, 1, 0}, {-0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}, {0.5f, 1, 0.5f}, {-0.5f, 1, 0.5f}};
    // Each spoke is walked once outwards and once inwards. Corner 2 at (0.5, -0.5) has the same
    // sum as the centre, so its spoke is recorded in both directions, and the same holds for
    // whichever spokes tie after a turn.
    fan.Triangles = {0, 1, 4, 0, 4, 3, 0, 3, 2, 0, 2, 1};
    Fingerprint fanPrint = fingerprintOf(fan, U);
    EXPECT_TRUE(fanPrint.Symmetric);
    EXPECT_TRUE(fanPrint.Invariant);

    BoxMeshBuilder patch;
    // The patch sits in one quadrant, from 0.2 to 0.8 on both axes, so a turn or a mirror moves it
    // to another one.
    patch.AddBox({0.2f, 0.5f, 0.2f}, {0.8f, 1, 0.8f});
    Fingerprint patchPrint = fingerprintOf(patch.Mesh(), U);
    EXPECT_FALSE(patchPrint.Symmetric);
    EXPECT_FALSE(patchPrint.Invariant);
}

TEST(Fingerprint, TriangleIndexOutsideTheVerticesIsRefused)
{
    TriangleMesh mesh;
    mesh.Vertices = {{0, 0, 1}, {1, 0, 1}};
    // Index 2 needs a third vertex. The constructor must throw instead of reading past the vertex
    // list.
    mesh.Triangles = {0, 1, 2};
    EXPECT_THROW(fingerprintOf(mesh, F), std::invalid_argument);
}
} // namespace
