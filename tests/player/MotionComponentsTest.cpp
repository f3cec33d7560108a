/*
 * Pins down the components that push, chase, follow, face and copy objects by running small scenes
 * written as JSON text. Body() and Scene() assemble the text, Start() loads it, Play() supplies
 * key events and Run() advances frames, after which positions and velocities are read back by
 * object name. The tables call NewEngine() before each Start(), so no case inherits speed or held
 * keys. The last test combines the components in one level and compares it with a step-by-step sum
 * and with a second run of itself.
 */
#include "SceneFixture.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/PrimitiveRenderer.h"
#include "player/AccelerateTowards.h"
#include "player/PlayerComponents.h"

#include <cmath>
#include <fmt/format.h>

namespace
{
class MotionComponentsTest : public SceneFixture
{
protected:
    // Component types are registered before a test loads a scene, because the scene text refers to
    // them by type name. The defaults make one physics step per frame.
    explicit MotionComponentsTest(float frame = 0.02f, float step = 0.02f) : SceneFixture(frame, step)
    {
        PrimitiveRenderer::RegisterComponents();
        RegisterPlayerComponents();
    }

    // A floating body (no gravity, no damping) carrying the given components.
    static std::string Body(const std::string& name, const std::string& components,
                            const std::string& position = "[0, 0, 0]")
    {
        // Doubled braces are literal braces to the formatter. The extra components follow the
        // collider in the same list, so the comma is added only when there are some; a trailing
        // one would make the JSON invalid.
        return fmt::format(R"({{"name": "{}", "position": {}, "components": [
            {{"type": "PhysicsBody", "UseGravity": false, "AngularDamping": 0}},
            {{"type": "SphereCollider", "Radius": 0.25}}{}]}})",
                           name, position, components.empty() ? "" : ", " + components);
    }
    static std::string Scene(const std::vector<std::string>& objects)
    {
        std::string text = R"({"objects": [)";
        for (size_t i = 0; i < objects.size(); i++)
            text += (i ? ", " : "") + objects[i];
        return text + "]}";
    }
    // Meant for objects that carry a PhysicsBody: both lookups are used without a check.
    Vec3 Velocity(const std::string& path) const
    {
        return Find(path)->GetComponent<PhysicsBody>()->Velocity();
    }
};

struct PushCase
{
    const char* Name;
    const char* Component;
    const char* Held; // keys held through the run, as an input script's keyDown events
    float Gain;       // multiples of v3Force gained per physics step
};

// The force is added to the velocity whole at each step, not scaled by the step length. Forty
// steps of 0.5 give 20 units per second, where scaling by 0.02 would give 0.4. Positive and
// negative keys are judged independently, so holding both, or using one key for both, adds and
// subtracts the same amount and leaves 0.
TEST_F(MotionComponentsTest, KeyPushesAddTheirWholeForceAtEveryStepWhileHeld)
{
    const PushCase cases[] = {
        {"constant push, no key", R"({"type": "AddConstantVelocity", "v3Force": [0.5, 0, -0.25]})", "", 1},
        {"positive key",
         R"({"type": "AddPlayerControlledVelocity", "v3Force": [0.5, 0, -0.25], "keyPositive": 119, "keyNegative": 115})",
         "w", 1},
        {"negative key",
         R"({"type": "AddPlayerControlledVelocity", "v3Force": [0.5, 0, -0.25], "keyPositive": 119, "keyNegative": 115})",
         "s", -1},
        {"both keys",
         R"({"type": "AddPlayerControlledVelocity", "v3Force": [0.5, 0, -0.25], "keyPositive": 119, "keyNegative": 115})",
         "ws", 0},
        {"one key for both",
         R"({"type": "AddPlayerControlledVelocity", "v3Force": [0.5, 0, -0.25], "keyPositive": 119, "keyNegative": 119})",
         "w", 0},
        {"no key held",
         R"({"type": "AddPlayerControlledVelocity", "v3Force": [0.5, 0, -0.25], "keyPositive": 119, "keyNegative": 115})",
         "", 0},
        {"second player, joystick set",
         R"({"type": "MoveOneButton", "v3Force": [0.5, 0, -0.25], "keyPositive": 119, "keyNegative": 115, "Joystick": "Stick"})",
         "w", 1},
        {"second player, both keys",
         R"({"type": "MoveOneButton", "v3Force": [0.5, 0, -0.25], "keyPositive": 119, "keyNegative": 115})",
         "ws", 0},
    };
    for (const PushCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        NewEngine();
        // The joystick object is in the scene for all cases, though only one component refers to
        // it; that case must still gain the same as without a joystick.
        Start({Scene(
            {Body("Mover", c.Component), R"({"name": "Stick", "components": [{"type": "UIJoystick"}]})"})});
        std::string events;
        // Each character becomes its own keyDown event at frame 0 and is never released. An empty
        // string leaves the event list empty, which is the case of no key held.
        for (const char* key = c.Held; *key; key++)
            events += fmt::format(R"({}{{"frame": 0, "keyDown": "{}"}})", events.empty() ? "" : ", ", *key);
        Play(R"({"events": [)" + events + "]}");
        Run(40);
        Vec3 v = Velocity("Mover");
        EXPECT_FLOAT_EQ(v.x, 40 * c.Gain * 0.5f);
        EXPECT_FLOAT_EQ(v.z, 40 * c.Gain * -0.25f);
        EXPECT_FLOAT_EQ(v.y, 0.0f);
    }
}

// Frame time and step length apart: the pushes count steps, the homing counts seconds.
struct RateCase
{
    float Frame;
    float Step;
    // Frame times Frames is 1 in each case, for example 0.05 * 20 or 0.04 * 25.
    int Frames; // one second of game time
};

// Homing adds fSpeed times the step length, so one second gives 3 whatever the step. A push adds
// its force once per step, so the same second gives 0.1 * 50 = 5 at a step of 0.02 and 0.1 * 100 =
// 10 at 0.01. The target is 1000 units away, so the homing object moves only a little towards it
// and its direction stays the same.
TEST_F(MotionComponentsTest, HomingGainsPerSecondAndPushesPerStep)
{
    const RateCase cases[] = {
        {0.02f, 0.02f, 50}, {0.05f, 0.02f, 20}, {0.01f, 0.01f, 100}, {0.04f, 0.01f, 25}};
    for (const RateCase& c : cases)
    {
        SCOPED_TRACE(fmt::format("frame {} step {}", c.Frame, c.Step));
        NewEngine(c.Frame, c.Step);
        Start({Scene(
            {Body("Homer", R"({"type": "AccelerateTowards", "fSpeed": 3, "transTowards": "Target"})"),
             R"({"name": "Target", "position": [0, 0, 1000]})",
             Body("Pusher", R"({"type": "AddConstantVelocity", "v3Force": [0.1, 0, 0]})", "[50, 0, 0]")})});
        Run(c.Frames);
        EXPECT_NEAR(Velocity("Homer").z, 3.0f, 1e-3f) << "the homing gain per second ignores the frame rate";
        // Rounding turns 1 / 0.02 into a whole number of steps, because the float quotient need
        // not be exactly 50.
        EXPECT_NEAR(Velocity("Pusher").x, 0.1f * std::round(1.0f / c.Step), 1e-4f)
            << "one push per physics step";
    }
}

// The seeker has no target and takes the object moved by the player's keys. Half a second at 2 per
// second gives a speed of about 1 towards it.
TEST_F(MotionComponentsTest, HomingFindsThePlayerOnlyWhenNoTargetIsSetAndStandsStillOnTheTarget)
{
    Start({Scene(
        {Body("Player", R"({"type": "AddPlayerControlledVelocity"})", "[10, 0, 0]"),
         Body("Seeker", R"({"type": "AccelerateTowards", "fSpeed": 2})"),
         Body("Loyal", R"({"type": "AccelerateTowards", "fSpeed": 2, "transTowards": "Post"})", "[0, 5, 0]"),
         R"({"name": "Post", "position": [0, 5, -10]})",
         Body("On Spot", R"({"type": "AccelerateTowards", "fSpeed": 2, "transTowards": "Spot"})",
              "[3, 3, 3]"),
         R"({"name": "Spot", "position": [3, 3, 3]})"})});
    Run(25);
    EXPECT_EQ(Find("Seeker")->GetComponent<AccelerateTowards>()->transTowards.Get(), Find("Player"));
    EXPECT_GT(Velocity("Seeker").x, 0.9f);
    EXPECT_NEAR(Velocity("Loyal").z, -1.0f, 1e-3f) << "a configured target is homed on, the player ignored";
    // The player lies off to the side along x, so any pull from it would leave a trace here; exact
    // zero shows there was none.
    EXPECT_FLOAT_EQ(Velocity("Loyal").x, 0.0f);
    // The direction to a target at the same position has no length. It has to count as zero, since
    // dividing by that length would fill the velocity with invalid numbers.
    EXPECT_EQ(Velocity("On Spot"), Vec3()) << "standing on the target adds nothing";
}

TEST_F(MotionComponentsTest, MissingPiecesWarnOnceAndChangeNothing)
{
    Start({Scene(
        {R"({"name": "No Body", "components": [{"type": "AddConstantVelocity", "v3Force": [1, 0, 0]},
                     {"type": "AddPlayerControlledVelocity", "keyPositive": 119}, {"type": "MoveOneButton", "keyPositive": 119},
                     {"type": "AccelerateTowards", "fSpeed": 1, "transTowards": "Lost"}]})",
         R"({"name": "Lost"})",
         R"({"name": "Lonely", "components": [{"type": "NewBehaviourScript"}, {"type": "CameraFollowPLayer_2"},
                     {"type": "CopyPosition"}]})"})});
    Play(R"({"events": [{"frame": 0, "keyDown": "w"}]})");
    // Removing the target before the first step leaves this AccelerateTowards without a body and
    // without a target. It reports the body alone, which keeps the total at four.
    Find("Lost")->Destroy();
    Run(30);
    // One warning for each of the four components without a body, not one per step.
    EXPECT_EQ(CountLogged(LogLevel::Warning, "No Body: "), 4u);
    EXPECT_EQ(CountLogged(LogLevel::Warning, "AccelerateTowards has no PhysicsBody"), 1u);
    for (const char* type :
         {"NewBehaviourScript has no", "CameraFollowPLayer_2 has no", "CopyPosition has no"})
        EXPECT_EQ(CountLogged(LogLevel::Warning, std::string("Lonely: ") + type), 1u) << type;
    EXPECT_EQ(Find("Lonely")->WorldPosition(), Vec3());

    // Without a target and without an object moved by the player's keys, homing does nothing.
    Start({Scene({Body("Nobody To Chase", R"({"type": "AccelerateTowards", "fSpeed": 1})")})});
    Run(30);
    // The log runs on from the first scene, so the object's name in the searched text keeps the
    // two halves apart.
    EXPECT_EQ(CountLogged(LogLevel::Warning, "Nobody To Chase: AccelerateTowards has no target"), 1u);
    EXPECT_EQ(Velocity("Nobody To Chase"), Vec3());
    EXPECT_TRUE(log->Messages(LogLevel::Error).empty());
}
// Remaining is (1 - s) cubed, with s being Smooth limited to the range 0 to 1.
struct FollowCase
{
    float Smooth;
    float Remaining; // fraction of the start distance left after three steps
};

TEST_F(MotionComponentsTest, FollowCameraClosesTheFractionPerStepAndAlwaysFacesTheTarget)
{
    // A factor of 0.5 leaves 0.5 * 0.5 * 0.5 = 0.125 after three steps. Values above 1 count as 1
    // and arrive in the first step without overshooting, and negative ones count as 0, so the
    // camera stays put instead of backing away.
    const FollowCase cases[] = {{0.125f, 0.875f * 0.875f * 0.875f},
                                {1.0f, 0.0f},
                                {3.0f, 0.0f},
                                {0.0f, 1.0f},
                                {-2.0f, 1.0f},
                                {0.5f, 0.125f}};
    for (const FollowCase& c : cases)
    {
        SCOPED_TRACE(fmt::format("smoothSpeed {}", c.Smooth));
        NewEngine();
        Start({Scene(
            {R"({"name": "Target", "position": [4, 0, 8]})",
             fmt::format(
                 R"({{"name": "Camera", "position": [4, 10, -10], "components": [{{"type": "CameraFollowPLayer_2",
                          "target": "Target", "offset": [0, 2, -4], "smoothSpeed": {}}}]}})",
                 c.Smooth)})});
        Run(3);
        SceneObject* camera = Find("Camera");
        // The camera aims for the target's position plus the offset: (4, 0, 8) + (0, 2, -4).
        Vec3 desired{4, 2, 4};
        Vec3 start{4, 10, -10};
        // For 0.5 the start lies (0, 8, -14) from the goal, an eighth of which is (0, 1, -1.75),
        // so the camera should be at (4, 3, 2.25).
        Vec3 expected = desired + (start - desired) * c.Remaining;
        EXPECT_NEAR(Vec3::Distance(camera->WorldPosition(), expected), 0.0f, 1e-4f);
        Vec3 forward = camera->WorldRotation() * Vec3{0, 0, 1};
        // The direction is taken from where the camera ended up. A rotation computed before the
        // move would point from the old place and miss the target.
        Vec3 toTarget = (Vec3{4, 0, 8} - camera->WorldPosition()).Normalized();
        EXPECT_NEAR(Vec3::Dot(forward, toTarget), 1.0f, 1e-4f) << "faces the target after the move";
    }
}

// At zero distance there is no direction to face, so the rotation must be left alone instead of
// being reset or made invalid.
TEST_F(MotionComponentsTest, FacingATargetAtTheOwnPositionKeepsTheRotation)
{
    // The turret stands on its target; the camera snaps onto its target with no offset.
    Start({Scene(
        {R"({"name": "Turret", "position": [1, 2, 3], "rotation": [0, 70, 0],
                      "components": [{"type": "NewBehaviourScript", "ThePlayer": "Here"}]})",
         R"({"name": "Here", "position": [1, 2, 3]})",
         R"({"name": "Camera", "rotation": [20, 30, 0], "components": [{"type": "CameraFollowPLayer_2",
                      "target": "Here", "smoothSpeed": 1}]})",
         R"({"name": "Watcher", "position": [1, 2, -7], "components": [{"type": "NewBehaviourScript", "ThePlayer": "Here"}]})"})});
    Run(5);
    Vec3 turret = Find("Turret")->WorldRotation().EulerAngles();
    EXPECT_NEAR(turret.y, 70.0f, 1e-3f);
    EXPECT_EQ(Find("Camera")->WorldPosition(), (Vec3{1, 2, 3}));
    // The camera starts at the origin and reaches its target in the first step. Its original
    // angles survive only because it turns after moving; turning first would have aimed it from
    // the origin at (1, 2, 3).
    Vec3 camera = Find("Camera")->WorldRotation().EulerAngles();
    EXPECT_NEAR(camera.x, 20.0f, 1e-3f);
    EXPECT_NEAR(camera.y, 30.0f, 1e-3f);
    Vec3 forward = Find("Watcher")->WorldRotation() * Vec3{0, 0, 1};
    EXPECT_NEAR(forward.z, 1.0f, 1e-5f) << "an object elsewhere still turns to face the target";
}

TEST_F(MotionComponentsTest, CopyPositionTakesThePositionOnly)
{
    Start({Scene({R"({"name": "Leader", "position": [0, 0, 0], "rotation": [0, 45, 0], "components": [
                      {"type": "PhysicsBody", "UseGravity": false, "Velocity": [2, 0, 1]}, {"type": "SphereCollider"}]})",
                  R"({"name": "Shadow", "position": [9, 9, 9], "rotation": [10, 20, 30], "scale": [2, 3, 4],
                      "components": [{"type": "CopyPosition", "transTarget": "Leader"}]})"})});
    // Taken before the run for comparison afterwards. The leader is turned by 45 degrees, so a
    // copied rotation would be noticed.
    Quat rotation = Find("Shadow")->WorldRotation();
    Run(20);
    // Exact equality with a moving leader means the copy is made after the physics step of the
    // same frame; a copy made before it would trail by one step of movement.
    EXPECT_EQ(Find("Shadow")->WorldPosition(), Find("Leader")->WorldPosition());
    EXPECT_GT(Find("Shadow")->WorldPosition().x, 0.5f);
    EXPECT_EQ(Find("Shadow")->WorldRotation(), rotation);
    EXPECT_EQ(Find("Shadow")->LocalScale(), (Vec3{2, 3, 4}));
}

// A small level with all seven: the player pushed by keys, a chaser homing on it, a drifting
// block, a second player, a turret facing the player, the follow camera and a marker on the
// player. Zero gravity and no damping keep the end state computable.
const char* MOTION_LEVEL = R"({"objects": [
  {"name": "Player", "components": [{"type": "PhysicsBody", "UseGravity": false}, {"type": "SphereCollider", "Radius": 0.4},
     {"type": "AddPlayerControlledVelocity", "v3Force": [0, 0, 0.05], "keyPositive": 119, "keyNegative": 115},
     {"type": "AddPlayerControlledVelocity", "v3Force": [0.05, 0, 0], "keyPositive": 100, "keyNegative": 97}]},
  {"name": "Chaser", "position": [0, 0, -20], "components": [{"type": "PhysicsBody", "UseGravity": false},
     {"type": "SphereCollider", "Radius": 0.4}, {"type": "AccelerateTowards", "fSpeed": 4}]},
  {"name": "Drifter", "position": [30, 0, 0], "components": [{"type": "PhysicsBody", "UseGravity": false},
     {"type": "SphereCollider", "Radius": 0.4}, {"type": "AddConstantVelocity", "v3Force": [0, 0.01, 0]}]},
  {"name": "Second", "position": [-30, 0, 0], "components": [{"type": "PhysicsBody", "UseGravity": false},
     {"type": "SphereCollider", "Radius": 0.4}, {"type": "MoveOneButton", "v3Force": [0, 0, -0.02], "keyPositive": 1073741906,
     "keyNegative": 1073741905, "AThing": "Player"}]},
  {"name": "Turret", "position": [0, 5, 40], "components": [{"type": "NewBehaviourScript", "ThePlayer": "Player"}]},
  {"name": "Camera", "position": [0, 20, -30], "components": [{"type": "Camera"},
     {"type": "CameraFollowPLayer_2", "target": "Player", "offset": [0, 6, -8]}]},
  {"name": "Marker", "components": [{"type": "CopyPosition", "transTarget": "Player"}]}
]})";

// Holds w for frames 0 to 49, d for 50 to 79, a for 50 to 59 and up for 0 to 99. The overlap of d
// and a tests cancelling, and up drives the second player while the first one is moving.
const char* MOTION_SCRIPT = R"({"events": [{"frame": 0, "keyDown": "w"}, {"frame": 50, "keyUp": "w"},
  {"frame": 50, "keyDown": "d"}, {"frame": 50, "keyDown": "a"}, {"frame": 60, "keyUp": "a"}, {"frame": 80, "keyUp": "d"},
  {"frame": 0, "keyDown": "up"}, {"frame": 100, "keyUp": "up"}]})";

// Positions holds the four bodies in the order of the name list, then the camera at index 4 and
// the marker at index 5. Velocities covers the four bodies only, so the two lists share indices 0
// to 3.
struct MotionState
{
    std::vector<Vec3> Positions;
    std::vector<Vec3> Velocities;
    Quat TurretRotation;
};

TEST_F(MotionComponentsTest, SmallLevelOfTheSevenReachesItsKnownEndStateBitForBitTwice)
{
    const char* bodies[] = {"Player", "Chaser", "Drifter", "Second"};
    // Each call starts from a new engine and loads level and script again, so the two results can
    // differ only if something outside the scene influences the run.
    auto run = [&]
    {
        NewEngine();
        Start({MOTION_LEVEL});
        Play(MOTION_SCRIPT);
        Run(150);
        MotionState state;
        for (const char* name : bodies)
        {
            state.Positions.push_back(Find(name)->WorldPosition());
            state.Velocities.push_back(Velocity(name));
        }
        state.Positions.push_back(Find("Camera")->WorldPosition());
        state.Positions.push_back(Find("Marker")->WorldPosition());
        state.TurretRotation = Find("Turret")->WorldRotation();
        return state;
    };
    MotionState first = run();
    // Steps n = 1..150 run before the frame's updates; a key held in frames [a, b) pushes in steps a+1..b.
    const float dt = 0.02f;
    // Repeats the engine's arithmetic for one axis. For the player's z, 50 pushes of 0.05 give a
    // speed of 2.5. The first 50 steps cover 0.05 * 1275 * 0.02 = 1.275 units and the other 100
    // cover 5, so the result is 6.275.
    auto pushed = [&](int from, int to, float force, int steps)
    {
        // Velocity after each step, summed times dt, for pushes in steps from+1..to.
        float distance = 0, v = 0;
        for (int n = 1; n <= steps; n++)
        {
            // The speed changes before the distance is added, so a push already moves the body in
            // its own step. Swapping the two would lose one step of movement per push.
            if (n > from && n <= to)
                v += force;
            distance += v * dt;
        }
        return std::pair(v, distance);
    };
    auto [playerVz, playerZ] = pushed(0, 50, 0.05f, 150);
    // d held from 50 to 80, a from 50 to 60: the two cancel for ten steps.
    auto [playerVx, playerX] = pushed(60, 80, 0.05f, 150);
    EXPECT_NEAR(first.Velocities[0].z, playerVz, 1e-4f);
    EXPECT_NEAR(first.Velocities[0].x, playerVx, 1e-4f);
    EXPECT_NEAR(first.Positions[0].z, playerZ, 1e-3f);
    EXPECT_NEAR(first.Positions[0].x, playerX, 1e-3f);
    // 150 pushes of 0.01 end at a speed of 1.5 and a height of 0.01 * 11325 * 0.02 = 2.265.
    auto [drifterVy, drifterY] = pushed(0, 150, 0.01f, 150);
    EXPECT_NEAR(first.Velocities[2].y, drifterVy, 1e-4f);
    EXPECT_NEAR(first.Positions[2].y, drifterY, 1e-3f);
    // 100 pushes of -0.02 end at -2. The distance is -2.02 while the key is held and another -2
    // over the last 50 steps.
    auto [secondVz, secondZ] = pushed(0, 100, -0.02f, 150);
    EXPECT_NEAR(first.Velocities[3].z, secondVz, 1e-4f);
    EXPECT_NEAR(first.Positions[3].z, secondZ, 1e-3f);
    // The chaser has gained close to fSpeed x 3 seconds towards the player.
    EXPECT_NEAR(first.Velocities[1].Length(), 12.0f, 0.05f);
    // The player drifts sideways by about 1.6 units, so the chaser's pull turns slightly during
    // the run. The total therefore stays a little under 4 * 3 = 12, with most of it along z.
    EXPECT_GT(first.Velocities[1].z, 11.0f);
    // The camera trails the steadily moving player by the geometric follow's lag: it moves an
    // eighth of the way each step towards where the player was before the step.
    Vec3 lag = first.Velocities[0] * (dt / 0.125f);
    // The lag is an eighth of a step's travel turned round, that is eight steps' worth: at the
    // final speed of (1, 0, 2.5) it is (0.16, 0, 0.4). The last push ends at step 80, and the 70
    // steady steps after it shrink what is left of earlier lag to less than a thousandth. The
    // level sets no smoothSpeed, so the 0.125 used here has to match the component's default.
    EXPECT_NEAR(Vec3::Distance(first.Positions[4], first.Positions[0] + Vec3{0, 6, -8} - lag), 0.0f, 0.01f);
    EXPECT_EQ(first.Positions[5], first.Positions[0]);
    Vec3 turretForward = first.TurretRotation * Vec3{0, 0, 1};
    // The turret never moves, so the expected direction runs from its place in the level text to
    // the player's final position.
    EXPECT_NEAR(Vec3::Dot(turretForward, (first.Positions[0] - Vec3{0, 5, 40}).Normalized()), 1.0f, 1e-4f);

    MotionState second = run();
    // These comparisons have no tolerance on purpose: a difference in the last bit already means
    // that the simulation depends on something other than the level and the script.
    EXPECT_EQ(first.Positions, second.Positions);
    EXPECT_EQ(first.Velocities, second.Velocities);
    EXPECT_EQ(first.TurretRotation, second.TurretRotation);
}
} // namespace
