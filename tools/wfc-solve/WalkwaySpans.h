#pragma once

#include "engine/math/Vec3i.h"

#include <map>

class AbstractMap;

// How well the region's walkways and bridges stand: a block above the bottom layer that is neither a
// room nor a roof and has nothing built below it hangs in the air; hanging blocks joined deck to deck
// (touching walkable faces that carry geometry) form one unsupported span, which needs a support at
// its ends (a pillar, an arch, a roof, a landing). Main thread; reads the map only.
class WalkwaySpans
{
public:
    // Number of spans of each length (hanging blocks in the span) among the collapsed slots from
    // lo to hi (inclusive).
    static std::map<int, int> Count(AbstractMap& map, Vec3i lo, Vec3i hi);
    // The longest span, 0 without any.
    static int Longest(const std::map<int, int>& spans);
};
