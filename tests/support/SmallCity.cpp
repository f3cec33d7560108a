/*
 * Collapses and builds a square piece of city in a scene, then answers cell queries on it. Map,
 * Low and High are set only once the map has initialized, and ModuleAt tests them before it reads
 * a slot. Block, Street, Passage and Reachable all rest on ModuleAt, so cells outside the bounds,
 * or a null Map, give them empty or false answers. FloorAt reads Map directly and needs it set.
 */
#include "SmallCity.h"

#include "CatalogueFixtures.h"
#include "catalogue/CityConstraints.h"
#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "engine/core/Random.h"
#include "engine/scene/Scene.h"
#include "solver/Slot.h"
#include "world/MapBehaviour.h"

#include <algorithm>
#include <array>
#include <deque>
#include <tuple>

SmallCity::SmallCity(Scene& scene, int radius, unsigned seed)
{
    auto* map = scene.CreateObject("City")->AddComponent<MapBehaviour>();
    map->ModuleData = EC_SOURCE_DIR "/assets/catalogue.json";
    map->BoundaryConstraints = CityConstraints::Shipped();
    Random::InitState(seed);
    if (!map->Initialize())
        return;
    for (int x = -radius; x < radius; x++)
        for (int z = -radius; z < radius; z++)
            map->GetMap()->CollapseChunk({x, 0, z}, CHUNK);
    map->BuildAllSlots();
    Map = map;
    // Both corners are inclusive: radius 2 collapses chunks -2 to 1, so x and z run from -16 to
    // 15.
    Low = {-radius * CHUNK, 0, -radius * CHUNK};
    High = {radius * CHUNK - 1, map->Height() - 1, radius * CHUNK - 1};
}

const Module* SmallCity::ModuleAt(Vec3i p) const
{
    if (!Map || p.x < Low.x || p.y < Low.y || p.z < Low.z || p.x > High.x || p.y > High.y || p.z > High.z)
        return nullptr;
    Slot* slot = Map->GetMap()->GetSlot(p);
    return slot && slot->Collapsed() ? slot->Module : nullptr;
}

std::string SmallCity::Block(Vec3i p) const
{
    const Module* m = ModuleAt(p);
    return m ? m->Prototype->Object()->Name : std::string();
}

bool SmallCity::Street(Vec3i p) const
{
    // Parks have trees, lamps a post and fountains a basin in the middle.
    static const std::array<std::string, 9> open = {"Street",         "Road",          "Road Corner",
                                                    "Road Junction",  "Road Crossing", "Road End",
                                                    "Zebra Crossing", "Pavement",      "Plaza"};
    // A cell above that has no module yields "", which is not "Air", so the street test fails
    // there too.
    return p.y == 0 && std::find(open.begin(), open.end(), Block(p)) != open.end() &&
           Block(p + Vec3i(0, 1, 0)) == "Air";
}

bool SmallCity::Passage(Vec3i a, int d) const
{
    Vec3i b = a + Orientations::Direction()[d];
    // The Street calls must come first: they prove both modules non-null before the faces are
    // read. The neighbour's touching face is the opposite one, so d = 5 reads face 2.
    return Street(a) && Street(b) && ModuleAt(a)->GetFace(d).Walkable &&
           ModuleAt(b)->GetFace((d + 3) % 6).Walkable;
}

SmallCity::CellMap SmallCity::Reachable(Vec3i start) const
{
    // CellMap compares through a function pointer, so Less has to be passed in; a
    // default-constructed map would call a null pointer.
    CellMap from(&Less);
    std::deque<Vec3i> queue{start};
    from.emplace(start, start);
    while (!queue.empty())
    {
        Vec3i a = queue.front();
        queue.pop_front();
        for (int d : Orientations::HorizontalDirections)
        {
            Vec3i b = a + Orientations::Direction()[d];
            // Breadth-first search: the first entry for a cell is kept, so following the entries
            // back gives a route with the fewest steps. The start maps to itself, which ends that
            // walk.
            if (!from.contains(b) && Passage(a, d))
            {
                from.emplace(b, a);
                queue.push_back(b);
            }
        }
    }
    return from;
}

Vec3 SmallCity::FloorAt(Vec3i p) const
{
    return Map->GetWorldspacePosition(p) - Vec3{0, 0.8f, 0};
}

bool SmallCity::Less(const Vec3i& a, const Vec3i& b)
{
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}
