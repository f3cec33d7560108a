/*
 * Measures how far apart a segment and a triangle are. ToTriangle first looks for a crossing, then
 * takes the smallest squared distance that the other two methods give for the segment's ends and
 * the triangle's edges. The root is drawn once, at the end.
 */
#include "engine/physics/SegmentDistance.h"

#include <algorithm>
#include <cmath>

// The nearest point follows Voronoi regions: a corner, an edge or the face, told apart by
// dot products with the edges.
btVector3 SegmentDistance::NearestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                             const btVector3& c)
{
    btVector3 ab = b - a, ac = c - a;
    btScalar d1 = ab.dot(p - a), d2 = ac.dot(p - a);
    if (d1 <= 0 && d2 <= 0)
        return a;
    btScalar d3 = ab.dot(p - b), d4 = ac.dot(p - b);
    if (d3 >= 0 && d4 <= d3)
        return b;
    btScalar d5 = ab.dot(p - c), d6 = ac.dot(p - c);
    if (d6 >= 0 && d5 <= d6)
        return c;
    // vc, vb and va are unnormalised weights of the corners c, b and a; one that is not positive
    // puts p beyond the opposite edge. For a (0,0,0), b (4,0,0), c (0,4,0) and p (1,-1,0), vc is
    // -64 and the result is a + ab * 4/16 = (1,0,0).
    btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Over the face the weights are scaled to sum to 1. A triangle without area would divide by
    // zero here.
    btScalar scale = 1 / (va + vb + vc);
    return a + ab * (vb * scale) + ac * (vc * scale);
}

btScalar SegmentDistance::ToSegmentSquared(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                                           const btVector3& q2)
{
    btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    // A segment this short counts as a point, which avoids dividing by its length.
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON)
        return r.length2();
    if (a <= SIMD_EPSILON)
        t = btClamped(f / e, btScalar(0), btScalar(1));
    else
    {
        btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON)
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        else
        {
            btScalar b = d1.dot(d2), denominator = a * e - b * b;
            // Parallel segments have no single nearest pair, so s starts at 0 and t follows from
            // it.
            s = denominator > 0 ? btClamped((b * f - c * e) / denominator, btScalar(0), btScalar(1)) : 0;
            t = (b * s + f) / e;
            // Clamping t moves the point on the second segment, so s is solved again for that end.
            if (t < 0)
            {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            }
            else if (t > 1)
            {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return (p1 + d1 * s - (p2 + d2 * t)).length2();
}

btScalar SegmentDistance::ToTriangle(const btVector3& p, const btVector3& q, const btVector3* triangle,
                                     const btVector3& normal)
{
    btScalar sp = normal.dot(p - triangle[0]), sq = normal.dot(q - triangle[0]);
    // The ends lie on different sides of the plane, or one lies on it. Equal values mean the
    // segment runs within the plane, where the division below would fail.
    if (sp * sq <= 0 && sp != sq)
    {
        // With sp 3 and sq -1 the crossing is 3/4 of the way to q. The normal's length cancels
        // out.
        btVector3 x = p + (q - p) * (sp / (sp - sq));
        if ((NearestOnTriangle(x, triangle[0], triangle[1], triangle[2]) - x).length2() < SIMD_EPSILON)
            return 0;
    }
    btScalar best = std::min((NearestOnTriangle(p, triangle[0], triangle[1], triangle[2]) - p).length2(),
                             (NearestOnTriangle(q, triangle[0], triangle[1], triangle[2]) - q).length2());
    for (int k = 0; k < 3; k++)
        best = std::min(best, ToSegmentSquared(p, q, triangle[k], triangle[(k + 1) % 3]));
    return std::sqrt(best);
}
