/*
 * Plays short scenes through the engine to check how health is lost, gained and acted on: hits and
 * flashes on the player, hazards, projectiles, and enemies removed by damage or by touch. A test
 * writes its scene as JSON text, starts it, runs a number of 0.02 s frames and then looks at
 * components, objects and counted log messages. HurtPlayer and HurtEnemy are called between
 * frames, and a restart or removal that follows from them is expected after the next Run. Mark
 * sets the point from which Reloaded tells whether the level was loaded again.
 */
#include "GameplayFixture.h"
#include "engine/physics/PhysicsBody.h"
#include "gameplay/EnemyHealthManager.h"
#include "gameplay/PlayerHealthManager.h"

#include <climits>
#include <fmt/format.h>

namespace
{
class HealthAndDamageTest : public GameplayFixture
{
protected:
    // Looks the player up anew on each call, because a restart replaces the scene's objects and a
    // pointer kept from before would no longer be valid. The object has to exist, as the result of
    // Find is used directly.
    PlayerHealthManager* Health(const std::string& path = "Player") const
    {
        return Find(path)->GetComponent<PlayerHealthManager>();
    }
    // The scene's PrimitiveRenderer is reached through the type RenderHandle. This colour is the
    // one a hit turns white.
    Color Colour(const std::string& path = "Player") const
    {
        return Find(path)->GetComponent<RenderHandle>()->GetMaterial().GetColor("_Color");
    }
    // The player lists its health before its renderer, whose start creates the drawn material.
    static std::string Player(int startingHealth, float flash)
    {
        // Doubled braces are fmt's way to write a literal JSON brace; the single pairs take the
        // health and the flash length.
        return fmt::format(R"({{"name": "Player", "tag": "Player", "components": [
            {{"type": "PlayerHealthManager", "StartingHealth": {}, "FlathLength": {}}},
            {{"type": "PrimitiveRenderer", "Color": [0.8, 0.1, 0.1]}}]}})",
                           startingHealth, flash);
    }
};

struct DamageCase
{
    const char* Name;
    int Starting;
    // Applied one after another with no frame in between, so a restart is decided on their sum.
    std::vector<int> Hits;
    bool Restarts;
    int Left; // health afterwards when the level goes on
};

// Health is the start minus the hits, with no upper limit at the start: 100 - 60 - 39 leaves 1,
// and 100 - (-50) gives 150. At the ends of the int range it stops instead of wrapping: 10 -
// INT_MIN stays at INT_MAX, and two hits of INT_MAX stay far below zero, so the level still
// restarts.
TEST_F(HealthAndDamageTest, PlayerHealthTakesDamageUnchangedAndRestartsAtZeroOrBelow)
{
    const DamageCase cases[] = {
        {"exactly zero", 100, {100}, true, 0},
        {"one left", 100, {60, 39}, false, 1},
        {"below zero", 10, {25}, true, 0},
        {"negative damage heals past the start", 100, {-50}, false, 150},
        {"healing saturates instead of wrapping to negative", 10, {INT_MIN}, false, INT_MAX},
        {"damage saturates instead of wrapping to positive", 10, {INT_MAX, INT_MAX}, true, 0},
        {"no hit", 100, {}, false, 100},
    };
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The fixture object lives for the whole test, so a new engine keeps one row's state out
        // of the next.
        NewEngine();
        Start({Scene({Player(c.Starting, 0.1f)})});
        // One frame lets the components start before the first hit; Mark then keeps the initial
        // load from counting as a restart.
        Run(1);
        Mark();
        for (int hit : c.Hits)
            Health()->HurtPlayer(hit);
        Run(1);
        EXPECT_EQ(Reloaded(), c.Restarts);
        if (c.Restarts)
        {
            // The reloaded scene also needs a frame before its new player's health is read.
            Run(1);
            EXPECT_EQ(Health()->CurrentHealth, c.Starting) << "the restarted level reads the start again";
        }
        else
        {
            EXPECT_EQ(Health()->CurrentHealth, c.Left);
        }
    }
}

struct FlashCase
{
    const char* Name;
    float Length;
    std::vector<int> HitFrames;
    // Counted in frames of 0.02 s. After frame 11 a hit at frame 0 is 12 x 0.02 = 0.24 s old,
    // still under 0.25; after frame 12 it is 0.26 s old and the colour is back. A second hit at
    // frame 10 moves the end by ten frames, to 21.
    int WhiteUntil; // the last frame still white; -1: white for good
};

// A length of zero or less does not mean no flash: the colour turns white at the hit and never
// returns during the 40 frames.
TEST_F(HealthAndDamageTest, HitFlashLastsFromTheLatestHitAndRestoresTheStartColour)
{
    const Color red{0.8f, 0.1f, 0.1f, 1.0f};
    const FlashCase cases[] = {
        {"one hit", 0.25f, {0}, 11},
        {"second hit within the flash", 0.25f, {0, 10}, 21},
        {"zero length", 0.0f, {0}, -1},
        {"negative length", -1.0f, {3}, -1},
    };
    for (const FlashCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        NewEngine();
        Start({Scene({Player(100, c.Length)})});
        Run(1);
        for (int frame = 0; frame < 40; frame++)
        {
            for (int hit : c.HitFrames)
                if (hit == frame)
                    Health()->HurtPlayer(1);
            Run(1);
            bool white = Colour() == Color::White();
            // Red is expected before the first hit as well, as in the last row, where frames 0 to
            // 2 come before the hit at frame 3. HitFrames must not be empty, since front() is read
            // here.
            bool expectWhite = frame >= c.HitFrames.front() && (c.WhiteUntil < 0 || frame <= c.WhiteUntil);
            ASSERT_EQ(white, expectWhite) << "frame " << frame;
            if (!white)
            {
                // Exact equality shows that the start colour itself is put back, not a value near
                // it.
                ASSERT_EQ(Colour(), red);
            }
        }
    }
}

TEST_F(HealthAndDamageTest, PlayerWithoutRendererTakesDamageAndWarnsOnce)
{
    Start({Scene({R"({"name": "Player", "tag": "Player", "components": [
                      {"type": "PlayerHealthManager", "StartingHealth": 50, "FlathLength": 0.1}]})"})});
    Run(1);
    for (int i = 0; i < 3; i++)
    {
        Health()->HurtPlayer(10);
        // Ten frames are 0.2 s, longer than the 0.1 s flash, so each hit also goes through the end
        // of its flash without a renderer. 50 - 3 x 10 leaves 20.
        Run(10);
    }
    EXPECT_EQ(Health()->CurrentHealth, 20);
    EXPECT_EQ(CountLogged(LogLevel::Warning, "Player: PlayerHealthManager finds no renderer"), 1u);
}

TEST_F(HealthAndDamageTest, HazardHurtsPlayersOncePerEntry)
{
    // Bodies cross the hazard's trigger, turn round beyond it and cross again: two entries each.
    const std::string hazard =
        R"({"name": "Spikes", "components": [{"type": "BoxCollider", "IsTrigger": true, "Size": [2, 2, 2]},
            {"type": "HurtPlayer", "DamageToGive": 15}]})";
    Start({Scene(
        {hazard,
         Mover("Player", "Player", "[-4, 0, 0]", "[10, 0, 0]",
               R"({"type": "PlayerHealthManager", "StartingHealth": 100})"),
         Mover(
             "Rider", "Untagged", "[-4, 0, 3]", "[10, 0, 0]",
             R"({"type": "PlayerHealthManager", "StartingHealth": 100})",
             R"([{"name": "Feet", "tag": "Player", "components": [{"type": "SphereCollider", "Radius": 0.3}]}])"),
         Mover("Stranger", "Untagged", "[-4, 0, -3]", "[10, 0, 0]",
               R"({"type": "PlayerHealthManager", "StartingHealth": 100})"),
         Mover("Imposter", "Player", "[-4, 0, 6]", "[10, 0, 0]")})});
    // Triggers a little wider than the crossing keep the rider's feet and the others apart.
    Current().Find("Spikes")->SetLocalScale({1, 1, 8});
    // 60 frames at 10 units a second cover 12 units, from x = -4 to x = 8, well past the trigger
    // that ends at x = 1. The same time with the velocity reversed brings the bodies back through
    // it.
    Run(60);
    for (const char* name : {"Player", "Rider", "Stranger", "Imposter"})
        Find(name)->GetComponent<PhysicsBody>()->SetVelocity({-10, 0, 0});
    Run(60);
    // Two entries at 15 each take 30 from 100.
    EXPECT_EQ(Health("Player")->CurrentHealth, 70) << "two entries, two hits, nothing while inside";
    EXPECT_EQ(Health("Rider")->CurrentHealth, 70) << "a collider on a child of the player's object counts";
    EXPECT_EQ(Health("Stranger")->CurrentHealth, 100) << "untagged objects are ignored";
    // The imposter also enters twice, but the missing component is reported once.
    EXPECT_EQ(CountLogged(LogLevel::Warning, "is tagged \"Player\" but has no PlayerHealthManager"), 1u);
}

// Shots and targets are paired in lanes along z, at 0, 3, 6 and 9, so that one run covers the
// cases without one shot meeting another's target. Two more shots, at z = 12 and 15, have no
// target and test the lifetime.
TEST_F(HealthAndDamageTest, ProjectileFliesForwardExpiresAndDamagesOnlyEnemies)
{
    auto bullet = [](const std::string& name, float z, float life)
    {
        // A turn of 90 degrees about y points the forward axis along +x, from x = -3 towards the
        // targets at x = 0.
        return fmt::format(R"({{"name": "{}", "position": [-3, 0, {}], "rotation": [0, 90, 0], "components": [
            {{"type": "PhysicsBody", "IsKinematic": true, "UseGravity": false}}, {{"type": "SphereCollider", "Radius": 0.2}},
            {{"type": "BulletControler", "Speed": 10, "LifeTime": {}, "DamageToGive": 2}}]}})",
                           name, z, life);
    };
    // With childCollider the box moves to a child named Hull, while the body, the tag and the
    // health stay on the parent.
    auto target =
        [](const std::string& name, const std::string& tag, float z, bool health, bool childCollider)
    {
        std::string collider = R"({"type": "BoxCollider", "Size": [1, 1, 1]})";
        return fmt::format(R"({{"name": "{}", "tag": "{}", "position": [0, 0, {}], "components": [
            {{"type": "PhysicsBody", "UseGravity": false}}{}{}], "children": [{}]}})",
                           name, tag, z, childCollider ? "" : ", " + collider,
                           health ? R"(, {"type": "EnemyHealthManager", "Health": 5})" : "",
                           childCollider ? R"({"name": "Hull", "components": [)" + collider + "]}" : "");
    };
    Start({Scene({bullet("Shot", 0, 2), target("Enemy", "Enemy", 0, true, false), bullet("Past", 3, 2),
                  target("Crate", "Crate", 3, true, false), bullet("Hull Shot", 6, 2),
                  target("Hulk", "Enemy", 6, true, true), bullet("Blank", 9, 2),
                  target("Dummy", "Enemy", 9, false, false), bullet("Short", 12, 0.09f),
                  bullet("Instant", 15, 0)})});
    SceneObject* past = Find("Past");
    // Handles are used for the objects expected to vanish, because Get returns null once they are
    // gone, where a plain pointer would dangle.
    ObjectHandle shortLived(Find("Short")), instant(Find("Instant"));
    Run(1);
    EXPECT_EQ(instant.Get(), nullptr) << "no life left: removed in its first frame";
    // Four frames are 0.08 s, just inside the lifetime of 0.09 s; the fifth makes 0.10 s and
    // removes the shot.
    Run(3);
    ASSERT_NE(shortLived.Get(), nullptr);
    EXPECT_NEAR(shortLived->WorldPosition().x, -3 + 4 * 0.2f, 1e-4f) << "moves along its own forward axis";
    Run(1);
    EXPECT_EQ(shortLived.Get(), nullptr);
    // After 45 frames, 0.9 s, a free shot has flown 9 units to about x = 6. That is beyond the
    // targets yet well within the lifetime of 2 s, so a missing shot must have hit something.
    Run(40);
    EXPECT_EQ(Current().Find("Shot"), nullptr);
    EXPECT_EQ(Find("Enemy")->GetComponent<EnemyHealthManager>()->CurrentHealth, 3);
    EXPECT_EQ(Current().Find("Past"), past) << "a projectile flies on through what is not an enemy";
    EXPECT_GT(past->WorldPosition().x, 2.0f);
    // The crate has an EnemyHealthManager but not the tag Enemy, and keeps its full 5.
    EXPECT_EQ(Find("Crate")->GetComponent<EnemyHealthManager>()->CurrentHealth, 5);
    EXPECT_EQ(Current().Find("Hull Shot"), nullptr);
    EXPECT_EQ(Find("Hulk")->GetComponent<EnemyHealthManager>()->CurrentHealth, 3)
        << "the enemy is the object carrying the body the collider belongs to";
    // A target tagged Enemy stops the shot even without health to reduce; the gap is reported in
    // the log.
    EXPECT_EQ(Current().Find("Blank"), nullptr);
    EXPECT_EQ(CountLogged(LogLevel::Warning, "has no EnemyHealthManager"), 1u);
}

struct EnemyCase
{
    int Health;
    std::vector<int> Hits;
    bool Removed;
    int Left;
};

// Enemy health follows the same arithmetic as the player's: 3 - (-5) gives 8, and both ends of the
// int range hold. The outcome at zero differs: the object is removed instead of the level
// restarting.
TEST_F(HealthAndDamageTest, EnemiesAreRemovedInTheFrameThatFindsThemAtZeroOrBelow)
{
    const EnemyCase cases[] = {
        {3, {3}, true, 0},
        {3, {2}, false, 1},
        {3, {1, 1, 1}, true, 0},
        {3, {-5}, false, 8},
        {1, {INT_MAX, INT_MAX}, true, 0},
        {5, {INT_MIN}, false, INT_MAX},
    };
    for (const EnemyCase& c : cases)
    {
        SCOPED_TRACE(fmt::format("health {} first hit {}", c.Health, c.Hits.front()));
        NewEngine();
        Start({Scene({fmt::format(R"({{"name": "Enemy", "tag": "Enemy", "components": [
                     {{"type": "EnemyHealthManager", "Health": {}}}]}})",
                                  c.Health)})});
        Run(1);
        // This pointer is read after the next frame just in the rows where the enemy stays, since
        // removal ends the component's life.
        auto* enemy = Find("Enemy")->GetComponent<EnemyHealthManager>();
        for (int hit : c.Hits)
            enemy->HurtEnemy(hit);
        Run(1);
        EXPECT_EQ(Current().Find("Enemy") == nullptr, c.Removed);
        if (!c.Removed)
        {
            EXPECT_EQ(enemy->CurrentHealth, c.Left);
        }
    }
}

// The body carrying kill__enemy is the one removed, not the rock it runs into. The three lanes
// differ in where the rock has the tag: on the child with the collider, on the parent, or on the
// child in lower case.
TEST_F(HealthAndDamageTest, TouchRemovesOnTheTouchingCollidersOwnTag)
{
    // Rocks are bodies with a child collider; only the collider's own object's tag counts.
    auto rock = [](const std::string& name, const std::string& rootTag, const std::string& childTag, float z)
    {
        return fmt::format(R"({{"name": "{}", "tag": "{}", "position": [0, 0, {}], "components": [
            {{"type": "PhysicsBody", "UseGravity": false}}], "children": [{{"name": "Stone", "tag": "{}",
            "components": [{{"type": "BoxCollider"}}]}}]}})",
                           name, rootTag, z, childTag);
    };
    const std::string walker = R"({"type": "kill__enemy", "strTag": "Fire"})";
    Start({Scene(
        {Mover("Burnt", "Enemy", "[-3, 0, 0]", "[8, 0, 0]", walker), rock("Ember", "Untagged", "Fire", 0),
         Mover("Spared", "Enemy", "[-3, 0, 3]", "[8, 0, 0]", walker), rock("Painted", "Fire", "Untagged", 3),
         Mover("Careful", "Enemy", "[-3, 0, 6]", "[8, 0, 0]", walker),
         rock("Lower", "Untagged", "fire", 6)})});
    // 40 frames at 8 units a second cover 6.4 units, enough to reach the rocks 3 units away.
    Run(40);
    EXPECT_EQ(Current().Find("Burnt"), nullptr);
    EXPECT_NE(Current().Find("Spared"), nullptr) << "the rock's own tag is not the touching collider's";
    EXPECT_NE(Current().Find("Careful"), nullptr) << "tags compare exactly";
}
} // namespace
