#pragma once

#include "engine/math/Ray.h"
#include "engine/math/Vec3.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/ComponentHandle.h"
#include "engine/scene/SceneService.h"

#include <functional>
#include <memory>
#include <vector>

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btConstraintSolver;
class btConvexShape;
class BulletWorld;
class Collider;
class ConvexSweep;
class PhysicsBody;
class Scene;
class SceneObject;

// The physics of one scene, on Bullet: bodies and colliders register themselves while live; each
// step brings Bullet in line with the scene objects, advances the simulation, writes dynamic
// bodies back and reports contacts that began (collision entries for solid pairs, trigger entries
// when either side is a trigger), once per entry, to both parties. Static colliders cost a step
// nothing while they stand still: their objects are watched (SceneObject::AddTransformWatcher)
// and only the ones the scene reports moved are looked at. Main thread only.
class PhysicsWorld : public SceneServiceOf<PhysicsWorld>
{
public:
    // The physics of scene, which outlives it (the scene owns it as a service: use Of).
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    // The physics world of scene, made on first use.
    static PhysicsWorld& Of(Scene& scene);
    // The physics world of scene when one was made, else null.
    static PhysicsWorld* IfAny(const Scene& scene);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Gravity in world units per second squared; (0, -9.81, 0) by default.
    Vec3 Gravity() const;
    void SetGravity(Vec3 value);

    // One physics step of dt seconds followed by the contact notifications.
    void Step(float dt);
    // Brings Bullet in line with the scene: rebuilds changed bodies and colliders and moves
    // Bullet's objects to where their scene objects are. Steps do this themselves; queries do it
    // for everything but static colliders, which follow code that moves them at the next step.
    void Sync();
    // The hierarchy under object changed (reparenting): its colliders and bodies are looked at
    // again at the next sync.
    void SubtreeMoved(SceneObject& object) override;

    // The first collider along the ray within maxDistance. Triggers count only with hitTriggers;
    // colliders of ignore and its descendants never count. False when nothing is hit.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, bool hitTriggers = false,
                 const SceneObject* ignore = nullptr);
    // The first solid collider met by a sphere of radius moved from origin along direction over
    // maxDistance; Distance is how far the sphere's centre travelled. Colliders the sphere starts
    // in may or may not count: pass the caster's own object as ignore. False when nothing is hit.
    bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                    const SceneObject* ignore = nullptr);
    // A sweep of a convex shape between two centre positions (upright), skipping triggers and
    // the object self. Used by CapsuleMover.
    bool Sweep(const btConvexShape& shape, Vec3 from, Vec3 to, const btCollisionObject* self,
               RaycastHit& hit);
    // The push that moves a standalone object out of solid colliders it overlaps at position
    // (zero when it overlaps nothing).
    Vec3 Penetration(btCollisionObject& object, Vec3 position);
    // Moves a standalone collider's Bullet object at once (movers call this after moving).
    void Place(Collider& collider);

    // Number of bodies in the simulation (diagnostics).
    size_t BodyCount() const { return bodies.size(); }

    // Registers a collider that became live (done by the component itself).
    void Add(Collider& collider);
    // Forgets a collider that stops being live, and its pairs.
    void Remove(Collider& collider);
    // Registers a body that became live (done by the component itself).
    void Add(PhysicsBody& body);
    // Forgets a body that stops being live; its colliders stand alone again.
    void Remove(PhysicsBody& body);

private:
    struct PairKey
    {
        const Collider* A;
        const Collider* B;
        bool operator==(const PairKey&) const = default;
        bool operator<(const PairKey& o) const
        {
            return std::less<const Collider*>()(A, o.A) || (A == o.A && std::less<const Collider*>()(B, o.B));
        }
    };
    struct Entry
    {
        ComponentHandle<Collider> A;
        ComponentHandle<Collider> B;
        Vec3 Point;
        Vec3 NormalOnB;
    };

    void sync(bool staticToo);
    void syncStandalone(Collider& collider);
    void listStandalone(Collider& collider);
    void unlistStandalone(Collider& collider);
    void syncStaticBelow(const SceneObject& object);
    static bool joins(const Collider& collider, const PhysicsBody* body);
    void rebuild();
    void rebuildBody(PhysicsBody& body);
    static void ensureShape(Collider& collider);
    void makeStandalone(Collider& collider, int kind);
    void dropStandalone(Collider& collider);
    void dropBody(PhysicsBody& body);
    PhysicsBody* bodyOf(const Collider& collider) const;
    Collider* colliderOf(const btCollisionObject* object, int childIndex) const;
    void collectEntries();
    void notify(const Entry& entry);
    void forgetPairs(const Collider& collider);

    std::unique_ptr<btCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btConstraintSolver> solver;
    std::unique_ptr<BulletWorld> world;
    std::unique_ptr<ConvexSweep> sweeper;
    Scene& scene;
    std::vector<Collider*> colliders;
    std::vector<PhysicsBody*> bodies;
    // Objects the scene reported moved since the last step (a reused buffer).
    std::vector<std::shared_ptr<SceneObject>> moved;
    std::vector<Collider*> movingStandalone;
    std::vector<Collider*> pending;
    std::vector<PhysicsBody*> pendingBodies;
    // Pairs touching after the last step, sorted; the buffers are reused from step to step.
    std::vector<PairKey> touching;
    std::vector<PairKey> nowTouching;
    std::vector<Entry> batch;
    std::vector<Entry> entries;
};
