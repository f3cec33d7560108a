/*
 * Each test writes a small scene as JSON, starts it, runs a counted number of frames and then
 * checks which root objects exist and where they stand. Templates are inactive roots and copies
 * keep their name, so the active flag is what tells the two apart when copies are counted. Timing
 * is expressed in frames of 0.02 s, which makes the expected counts simple divisions. Spawning by
 * interval, by wave and by contact is covered, then removal by contact, timer and click, and last
 * the warnings for unset templates.
 */
#include "GameplayFixture.h"
#include "engine/core/Random.h"
#include "gameplay/Spawn.h"
#include "gameplay/Spawner.h"

#include <fmt/format.h>

namespace
{
class SpawningTest : public GameplayFixture
{
protected:
    // Root objects of the running scene with that name (copies keep their template's name).
    std::vector<SceneObject*> Copies(const std::string& name) const
    {
        // A copy counts only if it is a root and has been made active. One left inactive, or
        // parented under the spawner, would be missed and fail the test. The result keeps the
        // order of the root list, which the contact test relies on.
        std::vector<SceneObject*> found;
        for (SceneObject* root : Current().GetRootObjects())
            if (root->Name == name && root->ActiveSelf())
                found.push_back(root);
        return found;
    }
    static std::string Template(const std::string& name)
    {
        // The template is parked at y = -100, so a copy that kept its template's position would
        // fail the position checks. The name is pasted in unescaped and must not contain quotes or
        // backslashes.
        return R"({"name": ")" + name + R"(", "active": false, "position": [0, -100, 0]})";
    }
};

struct IntervalCase
{
    float Interval;
    int Frames;
    // Number of copies expected after all the frames have run, not per interval.
    size_t Copies;
};

// With 0.1 s a copy is due every 5 frames, so 50 frames give 10. With 0.03 s the second frame
// takes the timer to -0.01 and it restarts at the full 0.03, giving 10 in 20 frames; carrying the
// overshoot over would give 13. Zero and negative intervals spawn every frame but never twice in
// one. The 5 s case runs for only 1 s, which also shows that nothing is spawned at the start.
TEST_F(SpawningTest, PeriodicSpawnCopiesOncePerIntervalAndAtMostOncePerFrame)
{
    // Frames of 0.02 s; the overshoot below zero is dropped, so 0.03 s spawns every second frame.
    const IntervalCase cases[] = {
        {0.1f, 50, 10}, {0.03f, 20, 10}, {0.0f, 7, 7}, {-1.0f, 7, 7}, {5.0f, 50, 0}};
    for (const IntervalCase& c : cases)
    {
        SCOPED_TRACE(fmt::format("interval {}", c.Interval));
        NewEngine();
        Start({Scene(
            {Template("Box"), fmt::format(R"({{"name": "Spawner", "position": [1, 2, 3], "components": [
                          {{"type": "Spawn", "goCreate": "Box", "fTimeIntervals": {}}}]}})",
                                          c.Interval)})});
        Run(c.Frames);
        auto copies = Copies("Box");
        EXPECT_EQ(copies.size(), c.Copies);
        for (SceneObject* copy : copies)
        {
            EXPECT_EQ(copy->WorldPosition(), (Vec3{1, 2, 3})) << "no jitter: exactly at the spawner";
            EXPECT_EQ(copy->WorldRotation(), Quat());
        }
    }
}

// The interval equals one frame, so a single frame makes exactly one copy. The spawner is turned
// by 45 degrees to show that the offset follows the world axes.
TEST_F(SpawningTest, JitterDrawsThreeValuesForXZAndYInThatOrder)
{
    Start({Scene({Template("Box"),
                  R"({"name": "Spawner", "position": [10, 0, -10], "rotation": [0, 45, 0], "components": [
                      {"type": "Spawn", "goCreate": "Box", "fTimeIntervals": 0.02, "v3SpawnPosJitter": [4, 2, 6]}]})"})});
    // Seeding right before the frame and again after it lets the test replay the spawner's draws.
    // This holds only while nothing else draws from Random earlier in that frame.
    Random::InitState(99);
    Run(1);
    Random::InitState(99);
    float r1 = Random::Value(), r2 = Random::Value(), r3 = Random::Value();
    auto copies = Copies("Box");
    ASSERT_EQ(copies.size(), 1u);
    Vec3 p = copies[0]->WorldPosition();
    // Each draw is centred by subtracting 0.5, so a jitter of 4 moves the copy by at most 2 either
    // way, here x from 8 to 12. The second draw goes to z and the third to y.
    EXPECT_FLOAT_EQ(p.x, 10 + 4 * (r1 - 0.5f));
    EXPECT_FLOAT_EQ(p.y, 2 * (r3 - 0.5f));
    EXPECT_FLOAT_EQ(p.z, -10 + 6 * (r2 - 0.5f));
    EXPECT_EQ(copies[0]->WorldRotation(), Quat()) << "copies are not turned like the spawner";
}

TEST_F(SpawningTest, WaveSpawnerWaitsUsesTwoTemplatesAndStandsCopiesOneUnitUp)
{
    // Three templates: the third is never chosen. SpawnValues.y is ignored.
    Start({Scene(
        {Template("Zombie"), Template("Runner"), Template("Giant"),
         R"({"name": "Grave", "position": [5, 2, 5], "rotation": [0, 90, 0], "components": [{"type": "Spawner",
                      "Enemies": ["Zombie", "Runner", "Giant"], "SpawnValues": [3, 50, 1], "SpawnLeastWait": 0.1,
                      "SpawnMostWait": 0.3, "StartWait": 1}]})"})});
    // 49 frames are 0.98 s, just short of StartWait; the two that follow reach 1.02 s. The
    // shortest wait of 0.1 s is 5 frames, so a second copy cannot appear in them.
    Run(49);
    EXPECT_TRUE(Copies("Zombie").empty() && Copies("Runner").empty()) << "nothing before StartWait";
    Run(2);
    EXPECT_EQ(Copies("Zombie").size() + Copies("Runner").size(), 1u);
    Run(500);
    auto zombies = Copies("Zombie"), runners = Copies("Runner");
    EXPECT_GT(zombies.size(), 10u);
    EXPECT_GT(runners.size(), 10u);
    EXPECT_TRUE(Copies("Giant").empty());
    // About 10 s at 0.1 to 0.3 s a wave (and a frame of waiting at least).
    EXPECT_GT(zombies.size() + runners.size(), 30u);
    // Waits of 0.3 s give about 33 waves in 10 s and waits of 0.1 s about 100, so both bounds
    // leave a little room for rounding to whole frames.
    EXPECT_LT(zombies.size() + runners.size(), 110u);
    zombies.insert(zombies.end(), runners.begin(), runners.end());
    for (SceneObject* copy : zombies)
    {
        Vec3 p = copy->WorldPosition();
        // The height is the spawner's 2 plus 1; the 50 in SpawnValues has no effect.
        EXPECT_EQ(p.y, 3.0f);
        EXPECT_LE(std::abs(p.x - 5), 3.0f);
        // The spawner is turned by 90 degrees, so an offset turned with it would swap the ranges
        // and put copies up to 3 away in z.
        EXPECT_LE(std::abs(p.z - 5), 1.0f);
        EXPECT_NEAR(copy->WorldRotation().EulerAngles().y, 90.0f, 1e-3f) << "turned as the spawner";
    }
    EXPECT_EQ(Find("Grave")->GetComponent<Spawner>()->SpawnWait >= 0.1f, true);
}

// The three spawners stand 50 units apart in x, so a copy's position tells which of them made it.
TEST_F(SpawningTest, WaveSpawnerEdgeCases)
{
    Start({Scene(
        {Template("Zombie"), Template("Runner"),
         R"({"name": "At Once", "components": [{"type": "Spawner", "Enemies": ["Zombie", "Runner"], "StartWait": 0,
                      "SpawnLeastWait": 100, "SpawnMostWait": 100}]})",
         R"({"name": "Stopped", "position": [50, 0, 0], "components": [{"type": "Spawner", "Enemies": ["Zombie", "Runner"],
                      "Stop": true}]})",
         R"({"name": "Short", "position": [-50, 0, 0], "components": [{"type": "Spawner", "Enemies": ["Zombie"],
                      "SpawnLeastWait": 0.05, "SpawnMostWait": 0.05}]})"})});
    Run(2);
    auto near = [&](float x)
    {
        size_t count = 0;
        for (const char* name : {"Zombie", "Runner"})
            for (SceneObject* copy : Copies(name))
                count += std::abs(copy->WorldPosition().x - x) < 1.0f;
        return count;
    };
    EXPECT_EQ(near(0), 1u) << "StartWait 0 spawns on the first resumption";
    // 6 s is far below the 100 s wait, so a second copy would mean that the wait was ignored.
    Run(300);
    EXPECT_EQ(near(0), 1u) << "then waits SpawnWait";
    EXPECT_EQ(near(50), 0u) << "Stop set at start: never a spawn";
    // One template: the entry 1 draws are skipped with one warning, entry 0 still spawns.
    EXPECT_GT(near(-50), 20u);
    EXPECT_EQ(CountLogged(LogLevel::Warning, "Short: Spawner: Enemies[1] is missing"), 1u);
    // Setting Stop ends the wave for good, even when cleared again.
    auto* spawner = Find("Short")->GetComponent<Spawner>();
    spawner->Stop = true;
    // Five frames outlast the 0.05 s wait, so the wave resumes and sees Stop while it is still
    // set. Clearing the flag before that could let it go unnoticed.
    Run(5);
    size_t stopped = near(-50);
    spawner->Stop = false;
    // 2 s would bring many more copies if the wave were still running.
    Run(100);
    EXPECT_EQ(near(-50), stopped);
}

struct ContactCase
{
    const char* Name;
    const char* Tag; // the touching collider's own object's tag
    // Self and Other each drive both the spawn flag and the destroy flag of their side.
    bool Self;
    bool Other;
    size_t CopiesAtSelf;
    size_t CopiesAtOther;
    bool SelfRemoved;
    bool OtherRemoved;
};

TEST_F(SpawningTest, ContactSpawnAndRemovalFollowTheirFlags)
{
    const ContactCase cases[] = {
        {"both flags off", "Ball", false, false, 0, 0, false, false},
        {"self", "Ball", true, false, 1, 0, true, false},
        {"other", "Ball", false, true, 0, 1, false, true},
        {"both", "Ball", true, true, 1, 1, true, true},
        {"tag mismatch", "ball", true, true, 0, 0, false, false},
    };
    for (const ContactCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        NewEngine();
        // The ball's collider sits on a tagged child; the whole ball body goes when removed.
        std::string flags = fmt::format(R"("bSpawnSelf": {0}, "bSpawnOther": {1})", c.Self, c.Other);
        // fmt writes a bool as true or false, which is also valid JSON.
        std::string removal = fmt::format(R"("bDestroySelf": {0}, "bDestroyOther": {1})", c.Self, c.Other);
        Start({Scene(
            {Template("Spark"),
             fmt::format(R"({{"name": "Post", "position": [0, 0, 0], "components": [{{"type": "BoxCollider"}},
                          {{"type": "SpawnOnCollision", "strTag": "Ball", "goSpawn": "Spark", {}}},
                          {{"type": "DestroyOnCollision", "strTag": "Ball", {}}}]}})",
                         flags, removal),
             fmt::format(R"({{"name": "Ball", "position": [-3, 0, 0], "components": [{{"type": "PhysicsBody",
                          "UseGravity": false, "Velocity": [6, 0, 0]}}], "children": [{{"name": "Skin", "tag": "{}",
                          "components": [{{"type": "SphereCollider", "Radius": 0.4}}]}}]}})",
                         c.Tag)})});
        ObjectHandle ball(Find("Ball"));
        // The ball covers 0.12 units a frame and would reach the post's centre in 25 frames, so 40
        // are enough for a contact. The handle is tested before it is used because the ball may
        // already be gone. In the cases without any effect the loop runs to its limit.
        for (int i = 0; i < 40 && ball && !Copies("Spark").size() && !(ball->IsDestroyPending()); i++)
            Run(1);
        // The extra frames let pending removals finish and would reveal further copies from a
        // lasting contact.
        Run(30);
        size_t atSelf = 0, atOther = 0;
        for (SceneObject* spark : Copies("Spark"))
        {
            if (spark->WorldPosition() == Vec3())
                atSelf++;
            else if (spark->WorldPosition().x < -0.3f && spark->WorldPosition().x > -1.5f)
                atOther++;
        }
        EXPECT_EQ(atSelf, c.CopiesAtSelf);
        EXPECT_EQ(atOther, c.CopiesAtOther);
        EXPECT_EQ(Current().Find("Post") == nullptr, c.SelfRemoved);
        EXPECT_EQ(!ball, c.OtherRemoved) << "the other party is the ball body, not its tagged child";
        if (c.CopiesAtSelf == 1 && c.CopiesAtOther == 1)
        {
            auto sparks = Copies("Spark");
            ASSERT_EQ(sparks.size(), 2u);
            EXPECT_EQ(sparks[0]->WorldPosition(), Vec3()) << "the copy at the own position comes first";
        }
    }
}

TEST_F(SpawningTest, TimedAndClickedRemoval)
{
    Start({Scene(
        {R"({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]})",
         R"({"name": "Target", "components": [{"type": "BoxCollider", "Size": [2, 2, 2]}, {"type": "DestroyOnClick"}]})",
         R"({"name": "Now", "components": [{"type": "DestroyAfter", "fTimer": 0}]})",
         R"({"name": "Already", "components": [{"type": "DestroyAfter", "fTimer": -3}]})",
         R"({"name": "Later", "components": [{"type": "DestroyAfter", "fTimer": 0.09}]})"})});
    // The screen is 640 x 480 by default: its centre lies on the camera's axis.
    Play(R"({"events": [{"frame": 2, "click": [20, 20]}, {"frame": 3, "click": [320, 240]}]})");
    Run(1);
    EXPECT_EQ(Current().Find("Now"), nullptr);
    EXPECT_EQ(Current().Find("Already"), nullptr);
    // This runs the frames numbered 1 and 2, so only the click near the screen's corner has
    // happened; the centre click comes in the next frame.
    Run(2);
    EXPECT_NE(Current().Find("Target"), nullptr) << "a click beside it leaves it";
    EXPECT_NE(Current().Find("Later"), nullptr);
    Run(1);
    EXPECT_EQ(Current().Find("Target"), nullptr);
    // Four frames use up 0.08 s, leaving 0.01 s on the timer.
    EXPECT_NE(Current().Find("Later"), nullptr);
    Run(1);
    EXPECT_EQ(Current().Find("Later"), nullptr) << "0.09 s ends in the fifth frame";
}

TEST_F(SpawningTest, UnsetTemplatesWarnOnceAndSpawnNothing)
{
    Start({Scene({R"({"name": "Empty Spawn", "components": [{"type": "Spawn", "fTimeIntervals": 0}]})",
                  R"({"name": "Empty Wave", "components": [{"type": "Spawner", "Enemies": [null, null]}]})",
                  R"({"name": "None Wave", "components": [{"type": "Spawner"}]})"})});
    // Counting all roots, whatever their name, catches any object a spawner might add without a
    // template.
    size_t roots = Current().GetRootObjects().size();
    Run(60);
    EXPECT_EQ(Current().GetRootObjects().size(), roots);
    // An interval of 0 makes a spawn due in each of the 60 frames, yet the warning may appear only
    // once.
    EXPECT_EQ(CountLogged(LogLevel::Warning, "Empty Spawn: Spawn has no goCreate"), 1u);
    // The text stops before the index because the entry is drawn at random. A list of nulls and a
    // list left out are expected to warn alike.
    EXPECT_EQ(CountLogged(LogLevel::Warning, "Empty Wave: Spawner: Enemies["), 1u);
    EXPECT_EQ(CountLogged(LogLevel::Warning, "None Wave: Spawner: Enemies["), 1u);
    EXPECT_TRUE(log->Messages(LogLevel::Error).empty());
}
} // namespace
