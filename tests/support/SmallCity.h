#pragma once

#include "engine/math/Vec3.h"
#include "engine/math/Vec3i.h"

#include <map>
#include <string>

class MapBehaviour;
class Module;
class Scene;

// A piece of the generated city around the origin for player tests and benchmarks: the shipped
// catalogue with the city's boundary constraints, chunks of 8 x 8 slots collapsed on the main
// thread and built at once. Answers what a scripted walk needs: block names, open streets,
// routes over them. Main thread only.
class SmallCity
{
public:
    static constexpr int CHUNK = 8;
    using CellMap = std::map<Vec3i, Vec3i, bool (*)(const Vec3i&, const Vec3i&)>;

    // Builds the chunks with addresses -radius .. radius - 1 in x and z into an object "City" of
    // scene, the engine's random generator seeded first. Map stays null when the catalogue or a
    // chunk fails (logged).
    SmallCity(Scene& scene, int radius, unsigned seed);

    // The block type in cell p; "" outside the built part.
    std::string Block(Vec3i p) const;
    // The module in cell p, null outside the built part.
    const Module* ModuleAt(Vec3i p) const;
    // A ground cell with open sky above and nothing in the way at walking height.
    bool Street(Vec3i p) const;
    // Whether one walks from street cell a to its neighbour in direction d.
    bool Passage(Vec3i a, int d) const;
    // The street cells reachable from start, each with the cell it was first reached from.
    CellMap Reachable(Vec3i start) const;
    // World position of the walking level (top of the ground slab) in the middle of cell p.
    Vec3 FloorAt(Vec3i p) const;

    static bool Less(const Vec3i& a, const Vec3i& b);

    MapBehaviour* Map = nullptr;
    Vec3i Low, High;
};
