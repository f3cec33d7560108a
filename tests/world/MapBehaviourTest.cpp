/*
 * Tests how the map component turns collapsed slots into scene objects, using a small
 * two-prototype catalogue and a registry that records what it is told. The fixture puts the map on
 * an object in a live engine scene, and a test calls Initialize before it collapses slots by hand.
 * Collapsing puts a slot in the map's build queue. From there it is built either directly through
 * BuildSlot or by the building step inside engine.Frame(). Results are read back from the block
 * names, the queue size and the recorded registry calls.
 */
#include "world/MapBehaviour.h"

#include "TestCatalogue.h"
#include "catalogue/ModulePrototype.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Scene.h"
#include "solver/Slot.h"
#include "world/CatalogueLibrary.h"
#include "world/SlotRegistry.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace
{
// Writes down what the map component tells its registry.
class RecordingRegistry : public ComponentOf<RecordingRegistry>, public SlotRegistry
{
public:
    void Initialize(MapBehaviour&) override { Calls.push_back("Initialize"); }
    void AddSlot(Slot& slot) override
    {
        // Checked inside the callback, because afterwards a test could not tell whether the object
        // existed before or after the registration.
        EXPECT_TRUE(slot.Instance.Get()) << "a slot is registered once its object exists";
        Calls.push_back("Add " + slot.Position.ToString());
    }
    void RemoveSlot(Slot& slot) override { Calls.push_back("Remove " + slot.Position.ToString()); }
    // Only counted and kept out of Calls: the building step makes this call too, and mixing it in
    // would break the exact comparisons of the call list.
    void ClearOutdatedSlots() override { OutdatedCalls++; }

    std::vector<std::string> Calls;
    int OutdatedCalls = 0;
};

// "Air" spawns nothing; "Wall" comes in four turns. Every face fits every face.
std::shared_ptr<ModuleData> airAndWalls()
{
    TestCatalogue::Prototype air{"Air"};
    air.Rotations = {0};
    TestCatalogue::Prototype wall{"Wall"};
    // Loops over pointers so that the two prototypes themselves are changed, not copies. Connector
    // 1 on every face also means that no module can satisfy a constraint asking for another
    // number.
    for (auto* p : {&air, &wall})
        for (auto& face : p->Faces)
            face.Connector = 1;
    std::shared_ptr<ModuleData> catalogue = TestCatalogue::Make({air, wall});
    // Index 0 is Air because it is passed first and has a single rotation. Reordering the
    // prototypes above would switch off the walls instead.
    catalogue->Modules[0].Prototype->Spawn = false;
    return catalogue;
}

// Collapse and build helpers need a successful map->Initialize() first; the constructor only sets
// the component up, so that tests can also examine the state before it.
class MapBehaviourTest : public ::testing::Test
{
protected:
    MapBehaviourTest()
    {
        catalogue = airAndWalls();
        // The name has to equal the one given to map->ModuleData below, as that is how the map
        // finds this catalogue.
        CatalogueLibrary::Add("test/air-and-walls.json", catalogue);
        engine.SetScene(std::make_unique<Scene>("Test"));
        object = engine.ActiveScene()->CreateObject("Map");
        // Away from the origin, so that a block placed in local instead of world coordinates shows
        // up as 10 units off in x.
        object->SetLocalPosition({10, 0, 0});
        registry = object->AddComponent<RecordingRegistry>();
        map = object->AddComponent<MapBehaviour>();
        map->ModuleData = "test/air-and-walls.json";
        map->MapHeight = 2;
    }
    // The library is reached through static calls and outlives the fixture, so the entry is
    // removed to keep it from reaching the next test.
    ~MapBehaviourTest() override { CatalogueLibrary::Forget(); }

    // Returns a reference into the catalogue shared with the map. An unknown name throws, so a
    // typing mistake ends the test instead of collapsing to a wrong module.
    const Module& module(const std::string& name) const
    {
        for (const Module& m : catalogue->Modules)
            if (m.Name == name)
                return m;
        throw std::out_of_range(name);
    }
    // Also queues the slot for building. The result of GetSlot is dereferenced unchecked, so the
    // map must be initialized and the position must lie within it, with y being 0 or 1.
    Slot& collapse(Vec3i position, const std::string& moduleName)
    {
        Slot& slot = *map->GetMap()->GetSlot(position);
        slot.Collapse(module(moduleName));
        return slot;
    }
    std::vector<std::string> childNames() const
    {
        std::vector<std::string> names;
        for (SceneObject* block : map->Blocks())
            names.push_back(block->Name);
        return names;
    }

    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    std::shared_ptr<ModuleData> catalogue;
    // The scene owns these three; the fixture only observes them.
    SceneObject* object = nullptr;
    RecordingRegistry* registry = nullptr;
    MapBehaviour* map = nullptr;
};

TEST_F(MapBehaviourTest, BuildsNamedObjectsAtTheirCellsTurnedByTheirModule)
{
    ASSERT_TRUE(map->Initialize());
    EXPECT_EQ(registry->Calls, std::vector<std::string>{"Initialize"});
    struct Case
    {
        Vec3i Position;
        std::string Module;
        const char* Name;
        Vec3 World;
        float Yaw;
    };
    // Cells are 2 units wide and blocks sit at mid-height: cell (2, 0, -1) lies at x = 10 + 2 * 2
    // = 14, y = 2 * 0 + 1 = 1, z = 2 * -1 = -2. Each rotation step adds 90 degrees of yaw.
    const Case cases[] = {
        {{2, 0, -1}, "Wall R0", "Wall (2, 0, -1)", {14, 1, -2}, 0},
        {{0, 1, 0}, "Wall R1", "Wall (0, 1, 0)", {10, 3, 0}, 90},
        {{-3, 0, 4}, "Wall R2", "Wall (-3, 0, 4)", {4, 1, 8}, 180},
        {{5, 1, -7}, "Wall R3", "Wall (5, 1, -7)", {20, 3, -14}, 270},
    };
    for (const Case& c : cases)
    {
        Slot& slot = collapse(c.Position, c.Module);
        ASSERT_TRUE(map->BuildSlot(slot)) << c.Name;
        SceneObject* built = slot.Instance.Get();
        ASSERT_TRUE(built);
        EXPECT_EQ(built->Name, c.Name);
        // Under the object of its chunk, which sits at the map object's origin.
        SceneObject* chunk = map->ChunkObject(map->ChunkAddress(c.Position));
        ASSERT_TRUE(chunk);
        EXPECT_EQ(built->GetParent(), chunk);
        EXPECT_EQ(chunk->GetParent(), object);
        EXPECT_EQ(built->WorldPosition(), c.World) << c.Name;
        Quat expected = Quat::Euler(0, c.Yaw, 0);
        // A quaternion and its negative describe the same turn, so the absolute value of the dot
        // product is compared with 1.
        EXPECT_NEAR(std::fabs(Quat::Dot(built->WorldRotation(), expected)), 1.0f, 1e-5f) << c.Name;
        EXPECT_EQ(built->GetComponent<ModulePrototype>(), nullptr) << "built blocks carry no prototype";
        EXPECT_EQ(registry->Calls.back(), "Add " + c.Position.ToString());
    }
    // Air spawns nothing: no object, no registration.
    size_t calls = registry->Calls.size();
    EXPECT_FALSE(map->BuildSlot(collapse({9, 0, 9}, "Air R0")));
    EXPECT_EQ(registry->Calls.size(), calls);
    EXPECT_EQ(childNames().size(), 4u);
}

TEST(MapBehaviourBudget,
     SixteenObjectsPerSixtiethOfASecondRaisedToWorkOffTheQueueInFourFramesUpToSixteenTimes)
{
    struct Case
    {
        float FrameSeconds;
        size_t Queued;
        int Budget;
        // By default the queue is to be worked off in four frames: 100 queued give 100 / 4 = 25,
        // which beats the 19 that a frame of 0.02 s allows by itself.
        int CatchUpFrames = MapBehaviour::CATCH_UP_FRAMES;
        // Half as many again is allowed for: 20 expected give 30, and 61.5 give 92.25, rounded up
        // to 93. Negative and infinite values have no effect.
        double Expected = 0.0;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The largest of the frame's share, the queue's share and the expected share wins, never below
    // 16 and at most 16 times the frame's share. At 1/60 s, 2000 queued would ask for 500 and get
    // 256; at 1/15 s the share is 64 and the cap 1024. A frame time of zero or NaN falls back to
    // 16.
    for (Case c :
         {Case{1.0f / 60.0f, 0, 16}, Case{1.0f / 120.0f, 10, 16}, Case{0.02f, 40, 19}, Case{0.02f, 100, 25},
          Case{1.0f / 15.0f, 0, 64}, Case{1.0f / 60.0f, 300, 75}, Case{1.0f / 60.0f, 1000, 250},
          Case{1.0f / 60.0f, 2000, 256}, Case{1.0f / 15.0f, 8000, 1024}, Case{nan, 0, 16}, Case{0.0f, 0, 16},
          // Paced: a longer catch-up, and the objects expected with half as many again to spare.
          Case{1.0f / 60.0f, 300, 38, 8}, Case{1.0f / 60.0f, 0, 30, 8, 20.0},
          Case{1.0f / 60.0f, 80, 16, 8, 4.0}, Case{1.0f / 60.0f, 80, 16, 8, -5.0},
          Case{1.0f / 60.0f, 80, 16, 8, inf}, Case{1.0f / 15.0f, 0, 93, 8, 61.5},
          Case{1.0f / 60.0f, 0, 256, 8, 1e6}})
        EXPECT_EQ(MapBehaviour::BuildBudget(c.FrameSeconds, c.Queued, c.CatchUpFrames, c.Expected), c.Budget)
            << c.FrameSeconds << " s, " << c.Queued << " queued, " << c.Expected << " expected";
}

// A steady stream of walls, more a frame than the frame's least budget: paced building keeps up
// with it (the queue never holds much more than a frame's arrivals, and no frame builds much more
// than arrives), the plain rule lets a backlog of a few frames' arrivals pile up first.
TEST_F(MapBehaviourTest, PacedBuildingKeepsUpWithASteadyStreamWhereThePlainRuleLetsABacklogGrow)
{
    struct Case
    {
        bool Paced;
        size_t MostQueuedAtTheEnd;
        size_t LeastQueuedAtTheEnd;
    };
    const int perFrame = 30, frames = 40;
    // The plain rule settles once a quarter of the queue equals the 30 arrivals: about 120 before
    // a frame's building and 90 after it, inside the limits of 60 and 150.
    for (Case c : {Case{true, perFrame, 0}, Case{false, 5 * perFrame, 2 * perFrame}})
    {
        // Starts each case on a new map, so the same cells can be collapsed again.
        ASSERT_TRUE(map->Initialize());
        map->PacedBuilding = c.Paced;
        map->GetMap()->BuildQueue().clear();
        // The arrivals must exceed the least budget, 19 at this frame time; otherwise both rules
        // would keep up and the comparison would show nothing.
        ASSERT_GT(perFrame, MapBehaviour::BuildBudget(0.02f, 0));
        int cell = 0, mostBuilt = 0;
        for (int frame = 0; frame < frames; frame++)
        {
            // Walks 1200 different cells, 30 along x, two layers high and 20 deep, so no slot is
            // collapsed twice.
            for (int i = 0; i < perFrame; i++, cell++)
                collapse({cell % 30, (cell / 30) % 2, cell / 60}, "Wall R0");
            long before = map->BuiltCount();
            engine.Frame();
            // Only the second half of the run counts, when the pacing has had time to adjust to
            // the stream.
            if (frame >= frames / 2)
                mostBuilt = std::max(mostBuilt, static_cast<int>(map->BuiltCount() - before));
        }
        size_t queued = map->GetMap()->BuildQueue().size();
        EXPECT_LE(queued, c.MostQueuedAtTheEnd) << (c.Paced ? "paced" : "plain");
        EXPECT_GE(queued, c.LeastQueuedAtTheEnd) << (c.Paced ? "paced" : "plain");
        if (c.Paced)
        {
            // 30 + 15 + 1 = 46: the arrivals, half as many again, and one for rounding up.
            EXPECT_LE(mostBuilt, perFrame + perFrame / 2 + 1) << "the stream is followed, not met in bursts";
        }
    }
}

TEST_F(MapBehaviourTest, TheBuildingStepCreatesItsBudgetOfObjectsAFrameOldestFirst)
{
    ASSERT_TRUE(map->Initialize());
    map->GetMap()->BuildQueue().clear();
    // Rows of 50 along x, within the map's range limit.
    auto cell = [](int i, int y)
    {
        return Vec3i(i % 50, y, i / 50);
    };
    // Air is queued first, so these slots are the oldest and the building step has to get past
    // them to reach a wall.
    for (int i = 0; i < 60; i++)
        collapse(cell(i, 0), "Air R0");
    for (int i = 0; i < 100; i++)
        collapse(cell(i, 1), "Wall R0");
    ASSERT_EQ(map->GetMap()->BuildQueue().size(), 160u);
    engine.Frame();
    // The 60 slots that spawn nothing cost nothing; the frame's budget of walls is built, the
    // newest wait.
    const int budget = map->LastBudget();
    ASSERT_GE(budget, MapBehaviour::BuildBudget(Time::DeltaTime(), 0));
    ASSERT_LT(budget, 100);
    std::vector<std::string> names = childNames(), oldest;
    for (int i = 0; i < budget; i++)
        oldest.push_back("Wall " + cell(i, 1).ToString());
    // Sorted because the test is about which walls exist, not the order in which Blocks() lists
    // them.
    std::sort(names.begin(), names.end());
    std::sort(oldest.begin(), oldest.end());
    EXPECT_EQ(names, oldest);
    EXPECT_EQ(map->GetMap()->BuildQueue().size(), static_cast<size_t>(100 - budget));
    EXPECT_EQ(registry->OutdatedCalls, 1);
    // The frame limit makes a stuck queue fail the checks below instead of looping forever. Even
    // at 19 walls a frame, 100 need only six frames.
    for (int frame = 0; frame < 10 && !map->GetMap()->BuildQueue().empty(); frame++)
        engine.Frame();
    EXPECT_EQ(childNames().size(), 100u);
    EXPECT_TRUE(map->GetMap()->BuildQueue().empty());
}

TEST_F(MapBehaviourTest, RebuildingASlotLeavesOneObjectRegisteredOnce)
{
    ASSERT_TRUE(map->Initialize());
    Slot& slot = collapse({1, 0, 1}, "Wall R1");
    // The collapse queued the slot; left there, the engine.Frame() below would build it once more
    // and add calls to the list.
    map->GetMap()->BuildQueue().clear();
    ASSERT_TRUE(map->BuildSlot(slot));
    ASSERT_TRUE(map->BuildSlot(slot));
    // Game code destroys the object; the registry still hears of the removal when it is rebuilt.
    slot.Instance.Get()->DestroyImmediate();
    ASSERT_TRUE(map->BuildSlot(slot));
    engine.Frame();
    EXPECT_EQ(childNames(), std::vector<std::string>{"Wall (1, 0, 1)"});
    EXPECT_EQ(registry->Calls,
              (std::vector<std::string>{"Initialize", "Add (1, 0, 1)", "Remove (1, 0, 1)", "Add (1, 0, 1)",
                                        "Remove (1, 0, 1)", "Add (1, 0, 1)"}));
    // A slot whose collapse was undone loses its object and registration when built again.
    map->GetMap()->Undo(1);
    ASSERT_FALSE(slot.Collapsed());
    // False means that no object stands there now, yet the call still has to take away the old one
    // and its registration.
    EXPECT_FALSE(map->BuildSlot(slot));
    engine.Frame();
    EXPECT_TRUE(childNames().empty());
    EXPECT_EQ(registry->Calls.back(), "Remove (1, 0, 1)");
}

TEST_F(MapBehaviourTest, BeforeInitializeNothingIsBuiltAndOneErrorIsLogged)
{
    LogCapture log;
    EXPECT_FALSE(map->Initialized());
    engine.Frame();
    EXPECT_EQ(registry->OutdatedCalls, 0);
    EXPECT_TRUE(log.Messages(LogLevel::Error).empty()) << "the building step waits silently";
    map->BuildAllSlots();
    map->BuildAllSlots();
    // Two calls, one message: the error is not repeated.
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u);
    EXPECT_TRUE(childNames().empty());
}

TEST_F(MapBehaviourTest, FailedBoundaryConstraintsLeaveNoMapAndLogOneError)
{
    // No module shows connector 9 underneath.
    map->BoundaryConstraints = {{0, BoundaryConstraint::ConstraintDirection::Down,
                                 BoundaryConstraint::ConstraintMode::EnforceConnector, 9}};
    {
        LogCapture log;
        EXPECT_FALSE(map->Initialize());
        EXPECT_FALSE(map->Initialized());
        engine.Frame();
        map->BuildAllSlots();
        // The one error comes from Initialize; the frame and BuildAllSlots after it add none.
        EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u);
        EXPECT_TRUE(registry->Calls.empty()) << "the registry is not set up for a failed map";
    }
    // The same list switched off, or an empty list, is not applied.
    map->ApplyBoundaryConstraints = false;
    EXPECT_TRUE(map->Initialize());
    map->ApplyBoundaryConstraints = true;
    map->BoundaryConstraints.clear();
    EXPECT_TRUE(map->Initialize());
    // A direction outside the three is refused before it reaches the map.
    map->BoundaryConstraints = {{0, static_cast<BoundaryConstraint::ConstraintDirection>(7),
                                 BoundaryConstraint::ConstraintMode::EnforceConnector, 1}};
    LogCapture log;
    EXPECT_FALSE(map->Initialize());
    EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u);
}

TEST_F(MapBehaviourTest, SkipsTheBuildingStepWhileTheLockIsTaken)
{
    ASSERT_TRUE(map->Initialize());
    map->GetMap()->BuildQueue().clear();
    collapse({0, 0, 0}, "Wall R0");
    OrderedMutex& lock = map->MapLock();
    std::atomic<bool> held{false}, release{false};
    // A second thread holds the lock, since engine.Frame() runs on this one.
    std::thread holder(
        [&]
        {
            std::lock_guard guard(lock);
            held = true;
            while (!release)
                std::this_thread::yield();
        });
    // Without this wait the frame could run before the lock is taken and build the wall.
    while (!held)
        std::this_thread::yield();
    // Has to return while the lock is still held: release is set only afterwards, so a step that
    // waited for the lock would hang here.
    engine.Frame();
    EXPECT_TRUE(childNames().empty());
    EXPECT_EQ(registry->OutdatedCalls, 0);
    release = true;
    holder.join();
    engine.Frame();
    // The skipped frame left the slot in the queue, so the next one builds it.
    EXPECT_EQ(childNames(), std::vector<std::string>{"Wall (0, 0, 0)"});
}

TEST_F(MapBehaviourTest, InitializeAndClearReplaceEarlierChildren)
{
    ASSERT_TRUE(map->Initialize());
    map->BuildAllSlots();
    ASSERT_TRUE(map->BuildSlot(collapse({0, 0, 0}, "Wall R0")));
    // A child the map did not create is removed as well.
    object->CreateChild("Something else");
    ASSERT_TRUE(map->Initialize());
    EXPECT_TRUE(object->GetChildren().empty());
    EXPECT_TRUE(map->GetMap()->BuildQueue().empty());
    ASSERT_TRUE(map->BuildSlot(collapse({0, 0, 0}, "Wall R0")));
    map->Clear();
    EXPECT_FALSE(map->Initialized());
    EXPECT_TRUE(object->GetChildren().empty());
}
} // namespace
