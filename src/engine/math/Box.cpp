/*
 * Grows a box by widening its corners to take in a point, then converts them back to centre and
 * size.
 */
#include "engine/math/Box.h"

#include <algorithm>

Box Box::Encapsulate(Vec3 p) const
{
    Vec3 lo = Min(), hi = Max();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    return {(lo + hi) * 0.5f, hi - lo};
}
