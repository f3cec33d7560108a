#include "engine/physics/ConvexSweep.h"

#include "engine/mesh/MeshFile.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Blocks of the shipped kit side by side, turned, with walls, windows, steps and furniture in
// reach of one another, plus a box that is no mesh: the geometry a walking capsule sweeps past.
class BlockWorld
{
public:
    BlockWorld()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration),
          box(btVector3(0.3f, 0.3f, 0.3f))
    {
        const char* names[] = {"office-corner", "stairs",  "room-door",
                               "shop-front",    "walkway", "road-crossing"};
        int n = 0;
        for (int x = 0; x < 3; x++)
            for (int z = 0; z < 2; z++)
            {
                TriangleMesh source =
                    MeshFile::LoadObj(fmt::format(EC_SOURCE_DIR "/assets/blocks/{}.obj", names[n]));
                auto mesh = std::make_unique<btTriangleMesh>();
                for (size_t i = 0; i + 2 < source.Triangles.size(); i += 3)
                {
                    auto v = [&](size_t k)
                    {
                        Vec3 p = source.Vertices[static_cast<size_t>(source.Triangles[i + k])];
                        return btVector3(p.x, p.y, p.z);
                    };
                    mesh->addTriangle(v(0), v(1), v(2));
                }
                shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true));
                meshes.push_back(std::move(mesh));
                btQuaternion turn(btVector3(0, 1, 0), SIMD_HALF_PI * static_cast<float>(n % 4));
                add(shapes.back().get(), btTransform(turn, btVector3(2.0f * x, 0, 2.0f * z)));
                n++;
            }
        add(&box, btTransform(btQuaternion::getIdentity(), btVector3(2, 0.2f, 1)));
    }

    struct Hit
    {
        bool Found;
        float Fraction;
        btVector3 Normal;
    };

    Hit Bullet(const btConvexShape& shape, const btTransform& from, const btTransform& to)
    {
        btCollisionWorld::ClosestConvexResultCallback callback(from.getOrigin(), to.getOrigin());
        world.convexSweepTest(&shape, from, to, callback, 0);
        return {callback.hasHit(), callback.m_closestHitFraction, callback.m_hitNormalWorld};
    }

    Hit Ours(const btConvexShape& shape, const btTransform& from, const btTransform& to)
    {
        btCollisionWorld::ClosestConvexResultCallback callback(from.getOrigin(), to.getOrigin());
        sweep.Run(world, shape, from, to, callback);
        return {callback.hasHit(), callback.m_closestHitFraction, callback.m_hitNormalWorld};
    }

    struct Standing
    {
        float Depth; // Bullet's deepest overlap, 0 when none
        bool Clear;  // what ConvexSweep::Clear says
    };

    Standing Stand(btConvexShape& shape, const btVector3& at, float clearance)
    {
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        struct Deepest : btCollisionWorld::ContactResultCallback
        {
            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override
            {
                Depth = std::max(Depth, -point.getDistance());
                return 0;
            }
            float Depth = 0;
        } deepest;
        world.contactTest(&probe, deepest);
        return {deepest.Depth, ConvexSweep::Clear(world, probe, deepest, clearance)};
    }

private:
    void add(btCollisionShape* shape, const btTransform& pose)
    {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape);
        object->setWorldTransform(pose);
        world.addCollisionObject(object.get());
        objects.push_back(std::move(object));
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    btBoxShape box;
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btBvhTriangleMeshShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    ConvexSweep sweep;
};

// Thousands of sweeps of a walking capsule, a thin tall one and a sphere, in every direction and
// from everywhere among the blocks (inside walls too), short steps and long throws: each finds
// what Bullet's own sweep finds, as near as Bullet's own millimetre of tolerance.
TEST(ConvexSweepTest, FindsWhatBulletsSweepFindsAmongTheBlockKit)
{
    BlockWorld blocks;
    btCapsuleShape walker(0.45f, 0.9f), pole(0.1f, 1.6f);
    btSphereShape ball(0.45f);
    const btConvexShape* shapes[] = {&walker, &pole, &ball};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    int hits = 0, sweeps = 0;
    for (const btConvexShape* shape : shapes)
        for (int i = 0; i < 1500; i++)
        {
            btVector3 start(-1 + 6 * unit(random), -1 + 2.5f * unit(random), -1 + 4 * unit(random));
            btVector3 direction(unit(random) - 0.5f, (unit(random) - 0.5f) * (i % 3 == 0 ? 1.0f : 0.1f),
                                unit(random) - 0.5f);
            float length = i % 4 == 0 ? 2.0f * unit(random) : 0.2f * unit(random);
            if (direction.fuzzyZero() || length < 1e-3f)
                continue;
            btTransform from(btQuaternion::getIdentity(), start);
            btTransform to(btQuaternion::getIdentity(), start + direction.normalized() * length);
            auto expected = blocks.Bullet(*shape, from, to);
            auto found = blocks.Ours(*shape, from, to);
            sweeps++;
            hits += expected.Found;
            std::string where =
                fmt::format("shape {} from ({:.9g} {:.9g} {:.9g}) by {:.9g} along ({:.9g} {:.9g} {:.9g})",
                            shape->getName(), start.x(), start.y(), start.z(), length, direction.x(),
                            direction.y(), direction.z());
            ASSERT_EQ(found.Found, expected.Found) << where;
            if (!expected.Found)
                continue;
            // Never sooner than Bullet; later only by what brings the shape less than Bullet's
            // millimetre nearer to what Bullet hit (a grazing sweep covers a long way for that).
            ASSERT_GE(found.Fraction, expected.Fraction - 1e-5f) << where;
            float nearer = (found.Fraction - expected.Fraction) * length *
                           std::fabs(direction.normalized().dot(expected.Normal));
            ASSERT_LT(nearer, 0.0015f) << where;
        }
    // The sweeps meet the blocks often enough to say something, and miss them too.
    EXPECT_GT(hits, sweeps / 4);
    EXPECT_LT(hits, sweeps * 9 / 10);
}

// Capsules and spheres standing all over the blocks, in walls and floors and in the open: where
// the quick test calls one clear, Bullet's contact test finds it overlapping nothing, and the
// quick test does call most of the places Bullet finds free clear.
TEST(ConvexSweepTest, ClearOnlyWhereBulletsContactTestFindsNoOverlap)
{
    BlockWorld blocks;
    btCapsuleShape walker(0.45f, 0.9f), pole(0.1f, 1.6f);
    btSphereShape ball(0.3f);
    btConvexShape* shapes[] = {&walker, &pole, &ball};
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(0, 1);
    int overlapping = 0, free = 0, clear = 0;
    for (btConvexShape* shape : shapes)
        for (int i = 0; i < 2000; i++)
        {
            btVector3 at(-1 + 6 * unit(random), -1 + 2.5f * unit(random), -1 + 4 * unit(random));
            auto standing = blocks.Stand(*shape, at, 0.002f);
            if (standing.Clear)
            {
                ASSERT_EQ(standing.Depth, 0.0f)
                    << shape->getName() << fmt::format(" at ({:.9g} {:.9g} {:.9g})", at.x(), at.y(), at.z());
            }
            overlapping += standing.Depth > 0;
            free += standing.Depth == 0;
            clear += standing.Clear;
        }
    EXPECT_GT(overlapping, 600);
    EXPECT_GT(clear, free / 2);
}
} // namespace
