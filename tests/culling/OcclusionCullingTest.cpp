#include "culling/OcclusionCulling.h"

#include "CullingFixture.h"
#include "catalogue/Orientations.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>

namespace
{
constexpr int LEFT = Orientations::LEFT;
constexpr int RIGHT = Orientations::RIGHT;
constexpr int BACK = Orientations::BACK;
constexpr int FORWARD = Orientations::FORWARD;

// Two buildings facing each other across a street, along x: room A (window towards +x) at x = 0,
// street at 1 and 2, room B (windows both ways) at 3 and room D behind it at 4; room E stands alone
// at z = 3 with no opening; streets also at x = -2 and at z = -3.
struct Street : CullingFixture
{
    Street()
        : CullingFixture(
              {{"Room", true}, {"Window+X", true, {RIGHT}}, {"Window+-X", true, {LEFT, RIGHT}}, {"Street"}})
    {
        Place({0, 0, 0}, "Window+X");
        PlaceAll({{1, 0, 0}, {2, 0, 0}, {-2, 0, 0}, {0, 0, -3}}, "Street");
        Place({3, 0, 0}, "Window+-X");
        Place({4, 0, 0}, "Room");
        Place({0, 0, 3}, "Room");
        data->ClearOutdatedSlots();
        occlusion = mapObject->AddComponent<OcclusionCulling>();
        occlusion->Camera = camera;
    }
    OcclusionCulling* occlusion = nullptr;
};

// A hall of 6 x 6 one-cell rooms, each open to its four neighbours on the level (and the outer
// ones to the outside), in a ring of street; a walk through it from a corner has many steps.
struct Hall : CullingFixture
{
    static constexpr int SIDE = 6;
    Hall() : CullingFixture({{"Cell", true, {LEFT, RIGHT, BACK, FORWARD}}, {"Street"}})
    {
        for (int x = -1; x <= SIDE; x++)
            for (int z = -1; z <= SIDE; z++)
            {
                bool inside = x >= 0 && x < SIDE && z >= 0 && z < SIDE;
                Place({x, 0, z}, inside ? "Cell" : "Street");
                placed.push_back({x, 0, z});
            }
        data->ClearOutdatedSlots();
        occlusion = mapObject->AddComponent<OcclusionCulling>();
        occlusion->Camera = camera;
    }
    // The positions whose blocks are drawn after a pass with the given budget.
    std::unordered_set<Vec3i> DrawnAfterPass(int budget)
    {
        occlusion->PortalBudget = budget;
        occlusion->Cull();
        std::unordered_set<Vec3i> drawn;
        for (Vec3i p : placed)
            if (Drawn(p))
                drawn.insert(p);
        return drawn;
    }
    OcclusionCulling* occlusion = nullptr;
    std::vector<Vec3i> placed;
};

const std::map<std::string, Vec3i> PLACES = {
    {"A", {0, 0, 0}},
    {"B", {3, 0, 0}},
    {"D", {4, 0, 0}},
    {"E", {0, 0, 3}},
    {"street", {1, 0, 0}},
    {"far street", {2, 0, 0}},
    {"street behind A", {-2, 0, 0}},
};
} // namespace

TEST(OcclusionCulling, ShowsWhatTheCameraSeesThroughPortals)
{
    struct Case
    {
        std::string Name;
        Vec3 Camera, Target;
        std::set<std::string> Drawn;
        std::set<std::string> Hidden;
    };
    const Case cases[] = {
        {"on the street facing B's window",
         {2, 1, 0},
         {6, 1, 0},
         {"B", "D", "street", "far street"},
         {"A", "E"}},
        {"in A looking out of its window",
         {0, 1, 0},
         {6, 1, 0},
         {"A", "B", "D", "street", "far street"},
         {"E", "street behind A"}},
        {"in A facing the wall", {0, 1, 0}, {-6, 1, 0}, {"A"}, {"B", "D", "E", "street", "street behind A"}},
        // Within the window's box, which lies behind the near plane: the window is still entered.
        {"in A's window looking out", {0.95f, 1, 0}, {6, 1, 0}, {"A", "B", "D", "far street"}, {"E"}},
        // In the plane of the window, the camera counts as outside; the room it looks into shows.
        {"in the plane of A's window looking in", {1, 1, 0}, {-6, 1, 0}, {"A"}, {"B", "D", "E"}},
        {"in D looking back through B at A", {8, 1, 0}, {-6, 1, 0}, {"A", "B", "D", "street"}, {"E"}},
        {"in a room without portals", {0, 1, 6}, {0, 1, -6}, {"E"}, {"A", "B", "D", "street", "far street"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Street f;
        f.Look(c.Camera, c.Target);
        LogCapture log;
        f.occlusion->Cull();
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_FALSE(f.occlusion->LastPass().WalkCut);
        for (const std::string& name : c.Drawn)
            EXPECT_TRUE(f.Drawn(PLACES.at(name))) << name << " should be drawn";
        for (const std::string& name : c.Hidden)
            EXPECT_FALSE(f.Drawn(PLACES.at(name))) << name << " should be hidden";
        // Hidden blocks, rooms and exteriors alike, still cast their shadows.
        for (const auto& [name, position] : PLACES)
            EXPECT_TRUE(RendererEnabled(*f.Renderer(position))) << name;
    }
}

TEST(OcclusionCulling, AWalkThatWouldComeBackToItsPortalStops)
{
    Street f;
    // Two portal objects on one face, each with the same room on both sides: every step passes the
    // other's view, so a walk without memory would go round for ever.
    f.PlaceAll({{5, 0, 6}, {6, 0, 6}}, "Room");
    auto room = f.data->GetRoom({5, 0, 6});
    auto first = std::make_shared<Portal>(Vec3i{6, 0, 6}, 0, *f.data);
    auto second = std::make_shared<Portal>(Vec3i{6, 0, 6}, 0, *f.data);
    for (const auto& portal : {first, second})
    {
        portal->Room1 = room.get();
        portal->Room2 = room.get();
        room->Portals.push_back(portal);
    }
    room->OpeningsOutdated = true;
    f.Look({12.5f, 1, 12}, {0, 1, 12});
    f.occlusion->Cull();
    EXPECT_TRUE(f.Drawn({5, 0, 6}));
    // The first portal, the second seen through it; back through the first would repeat.
    EXPECT_EQ(f.occlusion->LastPass().PortalsEntered, 2);
    EXPECT_FALSE(f.occlusion->LastPass().WalkCut);
}

TEST(OcclusionCulling, DisablingDrawsEverythingInRangeAgain)
{
    Street f;
    f.Look({0, 1, 0}, {-6, 1, 0});
    f.occlusion->Cull();
    ASSERT_FALSE(f.Drawn({3, 0, 0}));
    f.occlusion->SetEnabled(false);
    for (const auto& [name, position] : PLACES)
        EXPECT_TRUE(f.Drawn(position)) << name;
    // Enabling again changes nothing until the next pass.
    f.occlusion->SetEnabled(true);
    EXPECT_TRUE(f.Drawn({3, 0, 0}));
}

TEST(OcclusionCulling, WithoutCameraOrMapTheFrameIsSkippedWithOneWarning)
{
    Street f;
    f.Look({0, 1, 0}, {-6, 1, 0});
    RenderHandle* street = f.Renderer({1, 0, 0});
    f.occlusion->Camera = {};
    LogCapture log;
    f.occlusion->Cull();
    f.occlusion->Cull();
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(street->Shadows, ShadowMode::Normal);

    f.occlusion->Camera = f.camera;
    f.map->Map.reset();
    f.occlusion->Cull();
    f.occlusion->Cull();
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 2u);
    EXPECT_EQ(street->Shadows, ShadowMode::Normal);
}

// A pass that runs out of portal steps shows, without walking on, at least everything the whole
// walk shows: rooms beyond rooms, and the outside seen through openings on the way.
TEST(OcclusionCulling, AWalkCutShortByTheBudgetShowsAllTheWholeWalkShows)
{
    struct Case
    {
        std::string Name;
        Vec3 Camera, Target;
    };
    const Case cases[] = {
        {"in the corner room looking across the hall", {0, 1, 0}, {10, 1, 9}},
        {"in an edge room looking along the hall", {0, 1, 6}, {11, 1, 7}},
        {"in the street looking in at a corner", {-3, 1, -3}, {10, 1, 11}},
        {"above the street looking down the side", {-2, 1.5f, 5}, {12, 1, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Hall f;
        f.Look(c.Camera, c.Target);
        const std::unordered_set<Vec3i> whole = f.DrawnAfterPass(std::numeric_limits<int>::max());
        const OcclusionCulling::Statistics walked = f.occlusion->LastPass();
        ASSERT_FALSE(walked.WalkCut);
        for (int budget : {0, 1, 4, walked.PortalsEntered / 2, walked.PortalsEntered - 1})
        {
            SCOPED_TRACE("budget " + std::to_string(budget));
            ASSERT_GT(walked.PortalsEntered, budget) << "the whole walk must be longer than the budget";
            std::unordered_set<Vec3i> cut = f.DrawnAfterPass(budget);
            const OcclusionCulling::Statistics& pass = f.occlusion->LastPass();
            EXPECT_TRUE(pass.WalkCut);
            EXPECT_LE(pass.PortalsEntered, budget);
            for (Vec3i p : whole)
                EXPECT_TRUE(cut.count(p)) << p.ToString() << " is drawn by the whole walk only";
        }
        // The whole walk again afterwards: a cut pass leaves nothing behind that changes the next.
        EXPECT_EQ(f.DrawnAfterPass(std::numeric_limits<int>::max()), whole);
    }
}
