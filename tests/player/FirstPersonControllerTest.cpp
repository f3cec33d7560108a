/*
 * Checks the walking controller by building a small scene, playing an input script against it and
 * comparing the resulting motion with hand-computed values. Table tests call fresh() before each
 * row, then lay the ground and call player(), and use walking or mover only after that. Script
 * frames count from the next frame to run, and 50 frames make one second. Expected values come
 * from the per-frame sums the controller makes, so many checks use tight tolerances or exact
 * equality.
 */
#include "PlayerScene.h"
#include "engine/mesh/MeshFile.h"
#include "engine/physics/MeshCollider.h"

#include <cmath>
#include <fmt/format.h>

namespace
{
using WalkingTest = PlayerScene;

// One second of walking makes the displacement equal the velocity. Input longer than 1 is scaled
// back to length 1, so (1, 1) gives 2 * 0.707 = 1.41 on each axis, while (0.5, 0.5) has length
// 0.71 and passes unchanged. Run scales the speed by 1 + 2 * Run, so 0.5 turns 2 into 4.
TEST_F(WalkingTest, SpeedFollowsDeflectionWithDiagonalsCappedAndRunTripling)
{
    const float r = std::sqrt(0.5f);
    struct Row
    {
        const char* Name;
        float MoveX, MoveY, Run;
        Vec3 Expected; // displacement over one second at MovementSpeed 2
    };
    const Row rows[] = {
        {"straight ahead", 0, 1, 0, {0, 0, 2}},
        {"diagonal is not faster", 1, 1, 0, {2 * r, 0, 2 * r}},
        {"backwards diagonal", -1, -1, 0, {-2 * r, 0, -2 * r}},
        {"half deflection stays half", 0, 0.5f, 0, {0, 0, 1}},
        {"partial diagonal stays partial", 0.5f, 0.5f, 0, {1, 0, 1}},
        {"sideways to the right", 1, 0, 0, {2, 0, 0}},
        {"running triples", 0, 1, 1, {0, 0, 6}},
        {"half run doubles", 0, 1, 0.5f, {0, 0, 4}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        fresh();
        floor();
        SceneObject* body = player();
        walking->MovementSpeed = 2;
        // The player starts about 0.01 above the floor; a few frames let it settle so that the
        // drop does not enter the measured displacement.
        frames(5);
        Vec3 start = body->WorldPosition();
        // The measured frames are 0 to 49, so the release at frame 50 falls just outside them and
        // the input is held for the whole second.
        play("[" + axis(0, "Move X", row.MoveX) + "," + axis(0, "Move Y", row.MoveY) + "," +
             axis(0, "Run", row.Run) + "," + axis(50, "Move X", 0) + "," + axis(50, "Move Y", 0) + "]");
        frames(50);
        Vec3 moved = body->WorldPosition() - start;
        EXPECT_NEAR(moved.x, row.Expected.x, 1e-3f);
        EXPECT_NEAR(moved.z, row.Expected.z, 1e-3f);
        EXPECT_NEAR(moved.y, 0.0f, 0.02f) << "walking on the flat keeps the height";
    }
}

TEST_F(WalkingTest, LookTurnsTheBodyInWorldSpaceAndTiltsTheCameraWithinLimits)
{
    struct Row
    {
        const char* Name;
        float LookX, LookY;
        int Frames;
        float Heading; // degrees from +z towards +x
        float Tilt;
    };
    // LookSensitivity 60: one second at full deflection is 60 degrees.
    const Row rows[] = {
        {"looking up stops at -90", 0, 1, 100, 0, -90},
        {"looking down stops at 90", 0, -1, 100, 0, 90},
        {"half a second up", 0, 1, 25, 0, -30},
        {"turning right", 1, 0, 75, 90, 0},
        {"turning left", -1, 0, 75, -90, 0},
        {"both at once", 1, -0.5f, 50, 60, 30},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        fresh();
        floor();
        SceneObject* body = player();
        walking->LookSensitivity = 60;
        // A tilted body shows that turning happens about the world's up axis, not the body's.
        body->SetLocalRotation(Quat::AngleAxis(10, {1, 0, 0}));
        frames(2);
        play("[" + axis(0, "Look X", row.LookX) + "," + axis(0, "Look Y", row.LookY) + "]");
        // The extremes are gathered frame by frame because a tilt that overshot the limit and was
        // pulled back later would look right at the end.
        float lowest = 0, highest = 0;
        for (int i = 0; i < row.Frames; i++)
        {
            frames(1);
            lowest = std::min(lowest, walking->CameraTilt());
            highest = std::max(highest, walking->CameraTilt());
        }
        EXPECT_NEAR(walking->CameraTilt(), row.Tilt, 1e-3f);
        EXPECT_GE(lowest, -90.0f);
        EXPECT_LE(highest, 90.0f);
        if (std::fabs(row.Tilt) == 90.0f)
        {
            EXPECT_EQ(walking->CameraTilt(), row.Tilt) << "the limit is reached exactly";
        }
        // The heading stands on the left, so it is applied after the 10 degree lean and turns
        // about the world's up axis. The other order would turn about the leaning axis and end in
        // a different rotation.
        Quat expectedBody = Quat::AngleAxis(row.Heading, {0, 1, 0}) * Quat::AngleAxis(10, {1, 0, 0});
        EXPECT_NEAR(Quat::Angle(body->WorldRotation(), expectedBody), 0.0f, 0.05f);
        Quat expectedCamera = Quat::AngleAxis(row.Tilt, {1, 0, 0});
        // The tilt is compared in the camera's local space, which keeps the body's heading and
        // lean out of it.
        EXPECT_NEAR(Quat::Angle(walking->CameraObject()->LocalRotation(), expectedCamera), 0.0f, 0.05f);
    }
}

TEST_F(WalkingTest, FallsUnderGravityLandsAndNeverGathersDownwardSpeedWhileStanding)
{
    floor();
    // The body starts 3 units up: the ground test must not take the player's own capsule for
    // ground, or it would hover.
    SceneObject* body = player({0, 3, 0});
    frames(25);
    float g = -FirstPersonController::GRAVITY;
    // After n frames the speed is g dt n and the drop the sum of the speeds times dt.
    EXPECT_NEAR(walking->VerticalSpeed(), -g * DT * 25, 1e-3f);
    // With the gravity of 9.18 that the jump test also assumes, 1 + 2 + ... + 25 = 325 steps of
    // 9.18 * 0.0004 make a drop of about 1.19 units. The body is therefore still in free fall
    // here.
    EXPECT_NEAR(3.01f - feet(), g * DT * DT * 25 * 26 / 2, 1e-3f);
    EXPECT_NEAR(walking->TimeInAir(), 0.5f, 1e-4f);
    // A fall of 3 units takes about 0.81 s, or 41 frames, so the body has long been standing after
    // 100 frames in all.
    frames(75);
    EXPECT_NEAR(feet(), 0.0f, 0.03f) << "landed on the floor";
    EXPECT_NEAR(body->WorldPosition().x, 0.0f, 1e-4f);
    float slowest = 0;
    for (int i = 0; i < 100; i++)
    {
        frames(1);
        slowest = std::min(slowest, walking->VerticalSpeed());
        EXPECT_EQ(walking->TimeInAir(), 0.0f);
    }
    // One frame of gravity, about -0.18, is the most that may show. Without the reset, 100
    // standing frames would build up about -18, and the body would shoot down on stepping off an
    // edge.
    EXPECT_GE(slowest, FirstPersonController::GRAVITY * DT - 1e-5f) << "reset on every grounded frame";
    EXPECT_NEAR(feet(), 0.0f, 0.03f);
}

// A jump locks further jumps until the axis falls strictly below 0.1, and a jump needs a value
// strictly above 0.1. With 1 at frame 5, 0.1 at frame 8 and 0.2 at frame 60 the lock never opens,
// so there is one jump. With 0.09 at frame 8 it opens, and 0.11 at frame 60 gives the second. The
// lock is still set at the end if the axis was not released after the last jump.
TEST_F(WalkingTest, OneJumpPerPressWithTheThresholdDecidingRelease)
{
    struct Row
    {
        const char* Name;
        std::vector<std::pair<int, float>> JumpAxis; // frame, value
        int Jumps;
        bool LockedAtEnd;
    };
    // JumpStrength 3: a jump lasts about 0.65 s (33 frames).
    const Row rows[] = {
        {"held for two seconds", {{5, 1}}, 1, true},
        {"pressed again in the air", {{5, 1}, {8, 0}, {12, 1}, {15, 0}}, 1, false},
        {"pressed again after landing", {{5, 1}, {8, 0}, {60, 1}, {63, 0}}, 2, false},
        {"exactly 0.1 does not release", {{5, 1}, {8, 0.1f}, {60, 0.2f}}, 1, true},
        {"exactly 0.1 does not jump", {{5, 0.1f}}, 0, false},
        {"just below and above the threshold", {{5, 1}, {8, 0.09f}, {60, 0.11f}}, 2, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        fresh();
        floor();
        player();
        walking->JumpStrength = 3;
        std::string events = "[";
        // A length of 1 means only the opening bracket is there, so the comma is left out before
        // the first event.
        for (auto [frame, value] : row.JumpAxis)
            events += (events.size() > 1 ? "," : "") + axis(frame, "Jump", value);
        play(events + "]");
        int jumps = 0;
        float highest = 0;
        // A jump from frame 5 lands near frame 38, before the second press at 60, and one from
        // frame 60 lands near 93. The run of 110 frames thus ends with the player on the ground in
        // every row.
        for (int i = 0; i < 110; i++)
        {
            frames(1);
            // A jump sets the speed last in the frame's vertical step; nothing else lands on it.
            jumps += walking->VerticalSpeed() == walking->JumpStrength;
            highest = std::max(highest, feet());
        }
        EXPECT_EQ(jumps, row.Jumps);
        EXPECT_EQ(walking->JumpLocked(), row.LockedAtEnd);
        EXPECT_NEAR(feet(), 0.0f, 0.03f) << "back on the ground";
        if (row.Jumps > 0)
        {
            // The formula gives 9 / 18.36 = 0.49 units. Moving in frames of 0.02 s shifts the peak
            // by about v * dt / 2 = 0.03, which the tolerance covers.
            EXPECT_NEAR(highest, 9.0f / (2 * 9.18f), 0.06f) << "a jump of strength 3 rises v^2 / 2g";
        }
        else
        {
            EXPECT_LT(highest, 0.02f);
        }
    }
}

// A player who walks off an edge can still jump for a short while: the rows place the limit
// between 0.44 s and 0.7 s in the air. The ledge's top is at height 0 and the pit's at -40, so the
// player is still falling when the late press comes.
TEST_F(WalkingTest, JumpingStaysPossibleBrieflyAfterWalkingOffAnEdge)
{
    struct Row
    {
        const char* Name;
        int FramesAfterLeaving;
        bool Jumps;
    };
    const Row rows[] = {
        {"0.2 s after leaving the ledge", 10, true},
        {"0.44 s after leaving the ledge", 22, true},
        {"0.7 s after leaving the ledge", 35, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        fresh();
        // A ledge ending at z = 1 above a floor far below.
        box("Ledge", {0, -0.5f, -4}, {4, 1, 10});
        box("Pit", {0, -40.5f, 0}, {40, 1, 40});
        player();
        walking->MovementSpeed = 4;
        play("[" + axis(0, "Move Y", 1) + "]");
        int guard = 0;
        // The guard ends the loop after 100 frames if the player never leaves the ledge, and the
        // assertion after it then reports that instead of the test hanging.
        while (walking->TimeInAir() == 0.0f && guard++ < 100)
            frames(1);
        ASSERT_GT(walking->TimeInAir(), 0.0f) << "walked off the ledge";
        // The loop stops after the first frame in the air. Another FramesAfterLeaving - 1 frames
        // bring the air time to FramesAfterLeaving * DT, for example 10 * 0.02 = 0.2 s, and the
        // press arrives in the very next frame.
        play("[" + axis(row.FramesAfterLeaving - 1, "Jump", 1) + "]");
        frames(row.FramesAfterLeaving - 1);
        float airBefore = walking->TimeInAir();
        float speedBefore = walking->VerticalSpeed();
        frames(1);
        EXPECT_NEAR(airBefore, DT * row.FramesAfterLeaving, 0.03f);
        EXPECT_LT(speedBefore, 0.0f) << "was falling";
        EXPECT_EQ(walking->VerticalSpeed() == walking->JumpStrength, row.Jumps);
        // A press that comes too late leaves the lock open, because the lock belongs to a jump
        // that happened and not to the press.
        EXPECT_EQ(walking->JumpLocked(), row.Jumps);
    }
}

// Jump is pressed in the same frame with a large strength, so any share of it in the climb would
// show at once. The jetpack is on from frame 3 to frame 52.
TEST_F(WalkingTest, JetpackClimbsAtItsOwnSpeedWhateverGravityAndJumpSay)
{
    floor();
    player();
    walking->JumpStrength = 7;
    play("[" + axis(3, "Jetpack", 1) + "," + axis(3, "Jump", 1) + "," + axis(53, "Jetpack", 0) + "]");
    // These four frames include the first one with the jetpack on, so the 49 that follow lie
    // wholly inside the climb and must each gain the same height.
    frames(4);
    float before = feet();
    for (int i = 0; i < 49; i++)
    {
        frames(1);
        EXPECT_NEAR(feet() - before, FirstPersonController::JETPACK_SPEED * DT, 1e-4f) << "frame " << i;
        before = feet();
    }
    // The 50 jetpack frames together last one second, so the height of 2 is also the climbing
    // speed per second.
    EXPECT_NEAR(feet(), 2.0f, 0.05f);
    frames(100);
    EXPECT_NEAR(feet(), 0.0f, 0.03f) << "falls back once released";
}

TEST_F(WalkingTest, ClimbsTheCityStaircaseToTheLayerAbove)
{
    // The block kit's staircase (foot at -z, nine steps of 0.2 up to +z) and its landing one
    // layer up, as meshes: the capsule meets the steps' edges, and the landing's last riser is
    // 0.4 high, which the city's player steps with a StepOffset of 0.5.
    auto place = [&](const char* file, Vec3 centre)
    {
        SceneObject* o = scene->CreateObject(file);
        o->SetLocalPosition(centre);
        o->AddComponent<MeshCollider>()->Mesh = std::make_shared<TriangleMesh>(
            MeshFile::Load(EC_SOURCE_DIR "/assets/blocks/" + std::string(file)));
    };
    // The tops line up as the climb needs: the street at 0.2, nine steps to 1.8, then the 0.4
    // riser to the landing and the deck at 2.2.
    box("Street", {0, 0.1f, -2}, {2, 0.2f, 2});
    place("stairs.obj", {0, 1, 0});
    place("stairs-top.obj", {0, 3, 0});
    box("Deck", {0, 2.1f, 2}, {1.2f, 0.2f, 2});
    player({0, 0.2f, -2});
    mover->StepOffset = 0.5f;
    walking->MovementSpeed = 1.5f;
    play("[" + axis(0, "Move Y", 1) + "]");
    // At 1.5 units per second, 140 frames cover at most 4.2 units, from z = -2 to 2.2. That is
    // enough to pass 1.5 but not to walk off the deck, which ends at z = 3.
    for (int i = 0; i < 140; i++)
    {
        frames(1);
        // Checked in each frame so that a climb made by pushing through the steps, instead of
        // stepping onto them, is caught on the way.
        ASSERT_LT(mover->OverlapDepth(), 0.02f) << "frame " << i;
    }
    EXPECT_GT(mover->Object()->WorldPosition().z, 1.5f) << "reached the deck beyond the landing";
    EXPECT_NEAR(feet(), 2.2f, 0.05f);
    EXPECT_NEAR(mover->Object()->WorldPosition().x, 0.0f, 1e-3f);
}

// The walker is put together by hand so that parts can be left out. With neither part present the
// single warning names the capsule, so the capsule is reported ahead of the camera.
TEST_F(WalkingTest, MissingCapsuleOrCameraWarnsOnceNamingTheObjectAndDoesNothing)
{
    struct Row
    {
        const char* Name;
        bool Capsule, Camera;
        const char* Missing;
    };
    const Row rows[] = {
        {"no capsule", false, true, "CapsuleMover"},
        {"no camera", true, false, "camera"},
        {"neither", false, false, "CapsuleMover"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        fresh();
        floor();
        SceneObject* body = scene->CreateObject("Lonely Walker");
        body->SetLocalPosition({0, 1.01f, 0});
        if (row.Capsule)
            body->AddComponent<CapsuleMover>();
        auto* controller = body->AddComponent<FirstPersonController>();
        // The row without a camera still has a child object, which shows that a child alone does
        // not count: it has to carry a CameraHandle.
        if (row.Camera)
            body->CreateChild("Camera")->AddComponent<CameraHandle>();
        else
            body->CreateChild("Eyes");
        LogCapture log;
        play("[" + axis(0, "Move Y", 1) + "," + axis(0, "Look X", 1) + "," + R"({"frame": 5, "press": "m"})" +
             "]");
        frames(20);
        auto warnings = log.Messages(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("'Lonely Walker'"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(row.Missing), std::string::npos) << warnings[0];
        EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
        // The start is 0.01 above the floor and the comparison is exact, so even one frame of
        // gravity or walking would fail it.
        EXPECT_EQ(body->WorldPosition(), (Vec3{0, 1.01f, 0}));
        EXPECT_EQ(body->WorldRotation(), Quat::Identity());
        EXPECT_EQ(controller->CameraTilt(), 0.0f);
    }
}

TEST_F(WalkingTest, TheCursorIsHiddenAndConfinedWhileThePlayerIsAround)
{
    floor();
    SceneObject* body = player();
    // The cursor is first put into the opposite state, so the checks cannot pass on whatever state
    // was there before.
    Input::SetCursorVisible(true);
    Input::SetCursorLocked(false);
    frames(1);
    EXPECT_FALSE(Input::CursorVisible());
    EXPECT_TRUE(Input::CursorLocked());
    play(R"([{"frame": 0, "press": "m"}])"); // a refused take-off: no map here
    frames(2);
    EXPECT_TRUE(Input::CursorLocked()) << "still walking";
    body->Destroy();
    frames(1);
    EXPECT_TRUE(Input::CursorVisible()) << "back for the menu that follows";
    EXPECT_FALSE(Input::CursorLocked());
}

// The camera tilt is set on the press itself, before it is known whether a flight can follow.
// Having no flight controller is accepted silently, unlike a refused take-off in the flight tests,
// which logs a warning.
TEST_F(WalkingTest, MWithoutAFlightControllerOnlyTiltsTheCamera)
{
    floor();
    SceneObject* body = player({0, 0, 0}, false);
    LogCapture log;
    play(R"([{"frame": 5, "press": "m"}])");
    frames(10);
    EXPECT_EQ(walking->CameraTilt(), FirstPersonController::SWITCH_TILT);
    EXPECT_TRUE(walking->Enabled());
    EXPECT_NEAR(feet(), 0.0f, 0.03f);
    EXPECT_NEAR(body->WorldPosition().z, 0.0f, 1e-5f);
    EXPECT_TRUE(log.Messages(LogLevel::Warning).empty());
}
} // namespace
