/*
 * Drives an engine a known number of frames at a time and checks what hangs on its clock:
 * routines, pausing, animation clips, debug lines and quitting. Object lookup, camera geometry and
 * the random generator are checked beside it. Most tests share a fixture whose frames last exactly
 * 0.02 s, so that waits and clip positions can be worked out as frame numbers. Time, Random and
 * DebugLines are reached through static calls, so what one test leaves there can be seen by the
 * next. The last test measures real time instead, because it is about time that passes between
 * frames.
 */
#include "engine/core/DebugLines.h"
#include "engine/core/Extensions.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/loop/Application.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Animator.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/SceneLoader.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace
{
// Filled by the Waves routines and emptied by the fixture's constructor, so each fixture test
// reads only its own entries.
std::vector<std::string> events;

// A wave routine like a spawner's: a first wait, then a repeating one, until Stop is set.
class Waves : public ComponentOf<Waves>
{
public:
    // Read only when a wait is over, so a routine told to stop stays alive until its next
    // resumption.
    bool Stop = false;
    void Start() override { StartRoutine(run()); }
    Routine run()
    {
        events.push_back("begin " + std::to_string(Time::FrameCount()));
        co_await WaitForSeconds{0.05f};
        while (!Stop)
        {
            events.push_back("wave " + std::to_string(Time::FrameCount()));
            // Five frames of 0.02 s: a wave in frame 4 is followed by waves in frames 9 and 14.
            co_await WaitForSeconds{0.1f};
        }
        events.push_back("end " + std::to_string(Time::FrameCount()));
    }
};

class ServicesTest : public ::testing::Test
{
protected:
    // The engine takes ownership of the scene, so the pointer for the tests is fetched back from
    // it afterwards.
    ServicesTest()
    {
        events.clear();
        engine.SetScene(std::make_unique<Scene>("Services"));
        scene = engine.ActiveScene();
    }
    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    // Not owned, and not updated by a later SetScene: a test that changes the scene must ask the
    // engine for the new one.
    Scene* scene = nullptr;
};

TEST_F(ServicesTest, RoutinesResumeAfterGameTimeWaitsAndEndWithTheirObject)
{
    SceneObject* spawner = scene->CreateObject("Spawner");
    auto* waves = spawner->AddComponent<Waves>();
    engine.Run(12);
    // Starts in frame 1 (t = 0.02); resumes at the first frame with t >= 0.07 (frame 4), then
    // every 0.1 s (frame 9 at t = 0.18).
    EXPECT_EQ(events, (std::vector<std::string>{"begin 1", "wave 4", "wave 9"}));
    // The wait begun in frame 9 (0.18 s) is up at 0.28 s, so the routine sees the flag in frame
    // 14, within the frames 13 to 17 run here.
    waves->Stop = true;
    engine.Run(5);
    EXPECT_EQ(events.back(), "end 14");
    EXPECT_EQ(scene->RoutineCount(), 0u);

    // A second routine ends when its object is deactivated, and does not come back with it.
    events.clear();
    SceneObject* other = scene->CreateObject("Other");
    other->AddComponent<Waves>();
    // Frames 18 to 22: the routine begins in 18 (0.36 s), records its wave in 21 (0.42 s, the
    // first time past 0.41) and is then waiting for frame 26.
    engine.Run(5);
    EXPECT_EQ(scene->RoutineCount(), 1u);
    other->SetActive(false);
    EXPECT_EQ(scene->RoutineCount(), 0u);
    // Start is not called a second time on a component that has started, so nothing launches a new
    // routine.
    other->SetActive(true);
    engine.Run(20);
    EXPECT_EQ(events.size(), 2u) << "begin and one wave only";

    // Waits stretch with the time scale; destroying the object ends its routine too.
    events.clear();
    Time::SetTimeScale(0.5f);
    SceneObject* slow = scene->CreateObject("Slow");
    slow->AddComponent<Waves>();
    engine.Run(1);
    // Taken right after the frame in which Start ran, so the wave can be expected relative to it.
    long begun = Time::FrameCount();
    engine.Run(4);
    EXPECT_EQ(events.size(), 1u) << "0.05 s of game time take 5 frames of 0.01";
    engine.Run(1);
    EXPECT_EQ(events.back(), "wave " + std::to_string(begun + 5));
    slow->Destroy();
    // Destroy waits for the end of a frame, so one has to run before the count drops.
    engine.Run(1);
    EXPECT_EQ(scene->RoutineCount(), 0u);
}

TEST_F(ServicesTest, PausedFramesAddNoGameTimeUntilEveryReasonIsCleared)
{
    scene->CreateObject("Spawner")->AddComponent<Waves>();
    // Stops at 0.04 s, in the middle of the first wait, which would end at 0.07 s if the pause let
    // time through.
    engine.Run(2);
    const double before = Time::TimeSinceStart();
    engine.SetPaused(PauseReason::Menu, true);
    engine.SetPaused(PauseReason::Background, true);
    engine.Run(10);
    // Exact comparison is right here: a paused frame must add nothing at all, not merely little.
    EXPECT_EQ(Time::TimeSinceStart(), before);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_GT(Time::UnscaledDeltaTime(), 0.0f) << "real time goes on";
    EXPECT_EQ(events, (std::vector<std::string>{"begin 1"})) << "no routine's wait ends while paused";

    engine.SetPaused(PauseReason::Menu, false);
    engine.Run(1);
    EXPECT_EQ(Time::TimeSinceStart(), before) << "the background reason still holds";
    // A scene change closes the menu's pause but not the background's.
    engine.SetPaused(PauseReason::Menu, true);
    engine.SetScene(std::make_unique<Scene>("Next"));
    EXPECT_FALSE(engine.Paused(PauseReason::Menu));
    EXPECT_TRUE(engine.Paused(PauseReason::Background));
    engine.SetPaused(PauseReason::Background, false);
    engine.Run(1);
    EXPECT_GT(Time::TimeSinceStart(), before);
}

TEST(RandomTest, RangesAndSeeds)
{
    Random::InitState(42);
    std::vector<float> first;
    for (int i = 0; i < 10; i++)
        first.push_back(Random::Value());
    bool sawLow = false, sawHigh = false;
    std::set<int> ints;
    // Each end of the range is hit by about one draw in 10,000, so roughly 20 of these land within
    // 1e-4 of 0 and as many near 1.
    for (int i = 0; i < 200000; i++)
    {
        float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        float r = Random::Range(-2.0f, 3.0f);
        ASSERT_GE(r, -2.0f);
        ASSERT_LE(r, 3.0f);
        // Whole-number ranges leave out the top, while the float ranges above may return either
        // bound.
        int k = Random::Range(0, 2);
        ASSERT_TRUE(k == 0 || k == 1);
        ints.insert(Random::Range(-3, 4));
        sawLow = sawLow || v < 1e-4f;
        sawHigh = sawHigh || v > 1.0f - 1e-4f;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(ints, (std::set<int>{-3, -2, -1, 0, 1, 2, 3})) << "the top is excluded";
    // With equal bounds there is no value below the top, and the bound itself is returned.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
    // The ten values were drawn straight after seeding, so the generator must be seeded again
    // before they can be compared.
    Random::InitState(42);
    for (float expected : first)
        EXPECT_EQ(Random::Value(), expected) << "the same seed gives the same sequence";
}

TEST_F(ServicesTest, AnimatorPlaysTheLowerBridgeTrigger)
{
    auto data = nlohmann::json::parse(R"({"objects": [{"name": "Bridge", "children": [
        {"name": "Deck", "position": [0, 3, 0], "rotation": [-90, 0, 0]}],
        "components": [{"type": "Animator", "Clips": [{"Trigger": "Lower Bridge", "Target": "Bridge/Deck",
            "Keys": [{"Time": 0, "Position": [0, 3, 0], "Rotation": [-90, 0, 0]},
                     {"Time": 1, "Position": [0, 0, 0], "Rotation": [0, 0, 0]}]}]}]}]})");
    // This replaces the fixture's scene, hence the lookups through s below.
    engine.SetScene(SceneLoader::BuildScene(data, "bridge.json"));
    Scene& s = *engine.ActiveScene();
    SceneObject* deck = s.Find("Bridge/Deck");
    auto* animator = s.Find("Bridge")->GetComponentInChildren<Animator>();
    ASSERT_NE(animator, nullptr);
    engine.Run(5);
    EXPECT_EQ(deck->LocalPosition(), (Vec3{0, 3, 0})) << "nothing moves before the trigger";
    animator->SetTrigger("Lower Bridge");
    engine.Run(25); // half a second
    // 25 frames of 0.02 s reach 0.5 s, halfway between the keys at heights 3 and 0.
    EXPECT_NEAR(deck->LocalPosition().y, 1.5f, 1e-3f);
    EXPECT_TRUE(animator->IsPlaying());
    // Takes the clip to 1.1 s, past its last key at 1 s, where the deck must stay.
    engine.Run(30);
    EXPECT_NEAR(deck->LocalPosition().y, 0.0f, 1e-5f);
    EXPECT_NEAR(Quat::Angle(deck->LocalRotation(), Quat::Identity()), 0.0f, 0.05f);
    EXPECT_FALSE(animator->IsPlaying());
    // A copy of the bridge animates its own deck.
    SceneObject* copy = SceneObject::Instantiate(*s.Find("Bridge"), {10, 0, 0}, Quat::Identity());
    // The original deck is already down and no frame follows the trigger, so height 3 on the
    // copy's deck shows that the first key is applied at once, and height 0 on the original that
    // the copy leaves it alone.
    copy->GetComponent<Animator>()->SetTrigger("Lower Bridge");
    EXPECT_EQ(copy->FindChild("Deck")->LocalPosition(), (Vec3{0, 3, 0}));
    EXPECT_NEAR(deck->LocalPosition().y, 0.0f, 1e-5f);
}

TEST_F(ServicesTest, QuitFindByTypeAndDebugLines)
{
    SceneObject* a = scene->CreateObject("A");
    SceneObject* hidden = scene->CreateObject("Hidden");
    hidden->AddComponent<CameraHandle>();
    // Hidden was created before A, so a search that ignored the active state would meet its camera
    // first.
    hidden->SetActive(false);
    a->CreateChild("Child")->AddComponent<CameraHandle>();
    EXPECT_EQ(scene->FindObjectOfType<CameraHandle>()->Object()->Name, "Child")
        << "inactive objects are skipped";
    EXPECT_EQ(scene->FindObjectsOfType<CameraHandle>().size(), 1u);

    DebugLines::DrawLine({0, 0, 0}, {1, 0, 0});
    DebugLines::DrawLine({0, 0, 0}, {0, 1, 0}, Color::Red(), 0.05f);
    EXPECT_EQ(DebugLines::Lines().size(), 2u);
    engine.Frame();
    EXPECT_EQ(DebugLines::Lines().size(), 1u) << "a line without duration lasts its frame";
    // Four frames make 0.08 s in all, more than the 0.05 s the second line was given.
    engine.Run(3);
    EXPECT_TRUE(DebugLines::Lines().empty());

    engine.Frame();
    Application::Quit();
    EXPECT_EQ(engine.Run(100), 0) << "the loop ends once quit is asked";
}
TEST_F(ServicesTest, CameraRaysAndViewPlanes)
{
    SceneObject* o = scene->CreateObject("Camera");
    o->SetLocalPosition({1, 2, 3});
    o->SetLocalRotation(Quat::Euler(0, 90, 0)); // looking along +x
    auto* camera = o->AddComponent<CameraHandle>();
    camera->FieldOfView = 90.0f;
    Ray centre = camera->ScreenPointToRay({320, 240}, {640, 480});
    // Rays start on the near plane, 0.3 in front of the camera.
    EXPECT_NEAR(centre.Origin.x, 1.3f, 1e-5f);
    EXPECT_NEAR(centre.Origin.y, 2.0f, 1e-5f);
    EXPECT_NEAR(centre.Origin.z, 3.0f, 1e-5f);
    EXPECT_NEAR(centre.Direction.x, 1.0f, 1e-5f);
    // The top edge of a 90 degree view is 45 degrees up.
    Ray top = camera->ScreenPointToRay({320, 0}, {640, 480});
    // Screen y counts down from the top, so pixel row 0 is the upper edge; the sine of 45 degrees
    // is the square root of 0.5.
    EXPECT_NEAR(top.Direction.y, std::sqrt(0.5f), 1e-5f);
    camera->Aspect = 640.0f / 480.0f;
    auto planes = camera->GetFrustumPlanes();
    struct Row
    {
        Vec3 Point;
        bool Inside;
    };
    // Five units ahead of the camera the view reaches 5 up and down and 5 * 4/3 = 6.67 to each
    // side. So height 6.9 is inside and 8 outside (the edge is at 7), and z = -4, 7 to the side,
    // is outside. The second point lies behind the camera and the last beyond the far plane.
    const Row rows[] = {{{6, 2, 3}, true},    {{0, 2, 3}, false},  {{6, 8, 3}, false},
                        {{6, 6.9f, 3}, true}, {{6, 2, -4}, false}, {{2000, 2, 3}, false}};
    for (const Row& row : rows)
    {
        // The planes face inwards: a point is in view when it is on the positive side of all of
        // them.
        bool inside =
            std::all_of(planes.begin(), planes.end(), [&](const Plane& p) { return p.GetSide(row.Point); });
        EXPECT_EQ(inside, row.Inside) << row.Point.ToString();
    }
    EXPECT_EQ(CameraHandle::Main(), camera);
}
TEST_F(ServicesTest, BoxOutlineDrawsTwelveEdgesInOrder)
{
    // The line list outlives a test, and the count below needs it empty.
    DebugLines::Clear();
    // Centre and size, so the corners run from (0, 0, 0) to (2, 4, 6).
    Extensions::Draw(Box({1, 2, 3}, {2, 4, 6}), Color::Green());
    const auto& lines = DebugLines::Lines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].Start, (Vec3{2, 4, 6}));
    EXPECT_EQ(lines[0].End, (Vec3{0, 4, 6}));
    EXPECT_EQ(lines[6].Start, (Vec3{0, 4, 0}));
    EXPECT_EQ(lines[6].End, (Vec3{0, 0, 0}));
    EXPECT_EQ(lines[11].Start, (Vec3{0, 0, 6}));
    EXPECT_EQ(lines[11].End, (Vec3{0, 0, 0}));
    for (size_t i = 0; i < 12; i++)
    {
        Vec3 d = lines[i].End - lines[i].Start;
        // Edges come in groups of four: 0 to 3 along x, 4 to 7 along y, 8 to 11 along z.
        int axis = static_cast<int>(i / 4);
        EXPECT_EQ(d.x != 0.0f, axis == 0) << i;
        EXPECT_EQ(d.y != 0.0f, axis == 1) << i;
        EXPECT_EQ(d.z != 0.0f, axis == 2) << i;
        EXPECT_EQ(lines[i].Colour, Color::Green());
    }
}
} // namespace

// Uses its own engine, since the fixture's fixed frame length would hide any time spent away.
TEST(PauseResumeTest, TheFirstFrameAfterAPauseDoesNotCountTheTimeAway)
{
    // Measured frame times, as in the browser: a hidden page gets no frames while it is away.
    Engine engine(EngineSettings{0.0f, 0.02f, 5, 0.25f});
    engine.SetScene(std::make_unique<Scene>("Away"));
    engine.Run(2);
    engine.SetPaused(PauseReason::Background, true);
    engine.Run(1);
    const double before = Time::TimeSinceStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    engine.SetPaused(PauseReason::Background, false);
    // The first frame after the pause is measured from before the sleep, so its length must be
    // dropped.
    engine.Run(1);
    EXPECT_EQ(Time::TimeSinceStart(), before) << "the 120 ms away are not game time";
    engine.Run(1);
    EXPECT_GT(Time::TimeSinceStart(), before) << "and after that, time goes on";
    // The bound is below 0.12 s, so the time away cannot have been added one frame late either.
    EXPECT_LT(Time::TimeSinceStart() - before, 0.1);
}
