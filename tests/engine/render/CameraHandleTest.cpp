/*
 * Measures CameraHandle against a camera whose view volume can be worked out by hand.
 * GetFrustumPlanes returns planes in the order left, right, bottom, top, near, far with normals
 * pointing inwards, and the tests index them by that order. A point is inside when its distance to
 * all six is positive. The same planes then judge boxes, screen rays and the result of unusable
 * lens settings.
 */
#include "engine/scene/CameraHandle.h"

#include "engine/scene/SceneObject.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A camera at the origin looking along +z with a 90 degree view, so every side plane is at 45
// degrees: left x + z >= 0, right -x + z >= 0, bottom y + z >= 0, top -y + z >= 0.
struct KnownCamera
{
    // Must be declared before camera: members are initialised in declaration order, and the next
    // line already uses the object. It also keeps the component alive.
    std::shared_ptr<SceneObject> object = SceneObject::Create("Camera");
    CameraHandle* camera = object->AddComponent<CameraHandle>();
    KnownCamera()
    {
        // Half of 90 degrees has a tangent of 1, so with an aspect of 1 the view is as wide to
        // either side as it is deep, which gives the plane equations above.
        camera->FieldOfView = 90.0f;
        camera->Aspect = 1.0f;
        camera->NearClipPlane = 1.0f;
        camera->FarClipPlane = 10.0f;
    }
};

// The trace adds the plane's name to each failure, which would otherwise show bare numbers.
// Distance is the constant term: a point p is inside when Dot(Normal, p) + Distance is not
// negative.
void expectPlane(const Plane& actual, Vec3 normal, float distance, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_NEAR(actual.Normal.x, normal.x, 1e-5f);
    EXPECT_NEAR(actual.Normal.y, normal.y, 1e-5f);
    EXPECT_NEAR(actual.Normal.z, normal.z, 1e-5f);
    EXPECT_NEAR(actual.Distance, distance, 1e-4f);
}
} // namespace

TEST(CameraHandle, SixPlanesOfAKnownCameraPointInwards)
{
    KnownCamera k;
    const float s = std::sqrt(0.5f);
    auto planes = k.camera->GetFrustumPlanes();
    expectPlane(planes[0], {s, 0, s}, 0, "left");
    expectPlane(planes[1], {-s, 0, s}, 0, "right");
    expectPlane(planes[2], {0, s, s}, 0, "bottom");
    expectPlane(planes[3], {0, -s, s}, 0, "top");
    // Near at z = 1 means z - 1 >= 0, and far at z = 10 means -z + 10 >= 0, hence the constants -1
    // and 10.
    expectPlane(planes[4], {0, 0, 1}, -1, "near");
    expectPlane(planes[5], {0, 0, -1}, 10, "far");
}

TEST(CameraHandle, PlanesFollowTheSceneObject)
{
    // Turned to look along +x from (5, 0, 0): near is x >= 6, far x <= 15, left faces -z now.
    KnownCamera k;
    k.object->SetLocalPosition({5, 0, 0});
    k.object->SetLocalRotation(Quat::Euler(0, 90, 0));
    const float s = std::sqrt(0.5f);
    auto planes = k.camera->GetFrustumPlanes();
    // The quarter turn takes (s, 0, s) to (s, 0, -s). The plane still runs through the camera, so
    // the constant must cancel 5 * s at (5, 0, 0).
    expectPlane(planes[0], {s, 0, -s}, -5 * s, "left");
    expectPlane(planes[4], {1, 0, 0}, -6, "near");
    expectPlane(planes[5], {-1, 0, 0}, 15, "far");
    EXPECT_EQ(k.camera->Position(), Vec3(5, 0, 0));
}

TEST(CameraHandle, BoxJustOutsideOnePlaneFailsAndJustInsidePasses)
{
    KnownCamera k;
    auto planes = k.camera->GetFrustumPlanes();
    // Unit boxes 0.05 beyond one plane; moved 0.1 inwards each reaches into the view volume.
    struct Case
    {
        const char* Name;
        Vec3 Outside;
        Vec3 Inwards;
    };
    // For the left case the corner closest to the volume is (-5.55, 0.5, 5.5), where x + z =
    // -0.05. Moving 0.1 along +x makes it 0.05, so the box now reaches inside. The near box ends
    // at z = 0.95, then at 1.05.
    const Case cases[] = {
        {"left", {-6.05f, 0, 5}, {1, 0, 0}},   {"right", {6.05f, 0, 5}, {-1, 0, 0}},
        {"bottom", {0, -6.05f, 5}, {0, 1, 0}}, {"top", {0, 6.05f, 5}, {0, -1, 0}},
        {"near", {0, 0, 0.45f}, {0, 0, 1}},    {"far", {0, 0, 10.55f}, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(Plane::TestPlanesBox(planes, Box(c.Outside, {1, 1, 1})));
        EXPECT_TRUE(Plane::TestPlanesBox(planes, Box(c.Outside + c.Inwards * 0.1f, {1, 1, 1})));
        EXPECT_EQ(k.camera->IsVisible(Box(c.Outside, {1, 1, 1})), false);
    }
}

TEST(CameraHandle, ScreenPointRaysRunThroughTheViewVolume)
{
    KnownCamera k;
    // A shifted and tilted camera, so a ray that ignored either its position or its rotation would
    // fail.
    k.object->SetLocalPosition({1, 2, 3});
    k.object->SetLocalRotation(Quat::Euler(20, 30, 0));
    auto planes = k.camera->GetFrustumPlanes();
    Vec3 forward = k.object->WorldRotation() * Vec3{0, 0, 1};

    // Pixel (50, 50) is the middle of a 100 by 100 screen, so the ray runs along the viewing
    // direction and starts on the near plane.
    Ray centre = k.camera->ScreenPointToRay(50, 50, 100, 100);
    EXPECT_NEAR(Vec3::Dot(centre.Direction, forward), 1.0f, 1e-5f);
    EXPECT_NEAR(planes[4].GetDistanceToPoint(centre.Origin), 0.0f, 1e-4f);

    // The top-left corner of the screen lies on the left and top planes.
    Ray corner = k.camera->ScreenPointToRay(0, 0, 100, 100);
    Vec3 far = corner.GetPoint(5.0f);
    EXPECT_NEAR(planes[0].GetDistanceToPoint(far), 0.0f, 1e-4f);
    EXPECT_NEAR(planes[3].GetDistanceToPoint(far), 0.0f, 1e-4f);
    // Rules out a ray that lies on both planes merely by collapsing into the camera's position,
    // where the right plane is at distance zero too.
    EXPECT_GT(planes[1].GetDistanceToPoint(far), 0.1f);
}

TEST(CameraHandle, UnusableSettingsStillGiveAViewVolume)
{
    struct Case
    {
        const char* Name;
        float FieldOfView, Near, Far, Aspect;
    };
    // Comparisons with NaN are false, so the greater-than checks below also fail when a NaN gets
    // through.
    const float nan = std::nanf("");
    const Case cases[] = {
        {"far before near", 60, 5, 1, 1},          {"zero near", 60, 0, 10, 1},
        {"negative field of view", -30, 1, 10, 1}, {"half turn field of view", 180, 1, 10, 1},
        {"not a number", nan, nan, nan, nan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        KnownCamera k;
        k.camera->FieldOfView = c.FieldOfView;
        k.camera->NearClipPlane = c.Near;
        k.camera->FarClipPlane = c.Far;
        k.camera->Aspect = c.Aspect;
        // The lens holds the values really used, while the fields keep what was set. Half of 180
        // degrees has no finite tangent, and half of -30 has a negative one, so both need
        // replacing.
        CameraHandle::Lens lens = k.camera->GetLens();
        EXPECT_GT(lens.Near, 0.0f);
        EXPECT_GT(lens.Far, lens.Near);
        EXPECT_TRUE(std::isfinite(lens.TanHalfHeight) && lens.TanHalfHeight > 0.0f);
        // A point just beyond the near plane on the axis is inside all six planes.
        Vec3 inside{0, 0, lens.Near + (lens.Far - lens.Near) * 0.5f};
        // The point halves the depth range, for 1 to 10 at z = 5.5, and has to lie strictly
        // inside, so a flat or inverted volume fails.
        for (const Plane& plane : k.camera->GetFrustumPlanes())
            EXPECT_GT(plane.GetDistanceToPoint(inside), 0.0f);
        for (float m : k.camera->ProjectionMatrix().M)
            EXPECT_TRUE(std::isfinite(m));
    }
}
