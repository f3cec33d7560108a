/*
 * Builds small scenes of colliders, bodies and capsule movers, runs them for a set number of
 * frames and checks positions, contact callbacks and ray or sphere queries. The fixture creates
 * the engine and scene and offers helpers for boxes, a mesh floor and movers; ContactRecorder,
 * added to an object, counts the callbacks that reach it. A frame lasts 0.02 s, so 50 frames are
 * one second and expected positions follow from speed times time. Switching a collider off or
 * calling ShapeChanged shows in the next query, whereas moving a static collider in code needs a
 * frame first.
 */
#include "engine/physics/Physics.h"

#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/loop/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CapsuleMover.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/CameraHandle.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// Counts the contact moments its object receives and keeps the last collision.
class ContactRecorder : public ComponentOf<ContactRecorder>
{
public:
    int Collisions = 0;
    int Triggers = 0;
    int Clicks = 0;
    // A copy, because the callback gets its collision by reference and the tests read it after the
    // frame is over.
    Collision Last;
    Collider* LastTrigger = nullptr;
    void OnCollisionEnter(const Collision& collision) override
    {
        Collisions++;
        Last = collision;
    }
    void OnTriggerEnter(Collider& other) override
    {
        Triggers++;
        LastTrigger = &other;
    }
    void OnMouseDown() override { Clicks++; }
};

class PhysicsTest : public ::testing::Test
{
protected:
    PhysicsTest()
    {
        // The engine takes ownership of the scene, so the fixture fetches a plain pointer to it
        // for the helpers.
        engine.SetScene(std::make_unique<Scene>("Physics"));
        scene = engine.ActiveScene();
    }

    // Size is the full edge length: a box of size 1 at height 0 has its top at 0.5. The fields are
    // set right after the component is added, before any frame or query; a later change has to be
    // followed by ShapeChanged.
    SceneObject* box(const char* name, Vec3 position, Vec3 size, bool trigger = false)
    {
        SceneObject* o = scene->CreateObject(name);
        o->SetLocalPosition(position);
        auto* c = o->AddComponent<BoxCollider>();
        c->Size = size;
        c->IsTrigger = trigger;
        return o;
    }

    // A flat triangle-mesh floor of 20 x 20 at height 0.
    SceneObject* meshFloor()
    {
        SceneObject* o = scene->CreateObject("Floor");
        auto mesh = std::make_shared<TriangleMesh>();
        mesh->Vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
        // Two triangles share the diagonal from corner 0 to corner 2. Both are wound so that the
        // cross product of their edges points up: for 0, 2, 1 it is (20, 0, 20) x (20, 0, 0) = (0,
        // 400, 0).
        mesh->Triangles = {0, 2, 1, 0, 3, 2};
        o->AddComponent<MeshCollider>()->Mesh = mesh;
        return o;
    }

    CapsuleMover* mover(Vec3 position)
    {
        SceneObject* o = scene->CreateObject("Mover");
        o->SetLocalPosition(position);
        return o->AddComponent<CapsuleMover>();
    }

    void frames(int count)
    {
        for (int i = 0; i < count; i++)
            engine.Frame();
    }

    Engine engine{EngineSettings{0.02f, 0.02f, 5, 0.25f}};
    Scene* scene = nullptr;
};

TEST_F(PhysicsTest, BodyFallingOntoAMeshComesToRestOnIt)
{
    auto* floorContacts = meshFloor()->AddComponent<ContactRecorder>();
    SceneObject* crate = box("Crate", {0, 3, 0}, {1, 1, 1});
    auto* body = crate->AddComponent<PhysicsBody>();
    auto* crateContacts = crate->AddComponent<ContactRecorder>();
    // 4 s of simulation, enough for the crate to fall 2.5 units and settle. Its centre then rests
    // half its height above the floor, at 0.5.
    frames(200);
    EXPECT_NEAR(crate->WorldPosition().y, 0.5f, 0.03f);
    EXPECT_NEAR(body->Velocity().Length(), 0.0f, 0.05f);
    EXPECT_EQ(floorContacts->Collisions, 1) << "a resting contact enters once";
    EXPECT_EQ(crateContacts->Collisions, 1);
    EXPECT_EQ(crateContacts->Last.OtherColliderObject()->Name, "Floor");
    // The floor has a collider but no PhysicsBody, so there is no body to name.
    EXPECT_EQ(crateContacts->Last.OtherBody, nullptr);
    // Moving the object in code moves the body: lifted again, it falls again.
    crate->SetWorldPosition({0, 2, 0});
    frames(5);
    EXPECT_LT(crate->WorldPosition().y, 2.0f);
    EXPECT_GT(crate->WorldPosition().y, 1.5f);
}

TEST_F(PhysicsTest, TriggerReportsOneEntryPerEntryToBothParties)
{
    SceneObject* zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* zoneEvents = zone->AddComponent<ContactRecorder>();
    SceneObject* ball = scene->CreateObject("Ball");
    ball->SetLocalPosition({-4, 0, 0});
    ball->AddComponent<SphereCollider>()->Radius = 0.25f;
    auto* body = ball->AddComponent<PhysicsBody>();
    // Without gravity the ball keeps to a straight line, and its position is simply speed times
    // time.
    body->UseGravity = false;
    auto* ballEvents = ball->AddComponent<ContactRecorder>();
    body->SetVelocity({5, 0, 0});
    // At 5 units per second the ball has gone from -4 to 0 after 0.8 s, so it is in the middle of
    // the zone when the checks run.
    frames(40); // reaches the zone after about 0.55 s, stays inside about 0.5 s
    EXPECT_EQ(zoneEvents->Triggers, 1);
    EXPECT_EQ(ballEvents->Triggers, 1);
    EXPECT_EQ(zoneEvents->LastTrigger->Object(), ball);
    EXPECT_EQ(zoneEvents->Collisions, 0) << "a trigger does not collide";
    EXPECT_NEAR(body->Velocity().x, 5.0f, 1e-4f) << "and does not push";
    frames(30); // out on the far side
    // The ball is now at about x = 3, well clear of the zone, whose edge is at 1. Turned round, it
    // covers 6 units in 1.2 s and ends near -3, which is one more entry and not a continued one.
    body->SetVelocity({-5, 0, 0});
    frames(60); // back through
    EXPECT_EQ(zoneEvents->Triggers, 2);
    EXPECT_EQ(ballEvents->Triggers, 2);
}

TEST_F(PhysicsTest, OtherPartyOfACollisionWithAChildColliderOfAMovingBody)
{
    SceneObject* wall = box("Wall", {3, 0, 0}, {0.5f, 4, 4});
    auto* wallEvents = wall->AddComponent<ContactRecorder>();
    SceneObject* ship = scene->CreateObject("Ship");
    // The ship itself has no collider; the body gets its shape from the wing, a child object.
    auto* body = ship->AddComponent<PhysicsBody>();
    body->UseGravity = false;
    auto* shipEvents = ship->AddComponent<ContactRecorder>();
    SceneObject* wing = ship->CreateChild("Wing");
    wing->Tag = "Wing";
    wing->SetLocalPosition({1, 0, 0});
    wing->AddComponent<BoxCollider>()->Size = {0.5f, 0.2f, 1};
    auto* wingEvents = wing->AddComponent<ContactRecorder>();
    body->SetVelocity({4, 0, 0});
    // The wing's front starts at 1.25 and the wall's face is at 2.75, so contact comes after 1.5 /
    // 4 = 0.375 s, well within this second.
    frames(50);
    ASSERT_EQ(wallEvents->Collisions, 1);
    // The two accessors differ here: OtherColliderObject gives the object that holds the touched
    // collider, OtherObject the one that holds the body. For the wall, which has no body,
    // OtherObject gives the wall itself.
    EXPECT_EQ(wallEvents->Last.OtherColliderObject(), wing) << "tag tests look at the collider's own object";
    EXPECT_EQ(wallEvents->Last.OtherObject(), ship) << "removal acts on the body's object";
    EXPECT_EQ(wallEvents->Last.OtherBody, body);
    // The same contact is seen with opposite normals. The wall lies on the +x side, so its normal
    // towards itself is +x, and the ship receives -x.
    EXPECT_GT(wallEvents->Last.Normal.x, 0.9f) << "the normal points towards the receiver";
    EXPECT_LT(shipEvents->Last.Normal.x, -0.9f);
    // The child collider's object and the body's object both hear of it.
    EXPECT_EQ(wingEvents->Collisions, 1);
    EXPECT_EQ(shipEvents->Collisions, 1);
    EXPECT_EQ(shipEvents->Last.OtherObject(), wall);
    EXPECT_LT(wing->WorldPosition().x, 3.0f - 0.25f - 0.25f + 0.05f) << "the wing stopped at the wall";
}

TEST_F(PhysicsTest, CapsuleSlidesStepsAndStopsAtThinWalls)
{
    // The ground's top is at 0 and the side wall's near face at x = 1. The steps are 0.2 and 0.6
    // high, one to be climbed and one to block. The checks below fit a capsule of radius 0.5 whose
    // centre stands 1.0 above the ground, so a start at 1.02 leaves a gap of 0.02.
    box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    box("Side Wall", {1.5f, 1, 0}, {1, 4, 40});
    box("Low Step", {-3, 0.1f, 0}, {2, 0.2f, 2});
    box("High Step", {-3, 0.3f, 5}, {2, 0.6f, 2});
    box("Thin Wall", {0, 1, -6}, {10, 4, 0.05f});
    struct Case
    {
        const char* Name;
        Vec3 Start;
        Vec3 Step;
        int Steps;
        // Checks on the final centre position.
        std::function<void(Vec3)> Check;
    };
    // Expected positions follow from step times count. Sliding: z gains 10 * 0.2 = 2, while x
    // stops a radius short of the wall. Low step: x goes from -5 to -3 and the centre rises to
    // 1.2. High step: its edge is at -4, so the centre stops at -4.5. The last case makes one move
    // of 50 units against a wall 0.05 thick, which testing the end position alone would miss.
    const Case cases[] = {
        {"slides along a wall",
         {0, 1.02f, 0},
         {0.2f, -0.1f, 0.2f},
         10,
         [](Vec3 p)
         {
             EXPECT_NEAR(p.x, 1.0f - 0.5f, 0.03f);
             EXPECT_NEAR(p.z, 2.0f, 0.05f) << "the part along the wall is kept";
         }},
        {"steps over a low step",
         {-5, 1.02f, 0},
         {0.1f, -0.1f, 0},
         20,
         [](Vec3 p)
         {
             EXPECT_NEAR(p.x, -3.0f, 0.05f);
             EXPECT_NEAR(p.y, 1.2f, 0.03f) << "standing on the step";
         }},
        {"stops at a high step",
         {-5, 1.02f, 5},
         {0.1f, -0.1f, 0},
         20,
         [](Vec3 p)
         {
             EXPECT_NEAR(p.x, -4.5f, 0.03f);
             EXPECT_NEAR(p.y, 1.0f, 0.03f);
         }},
        {"does not pass a thin wall at speed",
         {0, 1.02f, 0},
         {0, 0, -50},
         1,
         [](Vec3 p)
         {
             EXPECT_NEAR(p.z, -6.0f + 0.025f + 0.5f, 0.03f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        CapsuleMover* m = mover(c.Start);
        // Move acts on the object at once, so no engine frame is needed between steps or before
        // the check.
        for (int i = 0; i < c.Steps; i++)
            m->Move(c.Step);
        c.Check(m->Object()->WorldPosition());
        // The cases with a downward part press the capsule onto the ground and must end grounded.
        // The thin-wall case has no downward part and is exempt.
        EXPECT_TRUE(m->IsGrounded() || c.Step.y == 0.0f);
        // Must be gone before the next case: the first and last cases start at the same spot, and
        // a mover left there would be in the way.
        m->Object()->DestroyImmediate();
    }
}

TEST_F(PhysicsTest, SphereCastFindsTheGroundAtTheRightDistance)
{
    box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    SceneObject* caster = box("Caster", {0, 3, 0}, {1, 1, 1});
    RaycastHit hit;
    // The sphere starts inside the caster's own box, so the caster is passed as the object to
    // ignore. The distance is how far the centre travels: 3 - 0.5 = 2.5, with the hit point on the
    // ground at height 0. With a reach of 2.4 the sphere stops just short.
    ASSERT_TRUE(Physics::SphereCast({0, 3, 0}, 0.5f, {0, -1, 0}, 10.0f, hit, caster));
    EXPECT_NEAR(hit.Distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.Normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.HitCollider->Object()->Name, "Ground");
    EXPECT_NEAR(hit.Point.y, 0.0f, 1e-3f);
    EXPECT_FALSE(Physics::SphereCast({0, 3, 0}, 0.5f, {0, -1, 0}, 2.4f, hit, caster)) << "out of reach";
    ASSERT_TRUE(Physics::Raycast({{0, 5, 0}, {0, -1, 0}}, 10.0f, hit));
    EXPECT_EQ(hit.HitCollider->Object(), caster) << "without ignore the caster's box counts";
    // The ray starts at 5 and the caster's top is at 3.5, giving 1.5. With the caster ignored it
    // goes on to the ground at 5.0.
    EXPECT_NEAR(hit.Distance, 1.5f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({{0, 5, 0}, {0, -1, 0}}, 10.0f, hit, caster));
    EXPECT_NEAR(hit.Distance, 5.0f, 1e-4f);
}

TEST_F(PhysicsTest, ClickOnAColliderReachesItsObject)
{
    SceneObject* camera = scene->CreateObject("Camera");
    camera->SetLocalPosition({0, 0, -10});
    camera->AddComponent<CameraHandle>();
    // The target sits straight ahead of the camera and so under the middle pixel (320, 240). The
    // other box is to the side, to show that a click reaches only what lies under it.
    auto* target = box("Target", {0, 0, 0}, {1, 1, 1})->AddComponent<ContactRecorder>();
    auto* other = box("Other", {3, 0, 0}, {1, 1, 1})->AddComponent<ContactRecorder>();
    // The clicks are pixels of a 640 x 480 screen, whatever size an earlier test left behind.
    Input::SetScreenSize({640, 480});
    engine.SetInputSource(std::make_unique<InputScript>(InputScript::Parse(
        R"({"events": [{"frame": 1, "click": [320, 240]}, {"frame": 2, "click": [5, 5]}]})", "clicks")));
    // Frames 0 to 2, so both clicks are played; the one at (5, 5) is near the screen's corner and
    // hits neither box.
    frames(3);
    EXPECT_EQ(target->Clicks, 1);
    EXPECT_EQ(other->Clicks, 0);
}
// Destroys whatever it collides with, like a projectile hitting an enemy.
class Destroyer : public ComponentOf<Destroyer>
{
public:
    // Asks for the destruction of the other party from inside the collision callback. Destroy
    // takes effect later, at the end of the frame, unlike DestroyImmediate.
    void OnCollisionEnter(const Collision& collision) override { collision.OtherObject()->Destroy(); }
};

TEST_F(PhysicsTest, BodiesAndCollidersChangingDuringTheSimulation)
{
    // The ground destroys whatever collides with it. The cart must therefore still be in the air
    // when its body is removed: it starts at 5 and falls for only 15 frames, 0.3 s.
    box("Ground", {0, -0.5f, 0}, {40, 1, 40})->AddComponent<Destroyer>();
    SceneObject* cart = scene->CreateObject("Cart");
    cart->SetLocalPosition({0, 5, 0});
    auto* body = cart->AddComponent<PhysicsBody>();
    SceneObject* left = cart->CreateChild("Left");
    left->SetLocalPosition({-1, 0, 0});
    left->AddComponent<BoxCollider>();
    SceneObject* right = cart->CreateChild("Right");
    right->SetLocalPosition({1, 0, 0});
    right->AddComponent<BoxCollider>();
    frames(10);
    right->DestroyImmediate(); // leaves the compound shape at once
    frames(5);
    cart->RemoveComponent(body); // the remaining collider becomes static where it is
    float height = cart->WorldPosition().y;
    frames(20);
    // Exact equality is meant: without a body nothing may move the object, not even slightly.
    EXPECT_EQ(cart->WorldPosition().y, height);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{-1, 10, 0}, {0, -1, 0}}, 20.0f, hit));
    EXPECT_EQ(hit.HitCollider->Object(), left);
    // A falling ball that the ground destroys on contact goes at the end of that frame.
    SceneObject* ball = scene->CreateObject("Ball");
    ball->SetLocalPosition({5, 1, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<PhysicsBody>();
    // The handle can be tested after its object is gone, where the plain ball pointer could not be
    // used any more.
    ObjectHandle handle(ball);
    frames(60);
    EXPECT_FALSE(handle);
    // A collider moved under a body at run time moves with it.
    SceneObject* loose = box("Loose", {10, 3, 0}, {1, 1, 1});
    SceneObject* carrier = scene->CreateObject("Carrier");
    carrier->SetLocalPosition({10, 3, 0});
    carrier->AddComponent<PhysicsBody>()->UseGravity = false;
    // The box starts as a static collider and joins the carrier's body here. Its world position is
    // kept; had its local position been kept, it would stand at (20, 6, 0) and the ray below would
    // miss it.
    loose->SetParent(carrier);
    carrier->GetComponent<PhysicsBody>()->SetVelocity({0, 0, 2});
    // 25 frames are 0.5 s, so at 2 units per second both objects end at z = 1.
    frames(25);
    EXPECT_NEAR(loose->WorldPosition().z, 1.0f, 0.05f);
    ASSERT_TRUE(Physics::Raycast({{10, 10, 1}, {0, -1, 0}}, 20.0f, hit));
    EXPECT_EQ(hit.HitCollider->Object(), loose);
}
TEST_F(PhysicsTest, KinematicBodyFollowsItsObjectAndPushes)
{
    SceneObject* paddle = box("Paddle", {0, 0, 0}, {0.5f, 2, 2});
    paddle->AddComponent<PhysicsBody>()->IsKinematic = true;
    auto* paddleEvents = paddle->AddComponent<ContactRecorder>();
    SceneObject* ball = scene->CreateObject("Ball");
    ball->SetLocalPosition({1.5f, 0, 0});
    ball->AddComponent<SphereCollider>();
    auto* ballBody = ball->AddComponent<PhysicsBody>();
    ballBody->UseGravity = false;
    for (int i = 1; i <= 30; i++)
    {
        // The target is set before each frame, so the body advances 0.05 per frame, or 2.5 units
        // per second. Spreading the way over 30 frames gives the paddle a speed to push with.
        paddle->SetWorldPosition({0.05f * static_cast<float>(i), 0, 0});
        engine.Frame();
    }
    EXPECT_NEAR(paddle->WorldPosition().x, 1.5f, 1e-5f) << "no force moves a kinematic body";
    EXPECT_GT(ballBody->Velocity().x, 0.5f) << "the moving paddle pushed the ball";
    // The paddle's face is 0.25 in front of its centre, and the ball's centre has to be a further
    // ball radius ahead, so it was pushed along and not passed through.
    EXPECT_GT(ball->WorldPosition().x, paddle->WorldPosition().x + 0.7f);
    EXPECT_EQ(paddleEvents->Collisions, 1);
    EXPECT_EQ(paddleEvents->Last.OtherObject(), ball);
}
TEST_F(PhysicsTest, CollidersSwitchedOffAndOnAndResized)
{
    SceneObject* block = box("Block", {0, 0, 0}, {2, 2, 2});
    RaycastHit hit;
    // Measures how far below height 10 the block's top is; -1 stands for no hit, as a real
    // distance is not negative.
    auto distanceFromAbove = [&]
    {
        return Physics::Raycast({{0, 10, 0}, {0, -1, 0}}, 20.0f, hit) ? hit.Distance : -1.0f;
    };
    EXPECT_NEAR(distanceFromAbove(), 9.0f, 1e-4f);
    // Switching the object off and on shows in the query at once, without a frame in between.
    block->SetActive(false);
    EXPECT_EQ(distanceFromAbove(), -1.0f);
    block->SetActive(true);
    EXPECT_NEAR(distanceFromAbove(), 9.0f, 1e-4f);
    block->GetComponent<BoxCollider>()->Size = {4, 4, 4};
    // Needed after the size or scale changes, to bring the collision shape up to date. Size 4 puts
    // the top at 2, distance 8; the scale of 0.5 brings it back to 1, distance 9.
    block->GetComponent<BoxCollider>()->ShapeChanged();
    EXPECT_NEAR(distanceFromAbove(), 8.0f, 1e-4f);
    block->SetLocalScale({1, 0.5f, 1});
    block->GetComponent<BoxCollider>()->ShapeChanged();
    EXPECT_NEAR(distanceFromAbove(), 9.0f, 1e-4f);
    // Static colliders moved in code are seen from the next physics step on.
    block->SetWorldPosition({0, 3, 0});
    // The block's top is now at 3 + 1 = 4, so the ray from 10 travels 6.
    frames(1);
    EXPECT_NEAR(distanceFromAbove(), 6.0f, 1e-4f);
}
TEST_F(PhysicsTest, MoverEntersTriggersButIsNotStoppedByThem)
{
    box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    auto* hazard = box("Hazard", {3, 1, 0}, {2, 2, 2}, true)->AddComponent<ContactRecorder>();
    CapsuleMover* m = mover({0, 1.02f, 0});
    auto* player = m->Object()->AddComponent<ContactRecorder>();
    for (int i = 0; i < 30; i++)
    {
        // 30 moves of 0.1 end at x = 3, the middle of the hazard, which spans 2 to 4. The small
        // downward part keeps the capsule pressed to the ground. The frame after each move is what
        // lets the trigger entry be noticed.
        m->Move({0.1f, -0.05f, 0});
        engine.Frame();
    }
    EXPECT_NEAR(m->Object()->WorldPosition().x, 3.0f, 1e-3f) << "triggers do not block the capsule";
    EXPECT_EQ(hazard->Triggers, 1);
    // The mover is itself a collider, so it is the mover that is reported to the hazard.
    EXPECT_EQ(hazard->LastTrigger, m);
    EXPECT_EQ(player->Triggers, 1);
    EXPECT_EQ(player->Collisions, 0) << "resting on the ground a skin above it is no collision entry";
}
TEST_F(PhysicsTest, CopiesOfAMeshTemplateCollideEachWhereItStands)
{
    // The template is made outside the scene, and its copies use the same mesh data. The rays
    // check that each copy collides at its own place: tops at 1 and 2 give distances of 9 and 8.
    auto templ = SceneObject::Create("Block");
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->Vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    mesh->Triangles = {0, 2, 1, 0, 3, 2};
    templ->AddComponent<MeshCollider>()->Mesh = mesh;
    SceneObject* a = SceneObject::Instantiate(*templ, {0, 1, 0}, Quat::Identity());
    SceneObject* b = SceneObject::Instantiate(*templ, {5, 2, 0}, Quat::Identity());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 10, 0}, {0, -1, 0}}, 20.0f, hit));
    EXPECT_EQ(hit.HitCollider->Object(), a);
    EXPECT_NEAR(hit.Distance, 9.0f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({{5, 10, 0}, {0, -1, 0}}, 20.0f, hit));
    EXPECT_EQ(hit.HitCollider->Object(), b);
    EXPECT_NEAR(hit.Distance, 8.0f, 1e-4f);
    // A scaled copy gets a shape of its own size.
    SceneObject* wide = SceneObject::Instantiate(*templ, {20, 0, 0}, Quat::Identity());
    // Scaled by 3, this copy covers x from 17 to 23, so the ray at 22.5 hits it. The copy at x = 5
    // must keep its own width, 4 to 6. Had the shared shape been scaled, it would reach to 8 and
    // the ray at 7.5 would hit.
    wide->SetLocalScale({3, 1, 3});
    wide->GetComponent<MeshCollider>()->ShapeChanged();
    EXPECT_TRUE(Physics::Raycast({{22.5f, 10, 0}, {0, -1, 0}}, 20.0f, hit));
    EXPECT_FALSE(Physics::Raycast({{7.5f, 10, 0}, {0, -1, 0}}, 20.0f, hit));
}
TEST_F(PhysicsTest, StaticCollidersFollowTheirRootsWhenMovedInCode)
{
    SceneObject* cityA = scene->CreateObject("City A");
    SceneObject* cityB = scene->CreateObject("City B");
    cityB->SetLocalPosition({0, 0, 10});
    SceneObject* block = cityA->CreateChild("Block");
    block->AddComponent<BoxCollider>();
    // The fillers give City A many colliders that move with it. Their centres are at x = 100, out
    // of the way of the rays.
    for (int i = 0; i < 20; i++)
        cityA->CreateChild("Filler")->AddComponent<BoxCollider>()->Center = {100, 0, static_cast<float>(i)};
    RaycastHit hit;
    // Returns the height of the topmost surface at x = 0 and the given z. The value -100 means
    // that nothing was hit and cannot be confused with a real height here.
    auto heightAt = [&](float z)
    {
        return Physics::Raycast({{0, 10, z}, {0, -1, 0}}, 20.0f, hit) ? 10.0f - hit.Distance : -100.0f;
    };
    frames(1);
    EXPECT_NEAR(heightAt(0), 0.5f, 1e-4f);
    cityA->SetLocalPosition({0, 2, 0}); // the parent moves, the block with it
    frames(1);
    EXPECT_NEAR(heightAt(0), 2.5f, 1e-4f);
    // With false the local position is kept, so the block at local (0, 0, 0) jumps to City B's
    // origin at z = 10. From then on it has to follow City B and no longer City A.
    block->SetParent(cityB, false); // now under the other root, at its origin
    frames(1);
    EXPECT_EQ(heightAt(0), -100.0f);
    EXPECT_NEAR(heightAt(10), 0.5f, 1e-4f);
    cityB->SetLocalPosition({0, -1, 10});
    frames(1);
    EXPECT_NEAR(heightAt(10), -0.5f, 1e-4f);
    // Destroying the root takes the child's collider out of the physics world too.
    cityB->DestroyImmediate();
    frames(1);
    EXPECT_EQ(heightAt(10), -100.0f);
}
TEST_F(PhysicsTest, BlocksBuiltIntoAChunkFollowWhateverMovesAboveThem)
{
    // A map with a chunk, blocks copied from a template into the chunk as the city builder does.
    auto templ = SceneObject::Create("Block");
    templ->AddComponent<BoxCollider>();
    SceneObject* map = scene->CreateObject("Map");
    SceneObject* chunk = map->CreateChild("Chunk");
    std::vector<SceneObject*> blocks;
    for (int i = 0; i < 4; i++)
        blocks.push_back(
            SceneObject::Instantiate(*templ, {static_cast<float>(i) * 3, 0, 0}, Quat::Identity(), chunk));
    RaycastHit hit;
    auto heightAt = [&](float x)
    {
        return Physics::Raycast({{x, 10, 0}, {0, -1, 0}}, 20.0f, hit) ? 10.0f - hit.Distance : -100.0f;
    };
    frames(1);
    EXPECT_NEAR(heightAt(3), 0.5f, 1e-4f);

    struct Case
    {
        const char* Name;
        std::function<void()> Change;
        std::vector<float> Heights; // at the four block positions
    };
    // The cases build on each other and must stay in this order. Map and chunk are each raised by
    // 1, giving 2.5; block 1, raised by 2 more, reaches 4.5. With the map back at 0 the rest stand
    // at 1.5, and block 2, switched off meanwhile, must come back at 1.5 and not at its old 2.5.
    const Case cases[] = {
        {"the map moves",
         [&] {
             map->SetLocalPosition({0, 1, 0});
         },
         {1.5f, 1.5f, 1.5f, 1.5f}},
        {"the chunk moves",
         [&] {
             chunk->SetLocalPosition({0, 1, 0});
         },
         {2.5f, 2.5f, 2.5f, 2.5f}},
        {"one block moves",
         [&] {
             blocks[1]->SetLocalPosition({3, 2, 0});
         },
         {2.5f, 4.5f, 2.5f, 2.5f}},
        {"a switched-off block is not followed",
         [&]
         {
             blocks[2]->GetComponent<BoxCollider>()->SetEnabled(false);
             map->SetLocalPosition({0, 0, 0});
         },
         {1.5f, 3.5f, -100.0f, 1.5f}},
        {"switched on again it stands where its object is",
         [&] { blocks[2]->GetComponent<BoxCollider>()->SetEnabled(true); },
         {1.5f, 3.5f, 1.5f, 1.5f}},
        {"a block built under the moved chunk stands where it was put",
         [&]
         {
             blocks[3]->DestroyImmediate();
             // The position given to Instantiate is in world space. The chunk is at height 1, so
             // the block's local height becomes 4; when the chunk drops to 0, its top is at 4 +
             // 0.5 = 4.5.
             blocks[3] = SceneObject::Instantiate(*templ, {9, 5, 0}, Quat::Identity(), chunk);
             chunk->SetLocalPosition({0, 0, 0});
         },
         {0.5f, 2.5f, 0.5f, 4.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Name);
        c.Change();
        // The physics world takes over moves of static colliders during the frame, so the heights
        // may be read only after it.
        frames(1);
        for (size_t i = 0; i < 4; i++)
            EXPECT_NEAR(heightAt(static_cast<float>(i) * 3), c.Heights[i], 1e-4f) << "block " << i;
    }
}
} // namespace
