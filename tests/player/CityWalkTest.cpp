#include "CityScene.h"
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <numbers>
#include <optional>

namespace
{
constexpr float DEGREES = 180.0f / std::numbers::pi_v<float>;

std::string axes(float moveY, float lookX, float run, float jump)
{
    return fmt::format(
        R"([{{"frame": 0, "axis": "Move Y", "value": {}}}, {{"frame": 0, "axis": "Look X", "value": {}}},
                           {{"frame": 0, "axis": "Run", "value": {}}}, {{"frame": 0, "axis": "Jump", "value": {}}}])",
        moveY, lookX, run, jump);
}

// Heading of a direction in degrees, 0 along +z, 90 along +x.
float heading(Vec3 d)
{
    return std::atan2(d.x, d.z) * DEGREES;
}

float wrap(float degrees)
{
    while (degrees > 180.0f)
        degrees -= 360.0f;
    while (degrees <= -180.0f)
        degrees += 360.0f;
    return degrees;
}

class CityWalk : public CityScene
{
protected:
    // The player's capsule (PlayerScene::player), the highest step it climbs here (the
    // staircases' last riser is 0.4 high, see WalkingTest.ClimbsTheCityStaircaseToTheLayerAbove)
    // and the unevenness of a street that a clear way may have.
    static constexpr float RADIUS = 0.5f, HEIGHT = 2.0f, STEP_OFFSET = 0.5f, KERB = 0.25f;

    struct Leg
    {
        Vec3 To;
        bool Street; // on the street: running and jumping allowed
    };

    // What the frame-by-frame checks found.
    struct Watch
    {
        float DeepestOverlap = 0;
        int Tunnels = 0;
        float LowestFeet = 1e9f, HighestFeet = -1e9f;
        std::vector<Vec3> Path;
    };

    // Checks the capsule against the built colliders: how deep it overlaps them now, and whether
    // the straight way from its last centre to this one crosses one (passing through a wall).
    void watch(Watch& w, Vec3& last)
    {
        Vec3 centre = mover->Object()->WorldPosition();
        w.DeepestOverlap = std::max(w.DeepestOverlap, mover->OverlapDepth());
        Vec3 step = centre - last;
        RaycastHit hit;
        if (step.Length() > 1e-5f && Physics::Raycast({last, step}, step.Length(), hit, mover->Object()))
            w.Tunnels++;
        w.LowestFeet = std::min(w.LowestFeet, feet());
        w.HighestFeet = std::max(w.HighestFeet, feet());
        if (framesRun % 25 == 0)
            w.Path.push_back(mover->Object()->WorldPosition() - Vec3{0, 1.01f, 0});
        last = centre;
    }

    static std::string describe(const std::vector<Vec3>& path)
    {
        std::string text;
        for (size_t i = 0; i < path.size(); i += 4)
            text += fmt::format("({:.1f} {:.1f} {:.1f}) ", path[i].x, path[i].y, path[i].z);
        return text;
    }

    // Whether the player's capsule stands clear with its feet at feet, by the built colliders: a
    // sphere of its radius raised from a kerb's height to the top of the capsule meets nothing, and
    // let down from there meets a floor no higher than a kerb above feet and a little below at most.
    static bool standsClear(Vec3 feet)
    {
        float reach = HEIGHT - 2 * RADIUS;
        RaycastHit hit;
        if (Physics::SphereCast(feet + Vec3{0, RADIUS + KERB, 0}, RADIUS, {0, 1, 0}, reach - KERB + 0.02f,
                                hit))
            return false;
        if (!Physics::SphereCast(feet + Vec3{0, HEIGHT - RADIUS, 0}, RADIUS, {0, -1, 0}, reach + 0.1f, hit))
            return false;
        float rise = reach - hit.Distance;
        return rise <= KERB && rise >= -0.1f;
    }

    // Whether the capsule stands clear all along the straight way from a to b (a's height).
    static bool wayClear(Vec3 a, Vec3 b)
    {
        Vec3 ab{b.x - a.x, 0, b.z - a.z};
        int samples = std::max(1, static_cast<int>(std::ceil(ab.Length() / 0.1f)));
        for (int i = 0; i <= samples; i++)
            if (!standsClear(a + ab * (static_cast<float>(i) / static_cast<float>(samples))))
                return false;
        return true;
    }

    // The way from the streets up the staircase in cell stairs whose foot lies in direction side:
    // along the street cells from one about streetCells steps away to the foot, up the steps and
    // onto the layer above as far as the capsule stands clear there, up to the middle of the cell
    // beyond the top. None when the capsule does not get through on the streets or does not stand
    // wholly on the layer above.
    std::optional<std::vector<Leg>> climbFrom(Vec3i stairs, int side, int streetCells) const
    {
        Vec3i foot = stairs + Orientations::Direction()[side];
        Vec3i beyond = stairs + Vec3i(0, 1, 0) - Orientations::Direction()[side];
        auto from = reachable(foot);
        std::map<Vec3i, int, bool (*)(const Vec3i&, const Vec3i&)> distance(&less);
        Vec3i start = foot;
        for (const auto& [cell, previous] : from)
        {
            int n = 0;
            for (Vec3i c = cell; !(c == foot); c = from.at(c))
                n++;
            distance.emplace(cell, n);
            if (n <= streetCells && n > distance[start])
                start = cell;
        }
        std::vector<Leg> legs;
        for (Vec3i c = start; !(c == foot); c = from.at(c))
        {
            // Cells in a straight line make one long leg (for running).
            Vec3 p = floorAt(c);
            if (legs.size() >= 2)
            {
                Vec3 a = legs[legs.size() - 2].To, b = legs.back().To;
                Vec3 ab = b - a, bp = p - b;
                if (std::fabs(ab.x * bp.z - ab.z * bp.x) < 1e-3f && Vec3::Dot(ab, bp) > 0)
                    legs.pop_back();
            }
            legs.push_back({p, true});
        }
        legs.push_back({floorAt(foot), true});
        for (size_t i = 1; i < legs.size(); i++)
            if (!wayClear(legs[i - 1].To, legs[i].To))
                return std::nullopt;
        // From the landing on the top step (0.3 deep) onto the layer above, in tenths of a unit
        // from the cell's edge.
        Vec3 middle = floorAt(beyond), ahead = floorAt(stairs) - floorAt(foot);
        ahead = ahead * (1.0f / ahead.Length());
        auto onTop = [&](int tenths)
        {
            return middle - ahead * (1.0f - 0.1f * static_cast<float>(tenths));
        };
        int clear = -4;
        while (clear < 10 && standsClear(onTop(clear + 1)))
            clear++;
        if (clear < 5)
            return std::nullopt;
        legs.push_back({floorAt(stairs), false});
        legs.push_back({onTop(clear), false});
        return legs;
    }

    // The way up the staircase whose foot opens on the largest street network and that the
    // capsule gets through.
    std::optional<std::vector<Leg>> planClimb(int streetCells, std::string& stairsName)
    {
        struct Foot
        {
            Vec3i Stairs;
            int Side;
            size_t Reach;
        };
        std::vector<Foot> feet;
        for (int x = low.x; x <= high.x; x++)
            for (int z = low.z; z <= high.z; z++)
            {
                Vec3i p(x, 0, z);
                if (block(p) != "Stairs")
                    continue;
                for (int d : Orientations::HorizontalDirections)
                    if (module(p)->GetFace(d).EnforceWalkableNeighbor &&
                        street(p + Orientations::Direction()[d]))
                        feet.push_back({p, d, reachable(p + Orientations::Direction()[d]).size()});
            }
        std::stable_sort(feet.begin(), feet.end(),
                         [](const Foot& a, const Foot& b) { return a.Reach > b.Reach; });
        for (const Foot& f : feet)
            if (auto legs = climbFrom(f.Stairs, f.Side, streetCells))
            {
                stairsName = f.Stairs.ToString();
                return legs;
            }
        return std::nullopt;
    }

    // Steers along the legs with the walking controller's own axes, one input script per frame:
    // turning towards a point a little ahead on the current leg, walking when facing it, running
    // on long straight street legs and jumping now and then on them. Returns whether the last
    // leg's end was reached.
    bool follow(const std::vector<Leg>& legs, Watch& w, Vec3& last, int& jumps, float& sinceJump,
                int& running)
    {
        SceneObject* body = mover->Object();
        size_t next = 1;
        int guard = 0;
        while (next < legs.size() && guard++ < 50 * 60)
        {
            Vec3 a = legs[next - 1].To, b = legs[next].To, p = body->WorldPosition();
            Vec3 ab{b.x - a.x, 0, b.z - a.z}, ap{p.x - a.x, 0, p.z - a.z};
            float length = ab.Length();
            float t = length > 1e-4f ? std::clamp(Vec3::Dot(ap, ab) / (length * length), 0.0f, 1.0f) : 1.0f;
            Vec3 dir = length > 1e-4f ? ab * (1.0f / length) : Vec3{};
            float along = std::min(length, t * length + 0.6f);
            Vec3 target = a + dir * along;
            Vec3 toEnd{b.x - p.x, 0, b.z - p.z};
            if (toEnd.Length() < 0.25f || (t >= 1.0f && toEnd.Length() < 0.6f))
            {
                next++;
                continue;
            }
            Vec3 forward = body->WorldRotation() * Vec3{0, 0, 1};
            float error = wrap(heading({target.x - p.x, 0, target.z - p.z}) - heading(forward));
            float lookX = std::clamp(error / (walking->LookSensitivity * DT), -1.0f, 1.0f);
            float moveY = std::fabs(error) < 15 ? 1.0f : std::fabs(error) < 45 ? 0.3f : 0.0f;
            bool open = legs[next].Street && legs[next - 1].Street && std::fabs(error) < 5;
            float run = open && toEnd.Length() > 3 ? 1.0f : 0.0f;
            float jump = 0;
            sinceJump += DT;
            running += run > 0;
            if (open && toEnd.Length() > 1.5f && sinceJump > 5)
            {
                jump = 1;
                jumps++;
                sinceJump = 0;
            }
            play(axes(moveY, lookX, run, jump));
            frames(1);
            watch(w, last);
        }
        play(axes(0, 0, 0, 0));
        if (next < legs.size())
        {
            Vec3 p = body->WorldPosition();
            ADD_FAILURE() << fmt::format(
                "stuck at ({:.2f} {:.2f} {:.2f}) on leg {} of {} towards ({:.2f} {:.2f} {:.2f}), "
                "path {}",
                p.x, p.y, p.z, next, legs.size(), legs[next].To.x, legs[next].To.y, legs[next].To.z,
                describe(w.Path));
        }
        return next >= legs.size();
    }
};

TEST_F(CityWalk, AMinuteThroughTheStreetsAndUpAStaircaseNeverFallsOrPassesThroughWalls)
{
    buildCity(2, 7);
    std::string stairs;
    auto legs = planClimb(14, stairs);
    ASSERT_TRUE(legs) << "no staircase with a clear way up from the streets in this city";
    SceneObject* body = player(legs->front().To);
    walking->LookSensitivity = 120;
    walking->MovementSpeed = 1.5f;
    mover->StepOffset = STEP_OFFSET;
    frames(5);
    Watch w;
    Vec3 last = body->WorldPosition();
    int climbs = 0, jumps = 0, running = 0;
    float sinceJump = 0;
    std::vector<Leg> back(legs->rbegin(), legs->rend());
    while (framesRun < 5 + 60 * 50)
    {
        ASSERT_TRUE(follow(*legs, w, last, jumps, sinceJump, running))
            << "stuck on the way up, at " << body->GetPath();
        climbs += feet() > 2.1f;
        ASSERT_TRUE(follow(back, w, last, jumps, sinceJump, running)) << "stuck on the way down";
    }
    fmt::print("walked {:.0f} s ({:.0f} s running) up the staircase at {} {} times with {} jumps; feet "
               "between {:.2f} and {:.2f}; "
               "deepest overlap {:.4f}\npath: {}\n",
               framesRun * DT, running * DT, stairs, climbs, jumps, w.LowestFeet, w.HighestFeet,
               w.DeepestOverlap, describe(w.Path));
    EXPECT_GE(climbs, 1);
    EXPECT_GE(w.HighestFeet, 2.1f) << "climbed a layer";
    EXPECT_GE(w.LowestFeet, 0.15f) << "never below the street";
    EXPECT_LT(w.DeepestOverlap, 0.05f) << "never inside a block";
    EXPECT_EQ(w.Tunnels, 0) << "never passed through a wall";
    EXPECT_GE(jumps, 3);
    EXPECT_GT(running, 50);
}

TEST_F(CityWalk, AMinuteOfFlightAtTopSpeedThenMLandsOnTheCityAndWalkingResumes)
{
    buildCity(2, 11);
    // Start on the street cell nearest the middle, and circle: at 20 units per second and 120
    // degrees per second the circle's radius is under 10 units, which keeps the flight over the
    // built part.
    Vec3i start(0, 0, 0);
    for (int r = 0; r < 8 && !street(start); r++)
        for (int x = -r; x <= r && !street(start); x++)
            for (int z = -r; z <= r && !street(start); z++)
                if (street(Vec3i(x, 0, z)))
                    start = Vec3i(x, 0, z);
    ASSERT_TRUE(street(start));
    SceneObject* body = player(floorAt(start));
    walking->LookSensitivity = 120;
    frames(5);
    Watch w;
    Vec3 last = body->WorldPosition();
    play(R"([{"frame": 0, "press": "m"}, {"frame": 0, "axis": "Move Y", "value": 1},
             {"frame": 0, "axis": "Look X", "value": 1}])");
    float lowestFlight = 1e9f, highestFlight = -1e9f;
    int topSpeedFrames = 0;
    for (int i = 0; i < 60 * 50; i++)
    {
        frames(1);
        ASSERT_TRUE(flight->Enabled() && !walking->Enabled()) << "frame " << i;
        lowestFlight = std::min(lowestFlight, body->WorldPosition().y);
        highestFlight = std::max(highestFlight, body->WorldPosition().y);
        topSpeedFrames += flight->Velocity == FlightController::MAX_VELOCITY;
        if (i % 25 == 0)
            w.Path.push_back(body->WorldPosition());
    }
    EXPECT_EQ(lowestFlight, 14.0f);
    EXPECT_EQ(highestFlight, 14.0f);
    EXPECT_GE(topSpeedFrames, 55 * 50 - 1) << "at 20 from five seconds on";
    Vec3 over = body->WorldPosition();
    EXPECT_LT(std::max(std::fabs(over.x), std::fabs(over.z)), 32.0f) << "still over the built part";
    play(R"([{"frame": 0, "press": "m"}, {"frame": 0, "axis": "Move Y", "value": 0},
             {"frame": 0, "axis": "Look X", "value": 0}])");
    last = body->WorldPosition();
    for (int i = 0; i < 150; i++)
    {
        frames(1);
        watch(w, last);
        ASSERT_TRUE(walking->Enabled() && !flight->Enabled());
    }
    RaycastHit below;
    ASSERT_TRUE(Physics::SphereCast(body->WorldPosition(), 0.45f, {0, -1, 0}, 0.7f, below, body))
        << "stands on something";
    std::string landedOn = below.HitCollider->Object()->GetPath();
    fmt::print("flew 60 s, landed at ({:.1f} {:.1f} {:.1f}) on {}\nflight path: {}\n",
               body->WorldPosition().x, feet(), body->WorldPosition().z, landedOn, describe(w.Path));
    EXPECT_EQ(landedOn.rfind("City/", 0), 0u) << "a block of the city";
    EXPECT_EQ(walking->TimeInAir(), 0.0f) << "on the ground again";
    EXPECT_GE(feet(), 0.15f);
    EXPECT_LT(w.DeepestOverlap, 0.05f);
    EXPECT_EQ(w.Tunnels, 0);
    // Walking goes on from there.
    play(R"([{"frame": 0, "axis": "Move Y", "value": 1}, {"frame": 0, "axis": "Look X", "value": 0.5}])");
    Vec3 before = body->WorldPosition();
    frames(100);
    EXPECT_GT((body->WorldPosition() - before).Length(), 0.2f);
}
} // namespace
