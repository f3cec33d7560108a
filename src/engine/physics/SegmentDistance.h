#pragma once

#include <LinearMath/btVector3.h>

// Distances between segments, points and triangles, for bounding how soon a moving capsule can
// touch a mesh triangle. Exact up to rounding; any thread.
class SegmentDistance
{
public:
    // The point of triangle abc nearest to p (abc must have an area).
    static btVector3 NearestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                       const btVector3& c);
    // The squared distance between segments p1q1 and p2q2 (either may be a point).
    static btScalar ToSegmentSquared(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                                     const btVector3& q2);
    // The distance between segment pq (or a point, p = q) and a triangle of three corners with the
    // given unnormalised normal: 0 when the segment crosses it, else the nearest of the segment's
    // ends to the triangle or of the triangle's edges to the segment.
    static btScalar ToTriangle(const btVector3& p, const btVector3& q, const btVector3* triangle,
                               const btVector3& normal);
};
