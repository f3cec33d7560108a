#pragma once

#include <string>

class AbstractMap;
class InfiniteMap;

// Whole-map checks run after real collapse runs. Each returns an empty string when the map is
// sound, else a description of the first violation found.
namespace SolverInvariants
{
// Every pair of collapsed neighbours is allowed by the neighbour sets in both directions.
std::string CheckLegalNeighbours(AbstractMap& map);
// Every open slot's support counts equal a recount from its neighbours' candidates (a missing
// neighbour counts as the slot a map would create there: the default column slot on an endless
// map, a neighbour holding anything outside the layers).
std::string CheckSupportCounts(AbstractMap& map, InfiniteMap* endless = nullptr);
// The history holds at most its capacity and the removal queue is empty between runs.
std::string CheckBookkeeping(AbstractMap& map);
// All three.
std::string CheckAll(AbstractMap& map, InfiniteMap* endless = nullptr);
} // namespace SolverInvariants
