#include "engine/core/Time.h"
#include "engine/loop/Engine.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> calls;

// Records every moment as "<object>:<moment>"; optional hooks act in the middle of a frame.
class Recorder : public ComponentOf<Recorder>
{
public:
    std::function<void(Recorder&)> OnUpdateHook;
    ObjectHandle Other;

    void Start() override { note("Start"); }
    void OnEnable() override { note("OnEnable"); }
    void OnDisable() override { note("OnDisable"); }
    void Update() override
    {
        note("Update");
        if (OnUpdateHook)
            OnUpdateHook(*this);
    }
    void FixedUpdate() override { note("FixedUpdate"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnDestroy() override { note("OnDestroy"); }

    static void DeclareFields(FieldList<Recorder>& fields) { fields.Add("Other", &Recorder::Other); }

private:
    void note(const char* moment) { calls.push_back(Object()->Name + ":" + moment); }
};

class MomentsTest : public ::testing::Test
{
protected:
    MomentsTest() : engine(EngineSettings{0.02f, 0.02f, 5, 0.25f})
    {
        ComponentRegistry::Register<Recorder>("Recorder");
        calls.clear();
    }

    // A running scene with root A (child B) and root C, each carrying a Recorder.
    Scene& makeScene()
    {
        auto scene = std::make_unique<Scene>("Moments");
        a = scene->CreateObject("A");
        b = a->CreateChild("B");
        c = scene->CreateObject("C");
        for (SceneObject* o : {a, b, c})
            o->AddComponent<Recorder>();
        engine.SetScene(std::move(scene));
        return *engine.ActiveScene();
    }

    Recorder& recorder(SceneObject* o) { return *o->GetComponent<Recorder>(); }

    Engine engine;
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    SceneObject* c = nullptr;
};

TEST_F(MomentsTest, OrderOfMomentsOverTwoFramesAndDestruction)
{
    makeScene();
    engine.Frame();
    engine.Frame();
    a->Destroy();
    engine.Frame();
    const std::vector<std::string> expected = {
        // Scene start: every live component is enabled, in scene order.
        "A:OnEnable", "B:OnEnable", "C:OnEnable",
        // Frame 1: starts first, then one physics step, the frame, the late step.
        "A:Start", "B:Start", "C:Start", "A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate", "A:Update",
        "B:Update", "C:Update", "A:LateUpdate", "B:LateUpdate", "C:LateUpdate",
        // Frame 2: no second start.
        "A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate", "A:Update", "B:Update", "C:Update", "A:LateUpdate",
        "B:LateUpdate", "C:LateUpdate",
        // Frame 3: A asked to be destroyed before the frame; it still runs this frame and goes at
        // its end with its child.
        "A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate", "A:Update", "B:Update", "C:Update", "A:LateUpdate",
        "B:LateUpdate", "C:LateUpdate", "A:OnDisable", "B:OnDisable", "A:OnDestroy", "B:OnDestroy"};
    EXPECT_EQ(calls, expected);
}

TEST_F(MomentsTest, PhysicsStepsFollowGameTime)
{
    // Three frames of 0.05 s with a 0.02 s step: 2, 3 and 2 steps (0.05, 0.10, 0.15 s in total).
    Engine slow(EngineSettings{0.05f, 0.02f, 5, 0.25f});
    auto scene = std::make_unique<Scene>("Steps");
    scene->CreateObject("A")->AddComponent<Recorder>();
    slow.SetScene(std::move(scene));
    std::vector<int> stepsPerFrame;
    for (int i = 0; i < 3; i++)
    {
        calls.clear();
        slow.Frame();
        stepsPerFrame.push_back(static_cast<int>(std::count(calls.begin(), calls.end(), "A:FixedUpdate")));
    }
    EXPECT_EQ(stepsPerFrame, (std::vector<int>{2, 3, 2}));
    // A time scale of 0 stops the physics steps but not the frames.
    Time::SetTimeScale(0.0f);
    calls.clear();
    slow.Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"A:Update", "A:LateUpdate"}));
}

TEST_F(MomentsTest, DisabledComponentsAndInactiveObjectsGetNoCalls)
{
    makeScene();
    recorder(c).SetEnabled(false);
    a->SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:OnEnable", "B:OnEnable", "C:OnEnable", "C:OnDisable",
                                               "A:OnDisable", "B:OnDisable"}));
    calls.clear();
    engine.Frame();
    EXPECT_TRUE(calls.empty());
    // Activating the parent brings the child back; Start comes before the first per-frame call.
    a->SetActive(true);
    engine.Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"A:OnEnable", "B:OnEnable", "A:Start", "B:Start",
                                               "A:FixedUpdate", "B:FixedUpdate", "A:Update", "B:Update",
                                               "A:LateUpdate", "B:LateUpdate"}));
    // A child's own flag keeps it inactive under an active parent.
    calls.clear();
    b->SetActive(false);
    engine.Frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "B:Update"), 0);
    EXPECT_FALSE(b->ActiveInHierarchy());
}

TEST_F(MomentsTest, ChangesInTheMiddleOfAFrame)
{
    makeScene();
    engine.Frame();
    // During A's update: deactivate C (later in the order), destroy B at once, and spawn D.
    SceneObject* d = nullptr;
    recorder(a).OnUpdateHook = [&](Recorder& self)
    {
        self.OnUpdateHook = nullptr;
        c->SetActive(false);
        b->DestroyImmediate();
        d = engine.ActiveScene()->CreateObject("D");
        d->AddComponent<Recorder>();
    };
    calls.clear();
    engine.Frame();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate", "A:Update",
                                        "C:OnDisable", "B:OnDisable", "B:OnDestroy", "D:OnEnable",
                                        // D joins from the next pass: its start precedes its first call.
                                        "D:Start", "A:LateUpdate", "D:LateUpdate"}));
    // Destroying during the late step and spawning there too leave the next frame consistent.
    calls.clear();
    engine.Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"A:FixedUpdate", "D:FixedUpdate", "A:Update", "D:Update",
                                               "A:LateUpdate", "D:LateUpdate"}));
}

TEST_F(MomentsTest, ObjectDestroyingItselfAndOthersInUpdate)
{
    makeScene();
    engine.Frame();
    recorder(b).OnUpdateHook = [&](Recorder& self)
    {
        self.OnUpdateHook = nullptr;
        self.Object()->DestroyImmediate(); // memory stays valid until the frame ends
        c->Destroy();
        c->Destroy(); // a repeated request is ignored
    };
    calls.clear();
    engine.Frame();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate", "A:Update",
                                        "B:Update", "B:OnDisable", "B:OnDestroy", "C:Update", "A:LateUpdate",
                                        "C:LateUpdate", "C:OnDisable", "C:OnDestroy"}));
    EXPECT_EQ(engine.ActiveScene()->GetRootObjects().size(), 1u);
    EXPECT_TRUE(a->GetChildren().empty());
}

TEST_F(MomentsTest, HandlesReadAsNoneOnceTheirTargetIsGone)
{
    Scene& scene = makeScene();
    ObjectHandle objectB(b), objectC(c);
    ComponentHandle<Recorder> componentA(&recorder(a)), componentC(&recorder(c));
    ComponentHandle<Component> anyB(&recorder(b));
    c->Destroy();
    EXPECT_TRUE(objectC) << "destruction waits for the end of the frame";
    engine.Frame();
    EXPECT_FALSE(objectC);
    EXPECT_FALSE(componentC);
    a->RemoveComponent(&recorder(a));
    EXPECT_FALSE(componentA);
    EXPECT_TRUE(objectB);
    b->DestroyImmediate();
    EXPECT_FALSE(objectB);
    EXPECT_FALSE(anyB);
    engine.Frame(); // frees B
    EXPECT_EQ(objectB.Get(), nullptr);
    EXPECT_EQ(scene.Find("A/B"), nullptr);
    EXPECT_FALSE(ComponentHandle<Recorder>());
}

TEST_F(MomentsTest, CopiesRedirectReferencesIntoTheCopy)
{
    Scene& scene = makeScene();
    // A template with a reference to its own child and one to an object outside it.
    auto templ = SceneObject::Create("Template");
    SceneObject* part = templ->CreateChild("Part");
    templ->AddComponent<Recorder>()->Other = ObjectHandle(part);
    part->AddComponent<Recorder>()->Other = ObjectHandle(c);
    templ->SetActive(false);
    calls.clear();
    SceneObject* copy = SceneObject::Instantiate(*templ, {1, 2, 3}, Quat::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ActiveSelf()) << "copies of inactive templates are active";
    EXPECT_EQ(copy->WorldPosition(), (Vec3{1, 2, 3}));
    SceneObject* copiedPart = copy->FindChild("Part");
    EXPECT_EQ(copy->GetComponent<Recorder>()->Other.Get(), copiedPart);
    EXPECT_EQ(copiedPart->GetComponent<Recorder>()->Other.Get(), c);
    EXPECT_EQ(calls, (std::vector<std::string>{"Template:OnEnable", "Part:OnEnable"}));
    // The copy is independent: destroying the template leaves it working.
    templ->DestroyImmediate();
    engine.Frame();
    EXPECT_EQ(scene.GetRootObjects().size(), 3u);
    EXPECT_TRUE(copy->GetComponent<Recorder>()->HasStarted());
}
TEST_F(MomentsTest, ComponentReEnabledDuringAPassWaitsAndJoinsAtTheEnd)
{
    makeScene();
    engine.Frame();
    recorder(a).OnUpdateHook = [&](Recorder& self)
    {
        self.OnUpdateHook = nullptr;
        recorder(b).SetEnabled(false);
        recorder(b).SetEnabled(true);
    };
    calls.clear();
    engine.Frame();
    // No call for B in the pass that enabled it again; from the next pass on it comes after C.
    EXPECT_EQ(calls, (std::vector<std::string>{"A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate", "A:Update",
                                               "B:OnDisable", "B:OnEnable", "C:Update", "A:LateUpdate",
                                               "C:LateUpdate", "B:LateUpdate"}));
}

// Types that implement different moments, some through a base of their own, record the moments
// they get; the frame loop must find each implementation, however it is declared.
std::vector<std::string> received;

class UpdateOnly : public ComponentOf<UpdateOnly>
{
public:
    void Update() override { received.push_back("UpdateOnly:Update"); }
};
class LateOnly : public ComponentOf<LateOnly>
{
public:
    void Start() override { received.push_back("LateOnly:Start"); }
    void LateUpdate() override { received.push_back("LateOnly:LateUpdate"); }
};
class StepBase : public ComponentOf<StepBase>
{
public:
    void FixedUpdate() override { received.push_back("StepBase:FixedUpdate"); }
};
class StepDerived : public ComponentOf<StepDerived, StepBase>
{
};
class PrivateUpdate : public ComponentOf<PrivateUpdate>
{
private:
    void Update() override { received.push_back("PrivateUpdate:Update"); }
};
// A component written without ComponentOf.
class Handwritten : public Component
{
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Handwritten>(); }
    void Update() override { received.push_back("Handwritten:Update"); }
};
class Silent : public ComponentOf<Silent>
{
};

TEST_F(MomentsTest, EveryImplementedMomentIsCalledAndOnlyThose)
{
    auto scene = std::make_unique<Scene>("Kinds");
    SceneObject* o = scene->CreateObject("O");
    o->AddComponent<UpdateOnly>();
    o->AddComponent<LateOnly>();
    o->AddComponent<StepDerived>();
    o->AddComponent<PrivateUpdate>();
    o->AddComponent<Handwritten>();
    for (int i = 0; i < 1000; i++)
        scene->CreateObject("Still")->AddComponent<Silent>();
    engine.SetScene(std::move(scene));
    received.clear();
    engine.Frame();
    EXPECT_EQ(received, (std::vector<std::string>{"LateOnly:Start", "StepBase:FixedUpdate",
                                                  "UpdateOnly:Update", "PrivateUpdate:Update",
                                                  "Handwritten:Update", "LateOnly:LateUpdate"}));
    // Components without a per-frame moment are in no per-frame list.
    Scene& running = *engine.ActiveScene();
    EXPECT_EQ(running.ListedComponents(Moment::Update), 3u);
    EXPECT_EQ(running.ListedComponents(Moment::FixedUpdate), 2u);
    EXPECT_EQ(running.ListedComponents(Moment::LateUpdate), 2u);
    EXPECT_EQ(running.ListedComponents(Moment::Start), 0u);
}

// Spawns a replacement when it goes, as game code may do in OnDisable.
class Respawner : public ComponentOf<Respawner>
{
public:
    void OnDisable() override
    {
        if (Scene* scene = Scene::Current())
            scene->CreateObject("Late")->AddComponent<Recorder>();
    }
};

TEST_F(MomentsTest, EndingASceneCallsOnDisableAndNothingNewGoesLive)
{
    makeScene();
    a->AddComponent<Respawner>();
    engine.Frame();
    calls.clear();
    engine.SetScene(std::make_unique<Scene>("Next"));
    EXPECT_EQ(calls, (std::vector<std::string>{"A:OnDisable", "B:OnDisable", "A:OnDestroy", "B:OnDestroy",
                                               "C:OnDisable", "C:OnDestroy"}));
}
} // namespace
