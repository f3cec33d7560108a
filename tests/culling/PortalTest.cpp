/*
 * Checks single portals, the openings in the face between two neighbouring grid cells: where the
 * box and corners lie, which side a camera or room is on, and which view planes and debug lines
 * follow. Each portal is built by hand on a fixture's culling data, with rooms assigned straight
 * to its two sides. Corners are read back from the lines a portal draws into the shared DebugLines
 * list, so the code that reads that list clears it before and after.
 */
#include "CullingFixture.h"
#include "engine/core/DebugLines.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
void expectNear(Vec3 actual, Vec3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The corners in order, read from the frustum lines drawn from them.
std::vector<Vec3> corners(const Portal& portal)
{
    // Lines left from earlier drawing would be taken for corners. The camera passed below does not
    // matter to the result, since each line starts at its corner.
    DebugLines::Clear();
    DebugLines::SetEnabled(true);
    portal.DrawFrustum({0, 1, 0}, Color::White());
    std::vector<Vec3> result;
    for (const auto& line : DebugLines::Lines())
        result.push_back(line.Start);
    DebugLines::Clear();
    return result;
}
} // namespace

TEST(Portal, FaceGeometryForEachAxis)
{
    struct Case
    {
        int Direction;
        Vec3i Position2;
        Vec3 Centre;
        Vec3 Size;
        std::vector<Vec3> Corners;
    };
    // The cell at the origin spans -1 to 1 in x and z and 0 to 2 in y. Direction 0 therefore puts
    // the face at x = -1, with a box 0.4 thick from -1.2 to -0.8. The corner order differs between
    // the axes and is checked too.
    const Case cases[] = {
        {0, {-1, 0, 0}, {-1, 1, 0}, {0.4f, 2, 2}, {{-1, 2, 1}, {-1, 2, -1}, {-1, 0, -1}, {-1, 0, 1}}},
        {1, {0, -1, 0}, {0, 0, 0}, {2, 0.4f, 2}, {{1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}}},
        {2, {0, 0, -1}, {0, 1, -1}, {2, 2, 0.4f}, {{1, 2, -1}, {1, 0, -1}, {-1, 0, -1}, {-1, 2, -1}}},
    };
    CullingFixture f({{"Room", true}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Direction);
        Portal portal({0, 0, 0}, c.Direction, *f.data);
        EXPECT_EQ(portal.Position2, c.Position2);
        expectNear(portal.Bounds.Center, c.Centre);
        expectNear(portal.Bounds.Size, c.Size);
        auto drawn = corners(portal);
        ASSERT_EQ(drawn.size(), 4u);
        for (size_t i = 0; i < 4; i++)
            expectNear(drawn[i], c.Corners[i]);
    }
    // The grid frame moves with the map object.
    CullingFixture moved({{"Room", true}}, 3, {10, 0, 0});
    expectNear(Portal({0, 0, 0}, 0, *moved.data).Bounds.Center, {9, 1, 0});
}

TEST(Portal, SidesOfTheCameraAreStrict)
{
    CullingFixture f({{"Room", true}});
    // The portal holds plain pointers, so these owners must outlive every portal in the loop.
    auto room1 = std::make_shared<Room>();
    auto room2 = std::make_shared<Room>();
    struct Case
    {
        Vec3 Camera;
        bool WithRoom1, WithRoom2;
        bool FollowGivesRoom2;
        bool FacesRoom1, FacesRoom2, FacesOutside;
    };
    // Follow gives Room2 from x > -1 and otherwise Room1, even in the plane; the third and last
    // rows expect null because that room is unset. The outside stands in for Room1 when that is
    // empty and is otherwise judged as the Position2 side, even with both rooms set, as in the
    // fourth row.
    const Case cases[] = {
        // On the Position1 side (x > -1).
        {{0, 1, 0}, true, true, true, true, false, false},
        {{0, 1, 0}, false, true, true, false, false, true},
        {{0, 1, 0}, true, false, true, true, false, false},
        // On the Position2 side.
        {{-2, 1, 0}, true, true, false, false, true, true},
        {{-2, 1, 0}, true, false, false, false, true, true},
        // Exactly in the plane of the face: on no side.
        {{-1, 1, 0}, true, true, false, false, false, false},
        {{-1, 1, 0}, false, true, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.Camera.x << " " << c.WithRoom1 << c.WithRoom2);
        Portal portal({0, 0, 0}, 0, *f.data);
        if (c.WithRoom1)
            portal.Room1 = room1.get();
        if (c.WithRoom2)
            portal.Room2 = room2.get();
        Room* expectedFollow = c.FollowGivesRoom2 ? portal.Room2 : portal.Room1;
        EXPECT_EQ(portal.Follow(c.Camera), expectedFollow);
        // With Room1 unset, room1 is unknown to the portal and gets the answer for the Position2
        // side.
        EXPECT_EQ(portal.FacesCamera(room1.get(), c.Camera), c.WithRoom1 ? c.FacesRoom1 : c.FacesRoom2);
        EXPECT_EQ(portal.FacesCamera(room2.get(), c.Camera), c.FacesRoom2);
        EXPECT_EQ(portal.FacesCamera(c.Camera), c.FacesOutside);
    }
}

TEST(Portal, RoomsAreFollowedAndReplacedSideBySide)
{
    CullingFixture f({{"Room", true}});
    auto r = std::make_shared<Room>();
    auto s = std::make_shared<Room>();
    Portal portal({0, 0, 0}, 2, *f.data);
    portal.Room1 = r.get();
    EXPECT_EQ(portal.Follow(r.get()), nullptr);
    // A room on neither side is answered with Room1, so a result other than null does not prove
    // that the room belongs to the portal.
    EXPECT_EQ(portal.Follow(s.get()), r.get());
    EXPECT_EQ(portal.GetRoom(), r.get());
    EXPECT_FALSE(portal.IsInside());
    portal.Room2 = r.get();
    EXPECT_EQ(portal.Follow(r.get()), r.get());
    // The same room is on both sides here, so stopping at the first match would leave Room2 on the
    // old one.
    portal.ReplaceRoom(r.get(), s.get());
    EXPECT_EQ(portal.Room1, s.get());
    EXPECT_EQ(portal.Room2, s.get());
    EXPECT_TRUE(portal.IsInside());
}

TEST(Portal, FrustumPlanesEncloseWhatIsSeenThroughTheOpening)
{
    CullingFixture f({{"Room", true}});
    Portal portal({0, 0, 0}, 0, *f.data);
    Vec3 camera{0, 1, 0};
    auto planes = portal.GetFrustumPlanes(camera);
    // The fifth plane is the face itself, turned away from the camera: at x = -3 it gives 3 - 1 =
    // 2, in front, and at the camera 0 - 1 = -1, behind.
    expectNear(planes[4].Normal, {-1, 0, 0});
    EXPECT_NEAR(planes[4].Distance, -1.0f, 1e-6f);
    for (int i = 0; i < 4; i++)
    {
        EXPECT_TRUE(planes[i].GetSide({-1, 1, 0})) << "the middle of the opening, plane " << i;
        EXPECT_FALSE(planes[i].GetSide(camera)) << "the camera lies just behind plane " << i;
    }
    auto inside = [&](Vec3 p)
    {
        for (const Plane& plane : planes)
            if (!plane.GetSide(p))
                return false;
        return true;
    };
    struct Case
    {
        Vec3 Point;
        bool Seen;
    };
    // The opening is 1 away and reaches 1 to each side, so at x = -3 the view spans z from -3 to 3
    // and y from -2 to 4. The last point lies right on the lower border, which counts as unseen.
    const Case cases[] = {
        {{-3, 1, 0}, true},       // straight through the opening
        {{-3, 2.9f, 2.9f}, true}, // near the far edge of the widening view
        {{-3, 1, 3.5f}, false},   // beside the opening
        {{-0.5f, 1, 0}, false},   // in front of the face
        {{-3, -2, 0}, false},     // below the opening
    };
    for (const Case& c : cases)
        EXPECT_EQ(inside(c.Point), c.Seen) << c.Point.x << " " << c.Point.y << " " << c.Point.z;
}

TEST(Portal, DebugDrawing)
{
    CullingFixture f({{"Room", true}});
    DebugLines::SetEnabled(true);
    DebugLines::Clear();
    Portal portal({0, 0, 0}, 0, *f.data);
    portal.Draw(Color::Red());
    ASSERT_EQ(DebugLines::Lines().size(), 12u);
    expectNear(DebugLines::Lines()[0].Start, {-0.8f, 2, 1});
    expectNear(DebugLines::Lines()[0].End, {-1.2f, 2, 1});
    DebugLines::Clear();
    // From the camera on a corner, that corner's line has no length; the others reach 10 on.
    portal.DrawFrustum({-1, 2, 1}, Color::Red());
    ASSERT_EQ(DebugLines::Lines().size(), 4u);
    expectNear(DebugLines::Lines()[0].End, DebugLines::Lines()[0].Start);
    EXPECT_NEAR(Vec3::Distance(DebugLines::Lines()[2].Start, DebugLines::Lines()[2].End), 10.0f, 1e-4f);
    DebugLines::Clear();
}

TEST(Portal, GeometryOfAPortalOffItsAxesIsRefused)
{
    CullingFixture f({{"Room", true}});
    // Direction 3 gets through the constructor, unlike 7 below, so the geometry calls themselves
    // must refuse it.
    Portal portal({0, 0, 0}, 3, *f.data);
    // The unary plus turns each lambda into a plain function pointer; two closure types would give
    // the list no common element type.
    for (auto call : {+[](const Portal& p) {
                          p.GetFrustumPlanes({0, 1, 0});
                      },
                      +[](const Portal& p)
                      {
                          p.DrawFrustum({0, 1, 0}, Color::White());
                      }})
    {
        try
        {
            call(portal);
            ADD_FAILURE() << "no error";
        }
        catch (const std::logic_error& error)
        {
            EXPECT_STREQ(error.what(), "Portal.Direction must be 0, 1 or 2.");
        }
    }
    EXPECT_THROW(Portal({0, 0, 0}, 7, *f.data), std::logic_error);
}
