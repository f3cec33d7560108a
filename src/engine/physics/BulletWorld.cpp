#include "engine/physics/BulletWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <new>

namespace
{
// Island building over the bodies only. Bullet's own manager walks every collision object twice
// per step to find the few that can move; here static and kinematic objects keep the marks they
// got when they were added (no island, no solver slot), which never change for them.
class BodyIslands : public btSimulationIslandManager
{
public:
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override
    {
        auto& bodies = static_cast<BulletWorld*>(world)->getNonStaticRigidBodies();
        int index = 0;
        for (int i = 0; i < bodies.size(); i++)
        {
            btRigidBody* body = bodies[i];
            if (!body->isStaticOrKinematicObject())
                body->setIslandTag(index++);
            body->setCompanionId(-1);
            body->setHitFraction(btScalar(1));
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    void storeIslandActivationState(btCollisionWorld* world) override
    {
        auto& bodies = static_cast<BulletWorld*>(world)->getNonStaticRigidBodies();
        int index = 0;
        for (int i = 0; i < bodies.size(); i++)
        {
            btRigidBody* body = bodies[i];
            if (!body->isStaticOrKinematicObject())
            {
                body->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = body->getWorldArrayIndex();
                body->setCompanionId(-1);
                index++;
            }
            else
            {
                body->setIslandTag(-1);
                body->setCompanionId(-2);
            }
        }
        // The solver clears the marks of what it touched; the few moving objects get them back.
        auto& moving = static_cast<BulletWorld*>(world)->MovingObjects();
        for (int i = 0; i < moving.size(); i++)
        {
            moving[i]->setIslandTag(-1);
            moving[i]->setCompanionId(-2);
            moving[i]->setHitFraction(btScalar(1));
        }
    }
};
} // namespace

BulletWorld::BulletWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                         btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration)
{
    // The base made its own manager the way it frees it (aligned memory, placement new).
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
    m_islandManager = new (btAlignedAlloc(sizeof(BodyIslands), 16)) BodyIslands();
    setForceUpdateAllAabbs(false);
}

BulletWorld::~BulletWorld() = default;

void BulletWorld::addCollisionObject(btCollisionObject* object, int group, int mask)
{
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    if (!btRigidBody::upcast(object))
        track(object);
}

void BulletWorld::addRigidBody(btRigidBody* body, int group, int mask)
{
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    // Dynamic bodies are in the base's list; a kinematic one is flagged static too and is not.
    if (body->isStaticObject())
        track(body);
}

void BulletWorld::track(btCollisionObject* object)
{
    // What the island manager would write every step, written once: no island, no solver slot.
    object->setIslandTag(-1);
    object->setCompanionId(-2);
    object->setHitFraction(btScalar(1));
    if (object->isKinematicObject() || !object->isStaticObject())
        if (movingObjects.findLinearSearch(object) == movingObjects.size())
            movingObjects.push_back(object);
}

void BulletWorld::removeCollisionObject(btCollisionObject* object)
{
    // The base hands bodies on to removeRigidBody.
    if (!btRigidBody::upcast(object))
        movingObjects.remove(object);
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void BulletWorld::removeRigidBody(btRigidBody* body)
{
    movingObjects.remove(body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void BulletWorld::updateAabbs()
{
    for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
        if (m_nonStaticRigidBodies[i]->isActive())
            updateSingleAabb(m_nonStaticRigidBodies[i]);
    for (int i = 0; i < movingObjects.size(); i++)
        if (movingObjects[i]->isActive())
            updateSingleAabb(movingObjects[i]);
}

void BulletWorld::saveKinematicState(btScalar timeStep)
{
    // Bodies never change between kinematic and dynamic after they were added (a change rebuilds
    // the body), so the two lists hold every kinematic one.
    auto save = [timeStep](btCollisionObject* object)
    {
        btRigidBody* body = btRigidBody::upcast(object);
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
            body->saveKinematicState(timeStep);
    };
    for (int i = 0; i < m_nonStaticRigidBodies.size(); i++)
        save(m_nonStaticRigidBodies[i]);
    for (int i = 0; i < movingObjects.size(); i++)
        save(movingObjects[i]);
}
