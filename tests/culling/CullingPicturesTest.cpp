/*
 * Draws each pose of a generated city twice, with occlusion culling on and off, and compares the
 * two pictures pixel by pixel. The worst pose is remembered along the way, reported at the end and
 * saved as a picture if a check failed.
 */
#include "CityViews.h"

#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>

// Culling may only hide what the camera cannot see: from every kind of place in the generated
// city, the picture with the occlusion culling matches the picture without it.
TEST(CullingPictures, CullingHidesNothingTheCameraWouldSee)
{
    CityViews views(320, 240, 7);
    std::vector<CityViews::Pose> poses = views.Poses(6);
    ASSERT_GE(poses.size(), 30u);
    // Starts below any possible share, so the first pose is taken even if its pictures are
    // identical and worstOn and worstOff get filled.
    double worst = -1.0;
    size_t worstIndex = 0;
    Image worstOn, worstOff;
    long hiddenRooms = 0;
    for (size_t i = 0; i < poses.size(); i++)
    {
        const CityViews::Pose& pose = poses[i];
        CityViews::View on = views.Draw(pose, true);
        CityViews::View off = views.Draw(pose, false);
        hiddenRooms += on.RoomsHidden;
        // At 320 by 240 there are 76800 pixels, so the limit of 0.005 lets fewer than 384 differ.
        double share = static_cast<double>(CityViews::DifferingPixels(on.Picture, off.Picture)) /
                       (static_cast<double>(views.Width()) * views.Height());
        EXPECT_LT(share, 0.005) << "pose " << i << " (" << pose.Kind << ") differs in " << share * 100
                                << " %";
        if (share > worst)
        {
            worst = share;
            worstIndex = i;
            worstOn = std::move(on.Picture);
            worstOff = std::move(off.Picture);
        }
    }
    // Without this, a culling that does nothing would pass with identical pictures.
    EXPECT_GT(hiddenRooms, 0) << "the culling hid nothing at all";
    const CityViews::Pose& pose = poses[worstIndex];
    std::cout << fmt::format(
        "worst of {} poses: {} ({:.1f}, {:.1f}, {:.1f}) differs in {:.3f} % of the pixels\n", poses.size(),
        pose.Kind, pose.Position.x, pose.Position.y, pose.Position.z, worst * 100);
    if (HasFailure())
    {
        std::filesystem::path out = EC_SOURCE_DIR "/out/test-output";
        std::filesystem::create_directories(out);
        CityViews::SideBySide(worstOn, worstOff).WritePng((out / "culling-worst-pose.png").string());
        std::cout << "culling on (left) and off (right): " << (out / "culling-worst-pose.png").string()
                  << "\n";
    }
}
