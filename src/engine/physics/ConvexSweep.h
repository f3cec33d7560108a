#pragma once

#include <btBulletCollisionCommon.h>
#include <vector>

// A convex shape's sweep through a Bullet world, giving what btCollisionWorld::convexSweepTest
// gives (the closest hit, the callback's filter honoured), for less. Bullet runs a time-of-impact
// search for every mesh triangle whose bounds meet the swept box, in the mesh's own order, and a
// walking capsule meets dozens of them per sweep: the floor beneath it, walls beside it, the back
// faces of the wall ahead. Here each triangle first gets the earliest moment the swept shape can
// touch it (by the spans along seven axes); triangles it never touches are dropped. The others
// are taken best first: on first coming up a triangle's moment is advanced by its gap to the
// moving shape, on the second it gets Bullet's search, and the sweep ends when none can be
// touched before the closest hit found. The hit is Bullet's within Bullet's own tolerance: its
// search stops up to a millimetre short of touching, so a hit within that millimetre of the
// closest one may be passed over; hits at the same moment go to the first one searched. Capsules
// and spheres are bounded exactly, other shapes by their bounding sphere; non-mesh objects are
// swept by Bullet as they are. Internal to the physics; main thread only (the buffers are reused
// from sweep to sweep, so a sweep allocates nothing once they have grown).
class ConvexSweep
{
public:
    // Sweeps shape (keeping its orientation) from one pose to another through world's objects.
    void Run(btCollisionWorld& world, const btConvexShape& shape, const btTransform& from,
             const btTransform& to, btCollisionWorld::ConvexResultCallback& callback);
    // Whether the convex object, where it stands, is further than clearance from every triangle
    // of the meshes filter lets through, and near no other solid (its bounds meet none). False
    // says nothing: the object may still be clear.
    static bool Clear(btCollisionWorld& world, const btCollisionObject& object,
                      const btCollisionWorld::ContactResultCallback& filter, btScalar clearance);

    // A swept shape's core: the points within Radius of a segment (centre plus or minus HalfAxis).
    struct Core
    {
        btVector3 Centre;
        btVector3 HalfAxis;
        btScalar Radius;
    };
    // A mesh object met by the sweep, with the swept core in its frame: the core's centre at the
    // start, its whole motion, its half axis and its reach (radius and the mesh's margin).
    struct Mesh
    {
        const btCollisionObject* Object;
        btScalar Margin;
        btVector3 Start, Motion, HalfAxis;
        btScalar Reach;
    };
    // A triangle that the sweep may reach, in its mesh's frame, with the fractions of the sweep
    // between which it can, and whether the earliest one was refined beyond the spans.
    struct Candidate
    {
        btVector3 Corners[3];
        btScalar Earliest, Latest;
        int MeshIndex;
        int Part;
        int Index;
        bool Refined;
    };

private:
    std::vector<Mesh> meshes;
    std::vector<Candidate> candidates;
    std::vector<int> order;
};
