#include "engine/physics/ConvexSweep.h"

#include "engine/physics/SegmentDistance.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <algorithm>
#include <cmath>

namespace
{
using Core = ConvexSweep::Core;

// Steps of the advance towards a triangle, and the gap at which it stops.
constexpr int ADVANCES = 4;
constexpr btScalar CLOSE_ENOUGH = 1e-3f;

Core coreOf(const btConvexShape& shape, const btTransform& pose)
{
    switch (shape.getShapeType())
    {
    case CAPSULE_SHAPE_PROXYTYPE:
    {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        return {pose.getOrigin(), pose.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight(),
                capsule.getRadius()};
    }
    case SPHERE_SHAPE_PROXYTYPE:
        return {pose.getOrigin(), btVector3(0, 0, 0), static_cast<const btSphereShape&>(shape).getRadius()};
    default:
    {
        btVector3 centre;
        btScalar radius;
        shape.getBoundingSphere(centre, radius);
        return {pose * centre, btVector3(0, 0, 0), radius + shape.getMargin()};
    }
    }
}

// Narrows [t0, t1] to the fractions t at which low <= p + q t <= high; false when none is left.
bool narrow(btScalar p, btScalar q, btScalar low, btScalar high, btScalar& t0, btScalar& t1)
{
    if (std::fabs(q) < SIMD_EPSILON)
        return p >= low && p <= high;
    btScalar a = (low - p) / q, b = (high - p) / q;
    if (a > b)
        std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

// Collects the triangles of one mesh that the swept core can reach before the closest hit so far,
// each with the earliest fraction at which it can: the core can touch a triangle only while their
// spans overlap along every axis that could separate them, here the three world axes, the
// triangle's normal and the three directions across its edges within its plane.
class Gatherer : public btTriangleCallback
{
public:
    Gatherer(const ConvexSweep::Mesh& mesh, btScalar before, int meshIndex,
             std::vector<ConvexSweep::Candidate>& out)
        : start(mesh.Start), motion(mesh.Motion), halfAxis(mesh.HalfAxis), reach(mesh.Reach), before(before),
          meshIndex(meshIndex), out(out)
    {
    }

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
    {
        btScalar t0 = 0, t1 = before;
        for (int k = 0; k < 3; k++)
        {
            btScalar low = std::min({triangle[0][k], triangle[1][k], triangle[2][k]});
            btScalar high = std::max({triangle[0][k], triangle[1][k], triangle[2][k]});
            btScalar extent = std::fabs(halfAxis[k]) + reach;
            if (!narrow(start[k], motion[k], low - extent, high + extent, t0, t1))
                return;
        }
        btVector3 normal = (triangle[1] - triangle[0]).cross(triangle[2] - triangle[0]);
        btScalar length = normal.length();
        if (length > SIMD_EPSILON)
        {
            // Along the unnormalised normal, so that only the reach is scaled.
            if (!within(normal, length, normal.dot(triangle[0]), normal.dot(triangle[0]), t0, t1))
                return;
            // Across each edge, within the triangle's plane: this tells apart the triangles of a
            // wall that lie beside the way from those ahead of it.
            for (int k = 0; k < 3; k++)
            {
                const btVector3& a = triangle[k];
                const btVector3& b = triangle[(k + 1) % 3];
                btVector3 across = normal.cross(b - a);
                btScalar size = across.length();
                if (!(size > SIMD_EPSILON))
                    continue;
                btScalar edge = across.dot(a), opposite = across.dot(triangle[(k + 2) % 3]);
                if (!within(across, size, std::min(edge, opposite), std::max(edge, opposite), t0, t1))
                    return;
            }
        }
        out.push_back(
            {{triangle[0], triangle[1], triangle[2]}, t0, t1, meshIndex, partId, triangleIndex, false});
    }

private:
    // Narrows [t0, t1] to the fractions at which the core comes within reach of the span
    // [low, high] along axis (of the given length); false when it never does.
    bool within(const btVector3& axis, btScalar length, btScalar low, btScalar high, btScalar& t0,
                btScalar& t1) const
    {
        btScalar extent = std::fabs(axis.dot(halfAxis)) + reach * length;
        return narrow(axis.dot(start), axis.dot(motion), low - extent, high + extent, t0, t1);
    }

    btVector3 start, motion, halfAxis;
    btScalar reach, before;
    int meshIndex;
    std::vector<ConvexSweep::Candidate>& out;
};

// Moves a candidate's earliest moment on: the gap between the core and the triangle closes no
// faster than the core moves, so the core is advanced by the gap until the two are within reach.
// This sorts out what the spans cannot, like the foot of a wall ahead that passes below a
// capsule's rounded end. False when the core never comes within reach.
bool advance(const ConvexSweep::Mesh& mesh, ConvexSweep::Candidate& c)
{
    c.Refined = true;
    btScalar speed = mesh.Motion.length();
    btVector3 normal = (c.Corners[1] - c.Corners[0]).cross(c.Corners[2] - c.Corners[0]);
    if (!(normal.length2() > SIMD_EPSILON) || !(speed > SIMD_EPSILON))
        return true;
    for (int i = 0; i < ADVANCES; i++)
    {
        btVector3 centre = mesh.Start + mesh.Motion * c.Earliest;
        btScalar gap =
            SegmentDistance::ToTriangle(centre - mesh.HalfAxis, centre + mesh.HalfAxis, c.Corners, normal) -
            mesh.Reach;
        if (gap < CLOSE_ENOUGH)
            return true;
        c.Earliest += gap / speed;
        if (c.Earliest > c.Latest)
            return false;
    }
    return true;
}

// The broadphase's walk over the objects whose bounds the swept box meets: other shapes are swept
// at once, mesh triangles within reach are gathered.
class ObjectWalk : public btBroadphaseRayCallback
{
public:
    ObjectWalk(const btConvexShape& shape, const btTransform& from, const btTransform& to,
               btCollisionWorld::ConvexResultCallback& callback, std::vector<ConvexSweep::Mesh>& meshes,
               std::vector<ConvexSweep::Candidate>& candidates)
        : shape(shape), from(from), to(to), callback(callback), core(coreOf(shape, from)), meshes(meshes),
          candidates(candidates)
    {
        btVector3 path = to.getOrigin() - from.getOrigin();
        btVector3 direction = path.fuzzyZero() ? btVector3(0, 0, 0) : path.normalized();
        for (int i = 0; i < 3; i++)
        {
            m_rayDirectionInverse[i] =
                direction[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = direction.dot(path);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        // Nothing comes closer than a hit at the start.
        if (callback.m_closestHitFraction == btScalar(0))
            return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!callback.needsCollision(object->getBroadphaseHandle()))
            return true;
        const btCollisionShape* target = object->getCollisionShape();
        if (target->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
        {
            btCollisionWorld::objectQuerySingle(&shape, from, to, object, target, object->getWorldTransform(),
                                                callback, 0);
            return true;
        }
        auto* mesh = const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(target));
        btTransform toMesh = object->getWorldTransform().inverse();
        int index = static_cast<int>(meshes.size());
        meshes.push_back({object, mesh->getMargin(), toMesh * core.Centre,
                          toMesh.getBasis() * (to.getOrigin() - from.getOrigin()),
                          toMesh.getBasis() * core.HalfAxis, core.Radius + mesh->getMargin()});
        Gatherer gather(meshes.back(), callback.m_closestHitFraction, index, candidates);
        btVector3 low, high;
        shape.getAabb(btTransform(toMesh.getBasis() * to.getBasis()), low, high);
        mesh->performConvexcast(&gather, toMesh * from.getOrigin(), toMesh * to.getOrigin(), low, high);
        return true;
    }

private:
    const btConvexShape& shape;
    btTransform from, to;
    btCollisionWorld::ConvexResultCallback& callback;
    Core core;
    std::vector<ConvexSweep::Mesh>& meshes;
    std::vector<ConvexSweep::Candidate>& candidates;
};
// Looks for a triangle within reach of a core standing still.
class TriangleClearance : public btTriangleCallback
{
public:
    TriangleClearance(const btVector3& centre, const btVector3& halfAxis, btScalar reach)
        : low(centre - halfAxis), high(centre + halfAxis), reach(reach)
    {
    }

    void processTriangle(btVector3* triangle, int, int) override
    {
        if (!Clear)
            return;
        btVector3 normal = (triangle[1] - triangle[0]).cross(triangle[2] - triangle[0]);
        // A triangle without area is left to Bullet.
        if (!(normal.length2() > SIMD_EPSILON) ||
            !(SegmentDistance::ToTriangle(low, high, triangle, normal) > reach))
            Clear = false;
    }

    bool Clear = true;

private:
    btVector3 low, high;
    btScalar reach;
};

// The broadphase's walk over the objects whose bounds meet a core standing still.
class ClearanceWalk : public btBroadphaseAabbCallback
{
public:
    ClearanceWalk(const btCollisionObject& self, const Core& core,
                  const btCollisionWorld::ContactResultCallback& filter, btScalar clearance)
        : self(self), core(core), filter(filter), clearance(clearance)
    {
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!Clear || object == &self || !filter.needsCollision(object->getBroadphaseHandle()))
            return true;
        const btCollisionShape* target = object->getCollisionShape();
        if (target->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE)
        {
            Clear = false;
            return true;
        }
        btTransform toMesh = object->getWorldTransform().inverse();
        btVector3 centre = toMesh * core.Centre, halfAxis = toMesh.getBasis() * core.HalfAxis;
        btScalar reach = core.Radius + target->getMargin() + clearance;
        btVector3 extent = halfAxis.absolute() + btVector3(reach, reach, reach);
        TriangleClearance triangles(centre, halfAxis, reach);
        static_cast<const btConcaveShape*>(target)->processAllTriangles(&triangles, centre - extent,
                                                                        centre + extent);
        Clear = triangles.Clear;
        return true;
    }

    bool Clear = true;

private:
    const btCollisionObject& self;
    Core core;
    const btCollisionWorld::ContactResultCallback& filter;
    btScalar clearance;
};
} // namespace

bool ConvexSweep::Clear(btCollisionWorld& world, const btCollisionObject& object,
                        const btCollisionWorld::ContactResultCallback& filter, btScalar clearance)
{
    const auto& shape = static_cast<const btConvexShape&>(*object.getCollisionShape());
    Core core = coreOf(shape, object.getWorldTransform());
    btScalar reach = core.Radius + clearance;
    btVector3 extent = core.HalfAxis.absolute() + btVector3(reach, reach, reach);
    ClearanceWalk walk(object, core, filter, clearance);
    world.getBroadphase()->aabbTest(core.Centre - extent, core.Centre + extent, walk);
    return walk.Clear;
}

void ConvexSweep::Run(btCollisionWorld& world, const btConvexShape& shape, const btTransform& from,
                      const btTransform& to, btCollisionWorld::ConvexResultCallback& callback)
{
    meshes.clear();
    candidates.clear();
    btVector3 low, high;
    shape.getAabb(btTransform(from.getBasis()), low, high);
    ObjectWalk walk(shape, from, to, callback, meshes, candidates);
    world.getBroadphase()->rayTest(from.getOrigin(), to.getOrigin(), walk, low, high);

    // Best first, with the earliest moments refined only for the triangles that come up: most are
    // never looked at again once the first hit is found.
    order.clear();
    for (int i = 0; i < static_cast<int>(candidates.size()); i++)
        order.push_back(i);
    auto later = [this](int a, int b)
    {
        return candidates[a].Earliest > candidates[b].Earliest;
    };
    std::make_heap(order.begin(), order.end(), later);
    while (!order.empty())
    {
        std::pop_heap(order.begin(), order.end(), later);
        Candidate& c = candidates[order.back()];
        // The earliest moment is when the shapes would touch; Bullet's search ends up to a
        // millimetre before touching. So a triangle that cannot be touched before the closest hit
        // could at best be hit within that millimetre of it, and neither could any later one.
        if (c.Earliest >= callback.m_closestHitFraction)
            break;
        if (!c.Refined)
        {
            if (advance(meshes[c.MeshIndex], c))
                std::push_heap(order.begin(), order.end(), later);
            else
                order.pop_back();
            continue;
        }
        order.pop_back();
        const Mesh& mesh = meshes[c.MeshIndex];
        const btTransform& meshPose = mesh.Object->getWorldTransform();
        btTriangleShape triangle(c.Corners[0], c.Corners[1], c.Corners[2]);
        triangle.setMargin(mesh.Margin);
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver penetration;
        btContinuousConvexCollision caster(&shape, &triangle, &simplex, &penetration);
        btConvexCast::CastResult result;
        result.m_fraction = 1;
        result.m_allowedPenetration = 0;
        if (!caster.calcTimeOfImpact(from, to, meshPose, meshPose, result))
            continue;
        if (result.m_normal.length2() <= btScalar(0.0001) ||
            result.m_fraction >= callback.m_closestHitFraction)
            continue;
        result.m_normal.normalize();
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = c.Part;
        info.m_triangleIndex = c.Index;
        btCollisionWorld::LocalConvexResult hit(mesh.Object, &info, result.m_normal, result.m_hitPoint,
                                                result.m_fraction);
        callback.addSingleResult(hit, true);
    }
}
