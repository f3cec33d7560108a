#include "CityViews.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

// The blocks of the shipped city are made of faces in planes across the axes: from every kind of
// place, leaving out the groups of faces the camera or the sun sees from behind submits fewer
// triangles to both passes and changes the picture only where coincident faces of two copies of
// a block meet, which resolve by draw order and are drawn in another order then (a few pixels; a
// lost face of a block would change hundreds).
TEST(CityFaces, FacesSeenFromBehindAreLeftOutWithoutChangingThePicture)
{
    CityViews views(320, 240, 7);
    std::vector<CityViews::Pose> poses = views.Poses(2);
    ASSERT_GE(poses.size(), 10u);
    for (size_t i = 0; i < poses.size(); i++)
    {
        const CityViews::Pose& pose = poses[i];
        views.Settings().SkipBackFacingGroups = false;
        CityViews::View every = views.Draw(pose, true);
        views.Settings().SkipBackFacingGroups = true;
        CityViews::View facing = views.Draw(pose, true);
        std::string what = fmt::format("pose {} ({})", i, pose.Kind);
        EXPECT_LE(CityViews::DifferingPixels(every.Picture, facing.Picture, 0),
                  views.Width() * views.Height() / 2000)
            << what;
        EXPECT_LT(facing.Stats.Triangles, every.Stats.Triangles) << what;
        EXPECT_LT(facing.Stats.ShadowTriangles, every.Stats.ShadowTriangles) << what;
    }
}
