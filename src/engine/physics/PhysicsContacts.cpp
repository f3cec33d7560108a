// Contact bookkeeping: which collider pairs touch, which of them began to, and who hears of it.

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cassert>

using namespace PhysicsDetail;

// Finds the collider behind a Bullet object. A standalone object names it directly; for a body the
// child index picks one of parts, so parts must keep the order of the compound's children. Null
// when the index fits no part.
Collider* PhysicsWorld::colliderOf(const btCollisionObject* object, int childIndex) const
{
    if (object->getUserIndex() == USER_COLLIDER)
        return static_cast<Collider*>(object->getUserPointer());
    auto* body = static_cast<PhysicsBody*>(object->getUserPointer());
    // With a single part the index is not needed, so even -1 gives the right collider.
    if (body->parts.size() == 1)
        return body->parts[0];
    if (childIndex >= 0 && childIndex < static_cast<int>(body->parts.size()))
        return body->parts[static_cast<size_t>(childIndex)];
    return nullptr;
}

void PhysicsWorld::collectEntries()
{
    // A pair enters when its shapes first overlap; it stays touching for as long as Bullet keeps
    // contact points for it, so that a resting contact hovering around zero does not re-enter.
    nowTouching.clear();
    int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; i++)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        for (int j = 0; j < manifold->getNumContacts(); j++)
        {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            Collider* a = colliderOf(manifold->getBody0(), point.m_index0);
            Collider* b = colliderOf(manifold->getBody1(), point.m_index1);
            if (!a || !b || a == b)
                continue;
            // Ordering the two pointers gives one key per pair, whichever way round Bullet reports
            // it; std::less is used because plain < on unrelated pointers has no guaranteed order.
            bool swapped = std::less<const Collider*>()(b, a);
            PairKey key = swapped ? PairKey{b, a} : PairKey{a, b};
            bool was = std::binary_search(touching.begin(), touching.end(), key);
            if (!was && point.getDistance() >= 0.0f)
                continue;
            // Only the last 8 keys are looked at, to keep this cheap: with 20 keys those are 12 to
            // 19, with 3 all of them. Repeats from further back go after the sort below.
            if (std::find(nowTouching.end() - std::min<ptrdiff_t>(nowTouching.size(), 8), nowTouching.end(),
                          key) != nowTouching.end())
                continue; // the same pair's other points (they come together)
            nowTouching.push_back(key);
            if (was)
                continue;
            // The entry keeps Bullet's own order, not the key's, since the normal depends on it:
            // it points from b towards a.
            entries.push_back({ComponentHandle<Collider>(a), ComponentHandle<Collider>(b),
                               fromBt(point.getPositionWorldOnB()), fromBt(point.m_normalWorldOnB)});
        }
    }
    std::sort(nowTouching.begin(), nowTouching.end());
    nowTouching.erase(std::unique(nowTouching.begin(), nowTouching.end()), nowTouching.end());
    touching.swap(nowTouching);
    // A pair met through several manifolds (a compound touching a mesh twice) enters once.
    if (entries.size() > 1)
    {
        auto sameEntry = [](const Entry& x, const Entry& y)
        {
            return x.A == y.A && x.B == y.B;
        };
        // Blanking A is enough to cancel an entry, as notify needs both handles. For entries X, Y,
        // X the third meets the first and is blanked.
        for (size_t i = 1; i < entries.size(); i++)
            for (size_t k = 0; k < i; k++)
                if (entries[k].A && sameEntry(entries[k], entries[i]))
                {
                    entries[i].A = {};
                    break;
                }
    }
}

// Tells both sides of a pair, each with the normal pointing towards itself. A handler may destroy
// either collider, so the handles are resolved anew instead of keeping pointers.
void PhysicsWorld::notify(const Entry& entry)
{
    auto deliver =
        [&](const ComponentHandle<Collider>& self, const ComponentHandle<Collider>& other, Vec3 normal)
    {
        Collider* s = self.Get();
        Collider* o = other.Get();
        if (!s || !o || !s->IsLive())
            return;
        bool trigger = s->IsTrigger || o->IsTrigger;
        ObjectHandle receivers[2] = {ObjectHandle(s->Object()), ObjectHandle()};
        // A body on another object hears of its parts' contacts as well; on the same object the
        // second receiver stays empty, so nobody is told twice.
        if (s->body && s->body->Object() != s->Object())
            receivers[1] = ObjectHandle(s->body->Object());
        for (const ObjectHandle& receiver : receivers)
        {
            // The list is fetched and its size checked on each pass, as a handler may add or
            // remove components or destroy the receiver.
            for (size_t i = 0; receiver && i < receiver->GetAllComponents().size(); i++)
            {
                Component* component = receiver->GetAllComponents()[i].get();
                o = other.Get();
                if (!o)
                    return;
                if (!component->IsLive())
                    continue;
                if (trigger)
                    Scene::Call(*component, [&](Component& c) { c.OnTriggerEnter(*o); });
                else
                {
                    Collision collision{o, o->body, entry.Point, normal};
                    Scene::Call(*component, [&](Component& c) { c.OnCollisionEnter(collision); });
                }
            }
        }
    };
    deliver(entry.A, entry.B, entry.NormalOnB);
    deliver(entry.B, entry.A, entry.NormalOnB * -1.0f);
}

// Takes a collider out of the touching pairs and the waiting entries, so that a later contact
// counts as new. Erasing keeps touching sorted, which the binary search in collectEntries needs.
void PhysicsWorld::forgetPairs(const Collider& collider)
{
    std::erase_if(touching, [&](const PairKey& key) { return key.A == &collider || key.B == &collider; });
    for (Entry& entry : entries)
        if (entry.A.Get() == &collider || entry.B.Get() == &collider)
            entry.A = {};
}
