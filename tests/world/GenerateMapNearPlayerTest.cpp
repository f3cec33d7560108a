/*
 * Checks how the generator picks, builds and records chunks around a target, and how it behaves
 * when it fails, is disabled, held or run in lockstep. The search runs as a plain static call and
 * chunk creation on a prepared generator without a thread. The other tests run whole scenes frame
 * by frame, with the generator's thread working beside the building step. Tests that wait for the
 * thread poll in bounded loops with short sleeps, because frames alone give it no guaranteed time.
 * Several count chunks before and after a change, so the target has to be where chunks are still
 * missing for an unchanged count to mean anything.
 */
#include "CityFixture.h"
#include "TestCatalogue.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "solver/Slot.h"
#include "world/SlotRegistry.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <chrono>
#include <limits>
#include <thread>

namespace
{
using Chunks = AddressSet;

// Distances run on the ground plane from the target to a chunk's centre. Slots are 2 units apart,
// so with ChunkSize 4 the slots of chunk 0 lie at 0, 2, 4 and 6 and its centre at 3. From (5, 5)
// the centres of chunks (1, 0, 0) at (11, 3) and (0, 0, 1) at (3, 11) are both about 6.32 away,
// and the smaller x wins.
TEST(ChunkSearchTest, PicksTheNearestMissingChunkStrictlyWithinRangeFirstInScanOrder)
{
    // Kept in a named constant because the table puts it into a target, where a comparison with it
    // is false whichever way it is written.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* What;
        Vec3 Target;
        Vec3 Origin;
        int ChunkSize;
        float Range;
        // Chunks already there, which the search has to pass over even when they are nearest.
        Chunks Generated;
        std::optional<Vec3i> Expected;
    };
    // The slot index is rounded before it is divided into chunks: -1.5 is slot -0.75, which rounds
    // to -1 and so falls in chunk -1. With ChunkSize 1 the centre is the slot itself, so the four
    // neighbours are exactly 2 away and Range 2 excludes them. With ChunkSize 4 and Range 4, chunk
    // 0 is missed because its centre (3, 3) is about 4.24 from the origin. At 1e10 the slot index
    // would be 5e9, more than a 32-bit int holds.
    const Case cases[] = {
        {"nothing generated, target at the origin", {0, 0, 0}, {0, 0, 0}, 4, 30, {}, Vec3i(0, 0, 0)},
        {"a tie goes to the smaller x", {5, 7, 5}, {0, 0, 0}, 4, 30, {{0, 0, 0}}, Vec3i(0, 0, 1)},
        {"the target's height plays no part", {5, -70, 5}, {0, 0, 0}, 4, 30, {{0, 0, 0}}, Vec3i(0, 0, 1)},
        {"half a slot below zero is chunk -1", {-1.5f, 0, 0}, {0, 0, 0}, 4, 30, {}, Vec3i(-1, 0, 0)},
        {"measured from the map origin", {8.5f, 0, 0}, {10, 0, 0}, 4, 30, {}, Vec3i(-1, 0, 0)},
        {"a chunk exactly Range away is not generated",
         {0, 0, 0},
         {0, 0, 0},
         1,
         2,
         {{0, 0, 0}},
         std::nullopt},
        {"just beyond that it is, smallest x first",
         {0, 0, 0},
         {0, 0, 0},
         1,
         2.001f,
         {{0, 0, 0}},
         Vec3i(-1, 0, 0)},
        {"the first chunk needs Range beyond its centre", {0, 0, 0}, {0, 0, 0}, 4, 4, {}, std::nullopt},
        {"everything in range generated",
         {0, 0, 0},
         {0, 0, 0},
         4,
         6,
         {{0, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {-1, 0, -1}},
         std::nullopt},
        {"a target that is not a number finds nothing", {nan, 0, 0}, {0, 0, 0}, 4, 30, {}, std::nullopt},
        {"a target beyond the grid finds nothing", {3e38f, 0, -3e38f}, {0, 0, 0}, 4, 30, {}, std::nullopt},
        {"so does one just beyond the last chunks", {1e10f, 0, 0}, {0, 0, 0}, 4, 30, {}, std::nullopt},
    };
    // A pure function of its arguments, so the cases need no scene, map or thread and cannot
    // influence one another.
    for (const Case& c : cases)
        EXPECT_EQ(GenerateMapNearPlayer::FindNearestMissingChunk(c.Target, c.Origin, c.ChunkSize, c.Range,
                                                                 c.Generated),
                  c.Expected)
            << c.What;
}

// Game code inside the building step: disables the generator when the n-th block is registered.
class DisablingRegistry : public ComponentOf<DisablingRegistry>, public SlotRegistry
{
public:
    void Initialize(MapBehaviour&) override {}
    // Runs on the main thread in the middle of start-up or a building step. Waiting for the
    // generator thread from here could hang, as that thread may itself be waiting for the lock the
    // step holds.
    void AddSlot(Slot&) override
    {
        // The count is raised before the comparison and matched exactly, so the generator is
        // disabled once, at block DisableAt, and not again for the blocks after it.
        if (++added == DisableAt)
            Object()->GetComponent<GenerateMapNearPlayer>()->SetEnabled(false);
    }
    void RemoveSlot(Slot&) override {}
    void ClearOutdatedSlots() override {}

    // Counted from 1, so the default 0 matches no block; a test sets it before the first frame.
    int DisableAt = 0;
    int added = 0;
};

// Adds a bare map scene to the city fixture, for tests that need their own chunk size, catalogue
// or target instead of the shipped scene.
class GenerateMapNearPlayerTest : public CityFixture
{
protected:
    // A scene of one map object whose generator is prepared but runs no thread.
    GenerateMapNearPlayer* Prepared(int chunkSize)
    {
        // The engine owns the scene, so the pointer returned below holds until the next call
        // replaces it. A new scene per call also gives every case an empty map.
        engine.SetScene(std::make_unique<Scene>("Test"));
        SceneObject* object = engine.ActiveScene()->CreateObject("Map");
        auto* behaviour = object->AddComponent<MapBehaviour>();
        behaviour->BoundaryConstraints = {{0, BoundaryConstraint::ConstraintDirection::Down,
                                           BoundaryConstraint::ConstraintMode::EnforceConnector, 5},
                                          {-1, BoundaryConstraint::ConstraintDirection::Up,
                                           BoundaryConstraint::ConstraintMode::EnforceConnector, 0}};
        auto* generating = object->AddComponent<GenerateMapNearPlayer>();
        generating->ChunkSize = chunkSize;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a pointer.
        EXPECT_TRUE(generating->Prepare());
        return generating;
    }
};

// The centre is address * ChunkSize + ChunkSize / 2 in slots, with integer division and y left at
// 0. For size 5 and address (1, 0, -2) that is 5 + 2 = 7 and -10 + 2 = -8. The limit grows with
// the chunk: 20 slots more than its size, so 24, 25 and 21.
TEST_F(GenerateMapNearPlayerTest, CreateChunkCentresTheRangeLimitAndCollapsesTheWholeColumn)
{
    struct Case
    {
        int ChunkSize;
        Vec3i Address;
        Vec3i Centre;
        int Limit;
    };
    const Case cases[] = {
        {4, {1, 0, -2}, {6, 0, -6}, 24},
        {5, {1, 0, -2}, {7, 0, -8}, 25},
        {1, {-3, 0, 0}, {-3, 0, 0}, 21},
    };
    for (const Case& c : cases)
    {
        GenerateMapNearPlayer* generating = Prepared(c.ChunkSize);
        InfiniteMap& map = *generating->Map()->GetMap();
        // Empties the queue first, so that the size checked below counts what CreateChunk itself
        // queued.
        map.BuildQueue().clear();
        generating->CreateChunk(c.Address);
        EXPECT_EQ(map.rangeLimitCenter, c.Centre) << c.ChunkSize;
        EXPECT_EQ(map.RangeLimit, c.Limit) << c.ChunkSize;
        const int cs = c.ChunkSize;
        for (int x = 0; x < cs; x++)
            for (int y = 0; y < map.Height; y++)
                for (int z = 0; z < cs; z++)
                {
                    // The chunk address covers x and z; y runs over the full map height because
                    // one chunk is a whole column. For size 4 and address z -2 the slots run from
                    // -8 to -5.
                    Vec3i p(c.Address.x * cs + x, y, c.Address.z * cs + z);
                    ASSERT_TRUE(map.IsSlotInitialized(p) && map.GetSlot(p)->Collapsed()) << p.ToString();
                }
        // A lower bound: the slots of the column have to be queued, while slots collapsed beyond
        // it are allowed.
        EXPECT_GE(map.BuildQueue().size(), static_cast<size_t>(cs * cs * map.Height));
        EXPECT_EQ(generating->GeneratedChunks(), std::vector<Vec3i>{c.Address});
    }
}

// Covers sizes that are zero, negative or huge and ranges that are zero, negative, not finite or
// huge. The settings are checked before the map is set up, which is why the map stays
// uninitialised.
TEST_F(GenerateMapNearPlayerTest, BadSettingsAreRefusedWithOneError)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int ChunkSize;
        float Range;
    };
    const Case cases[] = {{0, 30}, {-4, 30}, {100000, 30},       {4, 0},
                          {4, -1}, {4, inf}, {4, std::nanf("")}, {4, 1e9f}};
    for (const Case& c : cases)
    {
        engine.SetScene(std::make_unique<Scene>("Test"));
        SceneObject* object = engine.ActiveScene()->CreateObject("Map");
        auto* behaviour = object->AddComponent<MapBehaviour>();
        auto* generating = object->AddComponent<GenerateMapNearPlayer>();
        generating->ChunkSize = c.ChunkSize;
        generating->Range = c.Range;
        LogCapture log;
        // Three frames rather than one, so that an error repeated every frame would show up in the
        // count.
        engine.Run(3);
        EXPECT_EQ(log.Messages(LogLevel::Error).size(), 1u) << c.ChunkSize << " " << c.Range;
        EXPECT_EQ(generating->GetState(), GenerateMapNearPlayer::State::Failed);
        EXPECT_FALSE(behaviour->Initialized());
    }
}

// Follows an exception-free path for the scene: the generator goes to Failed with one logged error
// naming the chunk, counts no chunk as generated, and the frames continue.
TEST_F(GenerateMapNearPlayerTest, AFailureOnTheGeneratorThreadIsLoggedOnceAndTheSceneRunsOn)
{
    // Three blocks, each reachable from every side: along x the right neighbour of A must be B,
    // of B must be A and of C must be C; along z the forward neighbour of A must be A, of B must
    // be C and of C must be B. The two rules do not commute, so no 2 x 2 square can be filled and
    // no chunk can ever be generated.
    auto block = [](const char* name, int right, int left, int forward, int back)
    {
        TestCatalogue::Prototype p{name};
        p.Rotations = {0};
        p.Faces[1] = p.Faces[4] = {1};
        p.Faces[3] = {right, false, false};
        p.Faces[0] = {left, false, true};
        p.Faces[5] = {forward, false, false};
        p.Faces[2] = {back, false, true};
        return p;
    };
    // Touching faces need the same number: A's right 10 fits B's left 10, and B's forward 21 fits
    // C's back 21. Starting a square with A puts B to its right and A in front of it; the last
    // corner must then be C as seen from B but B as seen from A. Starting with B or C ends in a
    // similar clash.
    CatalogueLibrary::Add("test/tangled.json",
                          TestCatalogue::Make({block("A", 10, 11, 20, 20), block("B", 11, 10, 21, 22),
                                               block("C", 12, 12, 22, 21)}));
    engine.SetScene(std::make_unique<Scene>("Test"));
    SceneObject* target = engine.ActiveScene()->CreateObject("Target");
    SceneObject* object = engine.ActiveScene()->CreateObject("Map");
    auto* behaviour = object->AddComponent<MapBehaviour>();
    behaviour->ModuleData = "test/tangled.json";
    behaviour->MapHeight = 1;
    auto* generating = object->AddComponent<GenerateMapNearPlayer>();
    generating->Target = target;
    // Start-up finds nothing within this range of the origin; the thread finds chunk (0, 0, 0)
    // once the target stands on its centre.
    generating->Range = 4;
    target->SetLocalPosition({3, 0, 3});
    LogCapture log;
    // The failure happens on the other thread, so the loop sleeps to give it time and ends as soon
    // as the state changes; 5000 rounds keep a hang from lasting forever.
    for (int frame = 0; frame < 5000 && generating->GetState() != GenerateMapNearPlayer::State::Failed;
         frame++)
    {
        engine.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(generating->GetState(), GenerateMapNearPlayer::State::Failed);
    // More frames after the failure, so that logging it again or trying the chunk again would be
    // noticed.
    engine.Run(20);
    std::vector<std::string> errors = log.Messages(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "no error" : errors[0] + "\n" + errors.back());
    EXPECT_NE(errors[0].find("chunk (0, 0, 0)"), std::string::npos) << errors[0];
    EXPECT_EQ(generating->ChunksGenerated(), 0);
    EXPECT_TRUE(engine.ActiveScene()->IsRunning());
    CatalogueLibrary::Forget();
}

// Stopped is final for a generator: moving the player to ground without chunks and enabling it
// again must leave the chunk count as it was.
TEST_F(GenerateMapNearPlayerTest, DisablingStopsForGoodAndReinitialisingTheMapStopsTheThreadFirst)
{
    StartCity();
    engine.Run(5);
    ASSERT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Running);
    generator->SetEnabled(false);
    EXPECT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Stopped);
    long chunks = generator->ChunksGenerated();
    rig->SetLocalPosition({200, 15, 0});
    engine.Run(20);
    generator->SetEnabled(true);
    engine.Run(20);
    EXPECT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Stopped)
        << "enabling again restarts nothing";
    EXPECT_EQ(generator->ChunksGenerated(), chunks);

    // A second city: re-initialising its map while the thread runs stops the thread first.
    StartCity();
    engine.Run(5);
    ASSERT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Running);
    EXPECT_TRUE(map->Initialize());
    EXPECT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Stopped);
    // Initialising again also clears the blocks of the old city from under the map object.
    EXPECT_TRUE(mapObject->GetChildren().empty());
    engine.Run(5);
    // Leaving the scene mid-generation and quitting end cleanly.
    StartCity();
    engine.Run(3);
    engine.StartScene(0);
    StartCity();
    engine.Run(3);
}

TEST_F(GenerateMapNearPlayerTest, DisablingDuringAChunkLetsItFinishAndStartsNoOther)
{
    // Large chunks take long enough to catch one in progress.
    engine.SetScene(std::make_unique<Scene>("Test"));
    SceneObject* target = engine.ActiveScene()->CreateObject("Target");
    SceneObject* object = engine.ActiveScene()->CreateObject("Map");
    object->AddComponent<MapBehaviour>();
    auto* generating = object->AddComponent<GenerateMapNearPlayer>();
    generating->Target = target;
    generating->ChunkSize = 16;
    generating->Range = 200.0f;
    engine.Frame();
    ASSERT_EQ(generating->GetState(), GenerateMapNearPlayer::State::Running);
    std::optional<Vec3i> caught;
    // Polls without sleeping, since a pause could step over the short time in which a chunk is in
    // progress.
    for (int spin = 0; spin < 20000000 && !caught; spin++)
        caught = generating->ChunkInProgress();
    ASSERT_TRUE(caught) << "no chunk seen in progress";
    const long before = generating->ChunksGenerated();
    generating->SetEnabled(false);
    EXPECT_EQ(generating->GetState(), GenerateMapNearPlayer::State::Stopped);
    EXPECT_FALSE(generating->ChunkInProgress());
    EXPECT_FALSE(generating->Map()->GetMap()->StopRequested()) << "the solver is not interrupted";
    std::vector<Vec3i> generated = generating->GeneratedChunks();
    EXPECT_NE(std::find(generated.begin(), generated.end(), *caught), generated.end())
        << caught->ToString() << " was taken back";
    // The caught chunk may finish before the count is read and another begin, so one more chunk is
    // allowed in either case.
    EXPECT_LE(generating->ChunksGenerated(), before + 1) << "no chunk after the one in progress";
    const long chunks = generating->ChunksGenerated();
    engine.Run(5);
    generating->SetEnabled(true);
    engine.Run(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(generating->ChunksGenerated(), chunks) << "enabling again starts nothing";
    EXPECT_EQ(generating->GetState(), GenerateMapNearPlayer::State::Stopped);
}

TEST_F(GenerateMapNearPlayerTest, LockstepRunsGiveTheSameCityForTheSameSeed)
{
    GenerateMapNearPlayer::SetLockstep(true);
    // Returns block names and chunk addresses as values, because the objects belong to a scene
    // that the second run replaces. The random state is reset before the city starts, so both runs
    // draw the same numbers from the beginning.
    auto run = [&]
    {
        Random::InitState(11);
        StartCity();
        WindingFlight flight;
        for (int frame = 0; frame < 150; frame++)
        {
            rig->SetLocalPosition(flight.Advance(0.02));
            engine.Frame();
        }
        std::vector<std::string> built;
        for (SceneObject* block : map->Blocks())
            built.push_back(block->Name);
        return std::pair(built, generator->GeneratedChunks());
    };
    auto first = run();
    auto second = run();
    EXPECT_GT(first.second.size(), 40u) << "one chunk a frame while any is missing";
    EXPECT_EQ(first, second);
}

TEST_F(GenerateMapNearPlayerTest, DisablingInsideTheBuildingStepStopsOnceTheStepReleasesTheLock)
{
    struct Case
    {
        int DisableAt;
        const char* When;
    };
    // The first chunk's blocks are registered at start-up, before the thread exists; later ones in
    // the building step, while the thread may be waiting for the lock the step holds.
    for (Case c : {Case{1, "at start-up"}, Case{150, "in a building step"}})
    {
        engine.SetScene(std::make_unique<Scene>("Test"));
        SceneObject* target = engine.ActiveScene()->CreateObject("Target");
        SceneObject* object = engine.ActiveScene()->CreateObject("Map");
        object->AddComponent<DisablingRegistry>()->DisableAt = c.DisableAt;
        object->AddComponent<MapBehaviour>();
        auto* generating = object->AddComponent<GenerateMapNearPlayer>();
        generating->Target = target;
        engine.Frame();
        // When disabled at start-up the state is already Stopped after the first frame and the
        // loop is skipped. For block 150 it runs frames until enough blocks have been registered.
        for (int frame = 0; frame < 3000 && generating->GetState() == GenerateMapNearPlayer::State::Running;
             frame++)
        {
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(generating->GetState(), GenerateMapNearPlayer::State::Stopped) << c.When;
        long chunks = generating->ChunksGenerated();
        engine.Run(20);
        EXPECT_EQ(generating->ChunksGenerated(), chunks) << c.When;
    }
}
} // namespace

// The app in the background: held generators start no chunk, and go on once released.
TEST_F(GenerateMapNearPlayerTest, HeldGeneratorsStartNoChunkUntilReleased)
{
    StartCity();
    engine.Run(5);
    ASSERT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Running);
    GenerateMapNearPlayer::SetHeld(true);
    // The hold is static and outlasts the scene, so a destructor lifts it however the test ends,
    // and later tests do not start held.
    struct Release
    {
        ~Release() { GenerateMapNearPlayer::SetHeld(false); }
    } release;
    // A chunk in progress when the hold came finishes; none starts after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long held = generator->ChunksGenerated();
    // Moved to new ground so that chunks are missing there; otherwise an unchanged count would
    // prove nothing about the hold.
    rig->SetLocalPosition({200, 15, 0});
    for (int i = 0; i < 30; i++)
    {
        engine.Run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(generator->ChunksGenerated(), held) << "chunks were made while held";
    EXPECT_EQ(generator->GetState(), GenerateMapNearPlayer::State::Running);
    GenerateMapNearPlayer::SetHeld(false);
    // Waits up to about ten seconds and stops at the first new chunk, as the thread resumes at its
    // own pace.
    for (int i = 0; i < 1000 && generator->ChunksGenerated() == held; i++)
    {
        engine.Run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(generator->ChunksGenerated(), held) << "generation did not go on after the release";
}
