/*
 * Checks the handover between walking and flying, and the flight itself, on top of the PlayerScene
 * fixture. A press of M makes the walking controller enable the flight controller, which looks for
 * an initialised map, lifts the body to a height derived from the map's layers and switches
 * walking off; the next press reverses this. A take-off that cannot happen leaves the player
 * walking. The enabled flags of the two controllers hold the state, and the tests read them right
 * after the frame of the press.
 */
#include "PlayerScene.h"
#include "world/MapBehaviour.h"

#include <fmt/format.h>

namespace
{
class FlightTest : public PlayerScene
{
protected:
    // An initialised map of the shipped catalogue with the given number of layers; nothing built.
    MapBehaviour* map(int height, bool initialise = true)
    {
        auto* m = scene->CreateObject("City")->AddComponent<MapBehaviour>();
        m->ModuleData = EC_SOURCE_DIR "/assets/catalogue.json";
        m->MapHeight = height;
        // An uninitialised map is still an object in the scene, which lets the tests tell a map
        // that is not ready from no map at all.
        if (initialise)
        {
            EXPECT_TRUE(m->Initialize());
        }
        return m;
    }
    // M goes down in the next frame and up in the one after: replace the script only after both.
    void pressM() { play(R"([{"frame": 0, "press": "m"}])"); }
    // Both flags are tested, so a faulty switch that leaves both controllers on, or both off,
    // satisfies neither this nor walkingOnly().
    bool flying() const { return flight->Enabled() && !walking->Enabled(); }
    bool walkingOnly() const { return walking->Enabled() && !flight->Enabled(); }
};

TEST_F(FlightTest, OnePressOfMSwitchesOnceEachWayAndTakeOffRisesAboveTheCity)
{
    struct Row
    {
        int MapHeight;
        float FlightHeight;
    };
    // The expected height is two units per layer plus two: 6 layers give 14, 3 give 8 and 1 gives
    // 4.
    const Row rows[] = {{6, 14}, {3, 8}, {1, 4}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.MapHeight);
        fresh();
        floor();
        map(row.MapHeight);
        SceneObject* body = player({3, 0, -2});
        body->SetLocalRotation(Quat::AngleAxis(30, {0, 1, 0}));
        walking->LookSensitivity = 7;
        frames(3);
        pressM();
        frames(1);
        // Were the flight controller, enabled during the frame's update pass, updated in that same
        // pass, it would see the same press and land at once.
        ASSERT_TRUE(flying());
        Vec3 p = body->WorldPosition();
        // The height is exact after a single frame because take-off places the body there at once
        // instead of climbing.
        EXPECT_EQ(p.y, row.FlightHeight);
        EXPECT_EQ(FlightController::FlightHeight(row.MapHeight), row.FlightHeight);
        EXPECT_NEAR(p.x, 3.0f, 1e-4f);
        EXPECT_NEAR(p.z, -2.0f, 1e-4f);
        // The camera is the body's first child. Its world rotation combines the body's heading of
        // 30 with its own tilt of 24.
        Quat camera = body->GetChildren().front()->WorldRotation();
        EXPECT_NEAR(Quat::Angle(camera, Quat::Euler(24, 30, 0)), 0.0f, 0.05f)
            << "pitched 24 down, heading kept";
        EXPECT_EQ(walking->CameraTilt(), FirstPersonController::SWITCH_TILT);
        frames(5);
        EXPECT_TRUE(flying());
        pressM();
        frames(1);
        EXPECT_TRUE(walkingOnly()) << "landing is not undone by the walking controller in the same frame";
        // The feet start 13 units up and need about 1.7 s, or 85 frames, to come down, so 150
        // frames leave time to settle.
        frames(150);
        EXPECT_NEAR(feet(), 0.0f, 0.03f) << "walking resumes with a fall to the ground";
        EXPECT_EQ(walking->CameraTilt(), FirstPersonController::SWITCH_TILT);
        EXPECT_NEAR(Quat::Angle(body->GetChildren().front()->LocalRotation(), Quat::Euler(24, 0, 0)), 0.0f,
                    0.05f);
    }
}

// The speed carries over from step to step, so the order of the table matters: 4, then 4 + 2 = 6,
// then 6 + 24 capped at 20, then 20 - 2 = 18, then 18 - 32 stopped at 0, then 8. Deflection scales
// the change, so half deflection loses 2 in a second.
TEST_F(FlightTest, SpeedRisesAndFallsByFourPerSecondWithinItsLimitsAndIgnoresWalls)
{
    floor();
    map(6);
    SceneObject* body = player();
    // Heading along +x; a wall across the way at flight height.
    body->SetLocalRotation(Quat::AngleAxis(90, {0, 1, 0}));
    box("Wall", {30, 14, 0}, {1, 10, 10});
    frames(2);
    pressM();
    frames(1);
    ASSERT_TRUE(flying());
    struct Step
    {
        const char* Name;
        float MoveY;
        int Frames;
        float Velocity;
    };
    const Step steps[] = {
        {"one second up", 1, 50, 4},
        {"half a second up", 1, 25, 6},
        {"held long, capped at 20", 1, 300, 20},
        {"half deflection down", -0.5f, 50, 18},
        {"held long down, not below 0", -1, 400, 0},
        {"up again", 1, 100, 8},
    };
    // The starting x is taken after take-off, and the distance is summed over all steps, so an
    // error in one step stays visible in the later ones.
    float x = body->WorldPosition().x, travelled = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.Name);
        play("[" + axis(0, "Move Y", step.MoveY) + "]");
        for (int i = 0; i < step.Frames; i++)
        {
            // Each frame glides first at the speed of the frame before, then changes speed.
            travelled += flight->Velocity * DT;
            frames(1);
            EXPECT_GE(flight->Velocity, FlightController::MIN_VELOCITY);
            EXPECT_LE(flight->Velocity, FlightController::MAX_VELOCITY);
        }
        EXPECT_NEAR(flight->Velocity, step.Velocity, 1e-3f);
        EXPECT_NEAR(body->WorldPosition().x - x, travelled, 0.02f);
        EXPECT_EQ(body->WorldPosition().y, 14.0f) << "level flight";
    }
    // The wall spans x from 29.5 to 30.5 and y from 9 to 19, squarely across the path at height
    // 14, so passing 35 means nothing stopped the body.
    EXPECT_GT(body->WorldPosition().x, 35.0f) << "flew through the wall";
    EXPECT_NEAR(body->WorldPosition().z, 0.0f, 1e-3f);
}

// Move Y is never touched, so the speed of 5 set by hand must stay as it is through the flight,
// the landing and the walk that follows.
TEST_F(FlightTest, TurningInFlightUsesTheWalkingSensitivityAndSpeedSurvivesLanding)
{
    floor();
    map(6);
    SceneObject* body = player();
    walking->LookSensitivity = 45;
    flight->Velocity = 5;
    frames(2);
    pressM();
    frames(2); // the press ends in the second frame
    play("[" + axis(0, "Look X", 1) + "," + axis(50, "Look X", 0) + "]");
    // The look input covers frames 0 to 49, giving 45 degrees. The ten frames after the release
    // would reveal a turn that goes on without input.
    frames(60);
    Vec3 forward = body->WorldRotation() * Vec3{0, 0, 1};
    EXPECT_NEAR(forward.x, std::sqrt(0.5f), 1e-3f) << "45 degrees in one second";
    EXPECT_NEAR(forward.z, std::sqrt(0.5f), 1e-3f);
    pressM();
    frames(100);
    ASSERT_TRUE(walkingOnly());
    EXPECT_EQ(flight->Velocity, 5.0f);
    pressM();
    frames(1);
    EXPECT_TRUE(flying()) << "a second take-off";
    EXPECT_EQ(body->WorldPosition().y, 14.0f);
}

// The flight controller is enabled directly instead of by M, because the walking controller
// handles that key and one row has none. On failure the flight controller has to disable itself,
// which also keeps the warning from repeating over the ten frames.
TEST_F(FlightTest, TakeOffThatCannotHappenWarnsOnceAndKeepsWalking)
{
    struct Row
    {
        const char* Name;
        bool Map, Initialised, Walking;
        const char* Reason;
    };
    const Row rows[] = {
        {"no map in the scene", false, false, true, "MapBehaviour"},
        {"map not initialised", true, false, true, "MapBehaviour"},
        {"no walking controller", true, true, false, "FirstPersonController"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.Name);
        fresh();
        floor();
        if (row.Map)
            map(6, row.Initialised);
        SceneObject* body = player();
        frames(2);
        if (!row.Walking)
            body->RemoveComponent(walking);
        LogCapture log;
        flight->SetEnabled(true);
        frames(10);
        auto warnings = log.Messages(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("'Player'"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(row.Reason), std::string::npos) << warnings[0];
        EXPECT_TRUE(log.Messages(LogLevel::Error).empty());
        EXPECT_FALSE(flight->Enabled());
        // In the row that removed the walking controller its pointer is not used again, hence the
        // condition.
        if (row.Walking)
        {
            EXPECT_TRUE(walking->Enabled());
        }
        EXPECT_NEAR(feet(), 0.0f, 0.03f) << "not lifted";
    }
}

TEST_F(FlightTest, MWithoutAMapStaysWalkingAndTheFlightControllerStartsDisabledOrNot)
{
    floor();
    SceneObject* body = player();
    frames(2);
    LogCapture log;
    play(R"([{"frame": 0, "press": "m"}, {"frame": 0, "axis": "Move Y", "value": 1}])");
    frames(50);
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
    EXPECT_TRUE(walkingOnly());
    EXPECT_EQ(walking->CameraTilt(), FirstPersonController::SWITCH_TILT);
    // One unit in 50 frames is a full second of walking at speed 1, so the refused take-off did
    // not cost a single frame of movement.
    EXPECT_NEAR(body->WorldPosition().z, 1.0f, 1e-3f) << "still walks";

    // Enabled in the scene data, the flight controller takes off as the scene starts, before any
    // map is initialised: the player starts walking.
    fresh();
    floor();
    map(6, false);
    auto* lonely = scene->CreateObject("Early Flyer");
    lonely->AddComponent<CapsuleMover>();
    lonely->CreateChild("Camera")->AddComponent<CameraHandle>();
    auto* early = lonely->AddComponent<FirstPersonController>();
    // The capture still holds the warning from the first half; clearing it lets the count below
    // cover the early flyer alone.
    log.Clear();
    auto* flyer = lonely->AddComponent<FlightController>();
    frames(2);
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
    EXPECT_TRUE(early->Enabled());
    EXPECT_FALSE(flyer->Enabled());
}
} // namespace
