#pragma once

#include <btBulletDynamicsCommon.h>

// Bullet's dynamics world with the per-step loops over every collision object taken out: bounds,
// kinematic state and simulation islands are looked at for bodies and moving objects only, so
// a city of sleeping static colliders costs a step nothing. Static objects must get their
// bounds from updateSingleAabb when they are moved. Internal to the physics; main thread only.
class BulletWorld : public btDiscreteDynamicsWorld
{
public:
    BulletWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* configuration);
    ~BulletWorld() override;
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;
    // Bounds of active bodies and moving objects only.
    void updateAabbs() override;

    // Moving objects outside the base's list of moving bodies: movers, triggers that move with a
    // body, and kinematic bodies (Bullet flags a body of mass 0 static as well).
    const btAlignedObjectArray<btCollisionObject*>& MovingObjects() const { return movingObjects; }

protected:
    void saveKinematicState(btScalar timeStep) override;

private:
    void track(btCollisionObject* object);

    btAlignedObjectArray<btCollisionObject*> movingObjects;
};
