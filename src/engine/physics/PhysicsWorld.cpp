/*
 * Mirrors a scene's colliders and bodies in a Bullet world and carries motion both ways. Add and
 * SubtreeMoved only queue pointers, while Remove acts at once; the next sync lets rebuild decide
 * whether a collider joins a body's compound shape or gets a Bullet object of its own. Sync then
 * pushes poses changed by code into Bullet, and Step simulates, writes the results back and
 * notifies last. The synced poses and stamps record what both sides last agreed on, which tells a
 * move by code from one by the simulation.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConvexSweep.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cassert>

using namespace PhysicsDetail;

PhysicsWorld::PhysicsWorld(Scene& owner)
    : configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<btCollisionDispatcher>(configuration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world(std::make_unique<BulletWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                          configuration.get())),
      sweeper(std::make_unique<ConvexSweep>()), scene(owner)
{
    world->setGravity(btVector3(0, -9.81f, 0));
    // Static colliders get new bounds only when they move (Sync does that); refreshing the bounds
    // of a whole built city every step would dominate the step.
    world->setForceUpdateAllAabbs(false);
    // After every change of the static set the broadphase would re-balance a share of all its
    // static leaves per step; with blocks added every frame that is the whole city again and
    // again. One leaf per step keeps the tree in shape without a cost that grows with the city.
    static_cast<btDbvtBroadphase*>(broadphase.get())->m_fupdates = 0;
}

PhysicsWorld& PhysicsWorld::Of(Scene& scene)
{
    return scene.Service<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::IfAny(const Scene& scene)
{
    return scene.ServiceIfAny<PhysicsWorld>();
}

// Components may outlive the world, so their pointers to it are cleared; otherwise their own
// destructors would call back into it. The Bullet objects are taken out here, while the Bullet
// world still exists.
PhysicsWorld::~PhysicsWorld()
{
    for (PhysicsBody* body : bodies)
    {
        dropBody(*body);
        body->world = nullptr;
    }
    for (Collider* collider : colliders)
    {
        dropStandalone(*collider);
        collider->world = nullptr;
        collider->body = nullptr;
    }
}

Vec3 PhysicsWorld::Gravity() const
{
    return fromBt(world->getGravity());
}

void PhysicsWorld::SetGravity(Vec3 value)
{
    world->setGravity(toBt(value));
    // Bullet passes a new world gravity only to bodies that are awake, so the loop also sets it on
    // sleeping ones. Bodies with UseGravity off keep their gravity of zero.
    for (PhysicsBody* body : bodies)
        if (body->rigid && body->UseGravity)
            body->rigid->setGravity(toBt(value));
}

void PhysicsWorld::Add(Collider& collider)
{
    if (collider.world == this)
        return;
    assert(!collider.world);
    collider.world = this;
    // Remembers the slot in colliders so that Remove needs no search; whoever moves an entry has
    // to update its index too.
    collider.registryIndex = colliders.size();
    colliders.push_back(&collider);
    pending.push_back(&collider);
}

void PhysicsWorld::Remove(Collider& collider)
{
    if (collider.world != this)
        return;
    // Swap with the last so that removing one of many thousands costs nothing.
    assert(colliders[collider.registryIndex] == &collider);
    // Removing slot 2 of 5 moves the entry from slot 4 into slot 2 and corrects its index. When
    // the collider is itself the last entry, both lines write back what is already there.
    colliders[collider.registryIndex] = colliders.back();
    colliders[collider.registryIndex]->registryIndex = collider.registryIndex;
    colliders.pop_back();
    // SubtreeMoved may have queued the same collider several times; std::erase takes out all the
    // copies, so rebuild cannot meet a dead pointer.
    std::erase(pending, &collider);
    forgetPairs(collider);
    dropStandalone(collider);
    // The body's compound shape refers to this collider's shape: rebuild it now, before the
    // collider's memory goes.
    if (PhysicsBody* body = collider.body)
        if (std::find(body->parts.begin(), body->parts.end(), &collider) != body->parts.end())
        {
            // Triggers and movers below a body also have collider.body set without being in its
            // parts, so only a real part causes a rebuild.
            std::erase(body->parts, &collider);
            rebuildBody(*body);
        }
    // The shape stays with the collider: an object switched off and on again (chunks culled by
    // distance) comes back without rebuilding its mesh.
    collider.body = nullptr;
    collider.world = nullptr;
}

void PhysicsWorld::Add(PhysicsBody& body)
{
    if (body.world == this)
        return;
    assert(!body.world);
    body.world = this;
    bodies.push_back(&body);
    // SubtreeMoved queues this body a second time, as its world is already set; rebuild removes
    // duplicates.
    pendingBodies.push_back(&body);
    // Colliders below may now move with this body instead of another one or none.
    SubtreeMoved(*body.Object());
}

void PhysicsWorld::Remove(PhysicsBody& body)
{
    if (body.world != this)
        return;
    // Read before dropBody destroys the rigid body, so that a body switched off and on again
    // resumes its motion.
    body.velocity = body.Velocity();
    body.angularVelocity = body.AngularVelocity();
    std::erase(bodies, &body);
    std::erase(pendingBodies, &body);
    dropBody(body);
    body.parts.clear();
    body.world = nullptr;
    // Its colliders become static or join a body further up, at the next sync.
    for (Collider* collider : body.Object()->GetComponentsInChildren<Collider>(true))
        if (collider->world == this)
        {
            // Colliders of a nested body keep that body. For the others the pointer is cleared
            // now, because rebuild would otherwise follow it to a body that may be gone by then.
            if (collider->body == &body)
                collider->body = nullptr;
            pending.push_back(collider);
        }
}

void PhysicsWorld::SubtreeMoved(SceneObject& object)
{
    for (Collider* collider : object.GetComponentsInChildren<Collider>(true))
        if (collider->world == this)
            pending.push_back(collider);
    for (PhysicsBody* body : object.GetComponentsInChildren<PhysicsBody>(true))
        if (body->world == this)
            pendingBodies.push_back(body);
}

// Walks up from the collider's own object to the nearest body registered here. A disabled body has
// no world and is passed over, so its colliders fall to a body further up, if there is one.
PhysicsBody* PhysicsWorld::bodyOf(const Collider& collider) const
{
    for (const SceneObject* o = collider.Object(); o; o = o->GetParent())
        for (const auto& component : o->GetAllComponents())
            if (auto* body = dynamic_cast<PhysicsBody*>(component.get()); body && body->world == this)
                return body;
    return nullptr;
}

// A collider that fails this test gets a Bullet object of its own even when it has a body above
// it.
bool PhysicsWorld::joins(const Collider& collider, const PhysicsBody* body)
{
    return body && !collider.IsTrigger && collider.CanJoinBody() && !collider.IsMover();
}

// Works in two passes: the first settles each queued collider's body and standalone object and
// notes the bodies concerned, the second rebuilds those whose parts changed.
void PhysicsWorld::rebuild()
{
    // Only what registered, left or moved in the hierarchy since the last sync is looked at, so
    // a city of thousands of static colliders costs nothing here while it stands still.
    std::vector<PhysicsBody*> affected;
    affected.swap(pendingBodies);
    std::vector<Collider*> changed;
    changed.swap(pending);
    for (Collider* collider : changed)
    {
        if (collider->world != this)
            continue;
        PhysicsBody* body = bodyOf(*collider);
        // A collider that changes hands concerns two bodies: the old one has to lose the part and
        // the new one to gain it.
        if (collider->body && collider->body != body)
            affected.push_back(collider->body);
        collider->body = body;
        if (joins(*collider, body))
        {
            dropStandalone(*collider);
            affected.push_back(body);
            continue;
        }
        // standaloneKind is -1 until makeStandalone sets it, so the warning comes when the
        // collider is first set up as static and not again each time it is queued.
        if (body && !collider->IsTrigger && !collider->CanJoinBody() && !collider->IsMover() &&
            collider->standaloneKind != STATIC_SOLID)
            Log::Warning("A mesh collider cannot move with a body; '" + collider->Object()->GetPath() +
                         "' stays where it is.");
        // Being a mover outweighs being a trigger. A solid collider that cannot join its body ends
        // up static here.
        int kind = collider->IsMover()   ? MOVER
                   : collider->IsTrigger ? (body ? MOVING_TRIGGER : STATIC_TRIGGER)
                                         : STATIC_SOLID;
        if (!collider->standalone || collider->standaloneKind != kind)
            makeStandalone(*collider, kind);
        else
            listStandalone(*collider); // its root may have changed
    }
    // A new body with three colliders can be queued four times or more; sorting puts the copies
    // side by side so that unique leaves one and the body is built once.
    std::sort(affected.begin(), affected.end());
    affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
    for (PhysicsBody* body : affected)
    {
        if (body->world != this)
            continue;
        std::vector<Collider*> parts;
        for (Collider* collider : body->Object()->GetComponentsInChildren<Collider>(true))
            if (collider->world == this && collider->body == body && joins(*collider, body))
                parts.push_back(collider);
        // A new body has no rigid yet and is built even without parts. Otherwise an unchanged list
        // keeps the rigid body, and with it Bullet's contacts and sleep state.
        if (!body->rigid || parts != body->parts)
        {
            body->parts = std::move(parts);
            rebuildBody(*body);
        }
    }
}

// The rigid body points to the compound shape, so it leaves the world and is destroyed first.
// Callers that want the live velocities have to read them before this.
void PhysicsWorld::dropBody(PhysicsBody& body)
{
    if (body.rigid)
    {
        world->removeRigidBody(body.rigid.get());
        body.rigid.reset();
    }
    body.compound.reset();
}

// Builds a new rigid body from parts and the component's settings. The velocities are saved from
// the old one first and given to the new one at the end, so a change of parts does not stop a
// moving body.
void PhysicsWorld::rebuildBody(PhysicsBody& body)
{
    if (body.rigid)
    {
        body.velocity = body.Velocity();
        body.angularVelocity = body.AngularVelocity();
    }
    dropBody(body);
    const SceneObject* o = body.Object();
    Vec3 position = o->WorldPosition();
    Quat rotation = o->WorldRotation();
    Quat inverse = rotation.Inverse();
    body.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(body.parts.size()));
    for (Collider* part : body.parts)
    {
        const SceneObject* po = part->Object();
        ensureShape(*part);
        // A collider without a shape gets an empty one so that the compound has something to point
        // to; makeStandalone recognises it and makes no object for it.
        if (!part->shape)
            part->shape = std::make_shared<btEmptyShape>();
        // Child poses are in the body's frame: the world offset is turned back by the body's
        // rotation. For an unturned body at (10, 0, 0), a part centred at (10, 2, 0) lands at (0,
        // 2, 0).
        Vec3 relative = inverse * (po->TransformPoint(part->Center) - position);
        body.compound->addChildShape(pose(relative, inverse * po->WorldRotation()), part->shape.get());
    }
    bool empty = body.parts.empty();
    if (empty)
    {
        // A body without colliders still moves; a tiny shape that meets nothing gives Bullet bounds.
        static btSphereShape placeholder(0.01f);
        body.compound->addChildShape(btTransform::getIdentity(), &placeholder);
    }
    // Bullet takes a mass of 0 as immovable. That suits a kinematic body, but a dynamic one with
    // Mass 0 would hang still, so it gets at least 0.0001.
    float mass = body.IsKinematic ? 0.0f : std::max(body.Mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f)
        body.compound->calculateLocalInertia(mass, inertia);
    // There is no motion state (nullptr), so the pose passes directly: sync sets the rigid body's
    // transform and Step reads it.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, body.compound.get(), inertia);
    info.m_friction = body.Friction;
    info.m_restitution = body.Restitution;
    info.m_linearDamping = body.LinearDamping;
    info.m_angularDamping = body.AngularDamping;
    info.m_startWorldTransform = pose(position, rotation);
    body.rigid = std::make_unique<btRigidBody>(info);
    btRigidBody& rigid = *body.rigid;
    rigid.setUserPointer(&body);
    rigid.setUserIndex(USER_BODY);
    if (body.IsKinematic)
    {
        rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet derives a kinematic body's velocity from its motion only while it is awake;
        // asleep, it would no longer push things properly.
        rigid.setActivationState(DISABLE_DEACTIVATION);
    }
    if (empty)
        rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // The flag has to be set before addRigidBody, which otherwise gives the body the world's
    // gravity.
    if (!body.UseGravity)
        rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world->addRigidBody(&rigid, empty ? 0 : MOVING_GROUP, empty ? 0 : ALL_GROUPS);
    if (!body.UseGravity)
        rigid.setGravity(btVector3(0, 0, 0));
    if (body.FreezeRotation)
        rigid.setAngularFactor(0.0f);
    // Continuous collision for fast bodies, sized by the smallest extent of the shape.
    btVector3 low, high;
    body.compound->getAabb(btTransform::getIdentity(), low, high);
    btVector3 extent = high - low;
    // Bullet sweeps a body only when it moves further in a step than the threshold, and a
    // threshold of 0 turns that off, hence the floor of 0.01. A smallest extent of 1 gives a
    // threshold of 0.5 and a swept sphere of radius 0.4, which fits inside the shape.
    float smallest = std::max(0.01f, std::min({extent.x(), extent.y(), extent.z()}));
    rigid.setCcdMotionThreshold(smallest * 0.5f);
    rigid.setCcdSweptSphereRadius(smallest * 0.4f);
    if (!body.IsKinematic)
    {
        rigid.setLinearVelocity(toBt(body.velocity));
        rigid.setAngularVelocity(toBt(body.angularVelocity));
    }
    // Recording the pose just used keeps the next sync from taking it for a move by code.
    body.syncedPosition = position;
    body.syncedRotation = rotation;
}

// Keeps the collider's shape as long as the world scale is exactly the same. The shape may still
// be null afterwards, which both callers handle, and a null one is asked for again on the next
// call.
void PhysicsWorld::ensureShape(Collider& collider)
{
    Vec3 scale = collider.Object()->WorldScale();
    if (collider.shape && collider.shapeScale == scale)
        return;
    collider.shape = collider.SharedShape(scale);
    collider.shapeScale = scale;
}

// Harmless when there is no Bullet object. Leaving the lists comes first, since the code that
// walks them uses standalone without checking it; the kind of -1 matches no StandaloneKind.
void PhysicsWorld::dropStandalone(Collider& collider)
{
    unlistStandalone(collider);
    if (collider.standalone)
    {
        world->removeCollisionObject(collider.standalone.get());
        collider.standalone.reset();
    }
    collider.standaloneKind = -1;
}

void PhysicsWorld::makeStandalone(Collider& collider, int kind)
{
    dropStandalone(collider);
    collider.standaloneKind = kind;
    ensureShape(collider);
    // Without a usable shape standalone stays null, so rebuild tries again whenever the collider
    // is next queued.
    if (!collider.shape || dynamic_cast<btEmptyShape*>(collider.shape.get()))
        return;
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(collider.shape.get());
    int flags = 0;
    switch (kind)
    {
    case STATIC_SOLID:
        flags = btCollisionObject::CF_STATIC_OBJECT;
        break;
    case STATIC_TRIGGER:
        flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        break;
    case MOVING_TRIGGER:
        flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        break;
    default:
        flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        break;
    }
    object->setCollisionFlags(flags);
    if (kind == MOVING_TRIGGER || kind == MOVER)
        object->setActivationState(DISABLE_DEACTIVATION);
    else
        object->setActivationState(ISLAND_SLEEPING); // bounds refreshed only when Sync moves it
    object->setFriction(0.5f);
    object->setUserPointer(&collider);
    // objectOf reads this index to know which type to cast the user pointer to, so the two have to
    // be set together.
    object->setUserIndex(USER_COLLIDER);
    standalonePose(collider, collider.syncedPosition, collider.syncedRotation);
    collider.syncedStamp = collider.Object()->TransformStamp();
    object->setWorldTransform(pose(collider.syncedPosition, collider.syncedRotation));
    bool moving = kind == MOVING_TRIGGER || kind == MOVER;
    // Bullet pairs two objects only if each one's mask contains the other's group. Static against
    // static gives 2 & 1 = 0 and no pair; static against moving gives 1 & 1 and 2 & -1, both
    // nonzero, so they meet.
    world->addCollisionObject(object.get(), moving ? MOVING_GROUP : STATIC_GROUP,
                              moving ? ALL_GROUPS : MOVING_GROUP);
    collider.standalone = std::move(object);
    // Has to follow the move into collider.standalone, because listStandalone lists nothing while
    // that is null.
    listStandalone(collider);
}

void PhysicsWorld::Sync()
{
    sync(true);
}

// Without staticToo the moved objects are not taken from the scene, so a later full sync still
// finds them.
void PhysicsWorld::sync(bool staticToo)
{
    if (!pending.empty() || !pendingBodies.empty())
        rebuild();
    for (PhysicsBody* body : bodies)
    {
        if (!body->rigid)
            continue;
        const SceneObject* o = body->Object();
        Vec3 position = o->WorldPosition();
        Quat rotation = o->WorldRotation();
        if (position == body->syncedPosition && rotation == body->syncedRotation)
            continue;
        // Moved by code: the body follows its object. A kinematic body gets only its new pose so
        // that Bullet derives its velocity from the motion; a dynamic one is teleported.
        btTransform t = pose(position, rotation);
        body->rigid->setWorldTransform(t);
        if (!body->IsKinematic)
        {
            // Setting the interpolation pose as well makes this a jump, with no leftover motion
            // from the old place. The body is then woken, or it could hang asleep in mid-air.
            body->rigid->setInterpolationWorldTransform(t);
            body->rigid->activate(true);
        }
        // The constructor turned off Bullet's refresh of all bounds, so without this, queries
        // before the next step would look for the body at its old place.
        world->updateSingleAabb(body->rigid.get());
        body->syncedPosition = position;
        body->syncedRotation = rotation;
    }
    for (Collider* collider : movingStandalone)
        syncStandalone(*collider);
    if (!staticToo)
        return;
    // Static colliders: only below objects that moved since the last step.
    scene.TakeMovedObjects(moved);
    for (const std::shared_ptr<SceneObject>& object : moved)
        syncStaticBelow(*object);
    // Lets go of the shared pointers, so the list does not keep destroyed objects alive until the
    // next sync.
    moved.clear();
}

// Descends only into branches that hold watched colliders. If an object and its ancestor are both
// in the moved list it is visited twice, and the stamp check in syncStandalone ends the second
// visit early.
void PhysicsWorld::syncStaticBelow(const SceneObject& object)
{
    if (object.TransformWatchersBelow() == 0)
        return;
    for (const auto& component : object.GetAllComponents())
        if (auto* collider = dynamic_cast<Collider*>(component.get()); collider && collider->watching)
            if (collider->world == this)
                syncStandalone(*collider);
    for (const auto& child : object.GetChildren())
        syncStaticBelow(*child);
}

void PhysicsWorld::syncStandalone(Collider& collider)
{
    // Most colliders stand still: the transform stamp tells without any arithmetic.
    uint64_t stamp = collider.Object()->TransformStamp();
    if (stamp == collider.syncedStamp)
        return;
    collider.syncedStamp = stamp;
    Vec3 position;
    Quat rotation;
    standalonePose(collider, position, rotation);
    // A new stamp does not prove a new pose: a mover stays upright, so turning its object in place
    // changes nothing for Bullet.
    if (position == collider.syncedPosition && rotation == collider.syncedRotation)
        return;
    collider.standalone->setWorldTransform(pose(position, rotation));
    world->updateSingleAabb(collider.standalone.get());
    collider.syncedPosition = position;
    collider.syncedRotation = rotation;
}

void PhysicsWorld::listStandalone(Collider& collider)
{
    // rebuild also calls this for colliders already listed; leaving first keeps them from being
    // listed twice and the object's watcher count from growing.
    unlistStandalone(collider);
    if (!collider.standalone)
        return;
    if (collider.standaloneKind == MOVING_TRIGGER || collider.standaloneKind == MOVER)
    {
        collider.inMovingList = true;
        collider.movingIndex = movingStandalone.size();
        movingStandalone.push_back(&collider);
        return;
    }
    // A static collider costs nothing until its object or an ancestor moves.
    collider.watching = true;
    collider.Object()->AddTransformWatcher();
    // Catches up with a move made while the collider was not being watched.
    syncStandalone(collider);
}

void PhysicsWorld::unlistStandalone(Collider& collider)
{
    if (collider.inMovingList)
    {
        // The last entry fills the gap, as in Remove, so the order of movingStandalone is not
        // kept. If the collider is the last one, it overwrites itself and is popped.
        Collider* last = movingStandalone.back();
        movingStandalone[collider.movingIndex] = last;
        last->movingIndex = collider.movingIndex;
        movingStandalone.pop_back();
        collider.inMovingList = false;
    }
    if (collider.watching)
    {
        // The flag pairs each RemoveTransformWatcher with one earlier AddTransformWatcher, however
        // often this is called.
        collider.watching = false;
        collider.Object()->RemoveTransformWatcher();
    }
}

// Puts the Bullet object where its scene object is now, without waiting for a sync or comparing
// poses. The pose and stamp are recorded, so the next sync has nothing left to do for it.
void PhysicsWorld::Place(Collider& collider)
{
    if (!collider.standalone || collider.world != this)
        return;
    standalonePose(collider, collider.syncedPosition, collider.syncedRotation);
    collider.syncedStamp = collider.Object()->TransformStamp();
    collider.standalone->setWorldTransform(pose(collider.syncedPosition, collider.syncedRotation));
    world->updateSingleAabb(collider.standalone.get());
}

void PhysicsWorld::Step(float dt)
{
    Sync();
    // With 0 substeps Bullet makes one step of the whole dt instead of dividing it into fixed
    // ones: at speed 5, a dt of 0.02 moves a body by 0.1. The caller thus sets the step length.
    world->stepSimulation(dt, 0);
    for (PhysicsBody* body : bodies)
    {
        if (!body->rigid || body->IsKinematic)
            continue;
        const btTransform& t = body->rigid->getWorldTransform();
        SceneObject* o = body->Object();
        o->SetWorldPosition(fromBt(t.getOrigin()));
        o->SetWorldRotation(fromBt(t.getRotation()));
        // Stores what the object returns and not Bullet's own values: passing through the parents'
        // transforms may round them, and sync compares exactly, so it would take the difference
        // for a move by code and wake the body.
        body->syncedPosition = o->WorldPosition();
        body->syncedRotation = o->WorldRotation();
    }
    collectEntries();
    // Notifications may destroy, add or move anything: they run on their own list, with handles.
    batch.swap(entries);
    for (const Entry& entry : batch)
        notify(entry);
    // The next swap hands this list to entries, so it has to be empty; its memory is used again.
    batch.clear();
}
