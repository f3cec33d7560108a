#pragma once

#include "engine/math/Quat.h"
#include "engine/math/Vec4.h"
#include "engine/mesh/TriangleMesh.h"

#include <array>
#include <vector>

// The shape of one block face: the mesh's triangle edges that lie in the face plane, as 2D
// segments (x1, y1, x2, y2) in a frame attached to the face, the endpoint with the larger x + y
// first. The face is also described mirrored and turned by each quarter turn about +y, so that
// matches in mirrored or turned form can be found. Immutable once made; authoring only.
class Fingerprint
{
public:
    // Fingerprints the face whose outward direction `orientation` turns +z onto (the face's entry
    // of Orientations::Rotations()); `top` is true only for the UP face. A face without geometry
    // in its plane gets empty lists. Throws std::invalid_argument when a triangle index lies
    // outside the vertex list.
    Fingerprint(const TriangleMesh& mesh, Quat orientation, bool top);
    // Rotated[0] is referred to by Base, so a copy would point into the original.
    Fingerprint(const Fingerprint&) = delete;
    Fingerprint& operator=(const Fingerprint&) = delete;

    // Rotated[r]: the edge list of the block turned r quarter turns about +y, r = 0..3.
    const std::array<std::vector<Vec4>, 4> Rotated;
    // The face's edge list in its own frame: the same list as Rotated[0].
    const std::vector<Vec4>& Base;
    // The edge list mirrored (first coordinate negated), made without the top flag.
    const std::vector<Vec4> Flipped;
    // Whether the face equals its mirror image: Compare(Base, Flipped).
    const bool Symmetric;
    // Whether the face equals itself after one quarter turn: Compare(Rotated[0], Rotated[1]).
    const bool Invariant;

    // Whether two edge lists describe the same shape: more than 80 % of the records of each list
    // lie within 0.001 (4D distance) of some record of the other. Two empty lists match; an
    // empty list never matches a non-empty one.
    static bool Compare(const std::vector<Vec4>& a, const std::vector<Vec4>& b);

private:
    static std::array<std::vector<Vec4>, 4> createRotated(const TriangleMesh& mesh, Quat orientation,
                                                          bool top);
    // One edge list: the mesh turned `index` quarter turns about +y, then by the inverse face
    // rotation so the face plane is z = 1; edges with both ends at z > 0.99 are kept.
    static std::vector<Vec4> create(const TriangleMesh& mesh, Quat rotation, int index, bool flipX, bool top);
};
