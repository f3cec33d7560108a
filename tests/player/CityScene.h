#pragma once

#include "PlayerScene.h"
#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "solver/Slot.h"
#include "world/MapBehaviour.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <string>

// A piece of the generated city built around the origin (the shipped catalogue with the city's
// boundary constraints, chunks of 8 x 8 slots collapsed on the main thread) and a player in it.
// Offers what a scripted walk needs: the names of the blocks, routes over the streets and the
// staircases.
class CityScene : public PlayerScene
{
protected:
    static constexpr int CHUNK = 8;

    // Builds the chunks with addresses from -radius to radius - 1 in x and z.
    void buildCity(int radius, uint64_t seed)
    {
        SceneObject* o = scene->CreateObject("City");
        city = o->AddComponent<MapBehaviour>();
        city->ModuleData = EC_SOURCE_DIR "/assets/catalogue.json";
        city->BoundaryConstraints = {
            {.RelativeY = 0,
             .Direction = BoundaryConstraint::ConstraintDirection::Down,
             .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
             .Connector = 5},
            {.RelativeY = -1,
             .Direction = BoundaryConstraint::ConstraintDirection::Up,
             .Mode = BoundaryConstraint::ConstraintMode::EnforceConnector,
             .Connector = 0},
        };
        Random::InitState(seed);
        ASSERT_TRUE(city->Initialize());
        for (int x = -radius; x < radius; x++)
            for (int z = -radius; z < radius; z++)
                city->GetMap()->CollapseChunk({x, 0, z}, CHUNK);
        city->BuildAllSlots();
        low = {-radius * CHUNK, 0, -radius * CHUNK};
        high = {radius * CHUNK - 1, city->Height() - 1, radius * CHUNK - 1};
    }

    // The block type in cell p, "" when the cell lies outside the built part or is open.
    std::string block(Vec3i p) const
    {
        const Module* m = module(p);
        return m ? m->Prototype->Object()->Name : std::string();
    }
    const Module* module(Vec3i p) const
    {
        if (p.x < low.x || p.y < low.y || p.z < low.z || p.x > high.x || p.y > high.y || p.z > high.z)
            return nullptr;
        Slot* slot = city->GetMap()->GetSlot(p);
        return slot && slot->Collapsed() ? slot->Module : nullptr;
    }

    // A ground cell with open sky above it and nothing in the way at walking height.
    bool street(Vec3i p) const
    {
        // Parks have trees, lamps a post and fountains a basin in the middle.
        static const std::array<std::string, 9> open = {"Street",         "Road",          "Road Corner",
                                                        "Road Junction",  "Road Crossing", "Road End",
                                                        "Zebra Crossing", "Pavement",      "Plaza"};
        return p.y == 0 && std::find(open.begin(), open.end(), block(p)) != open.end() &&
               block(p + Vec3i(0, 1, 0)) == "Air";
    }

    // Whether one can walk from street cell a to its neighbour b in direction d.
    bool passage(Vec3i a, int d, Vec3i b) const
    {
        return street(b) && module(a)->GetFace(d).Walkable && module(b)->GetFace((d + 3) % 6).Walkable;
    }

    // The street cells reachable from start, with the cell each was first reached from.
    std::map<Vec3i, Vec3i, bool (*)(const Vec3i&, const Vec3i&)> reachable(Vec3i start) const
    {
        std::map<Vec3i, Vec3i, bool (*)(const Vec3i&, const Vec3i&)> from(&less);
        std::deque<Vec3i> queue{start};
        from.emplace(start, start);
        while (!queue.empty())
        {
            Vec3i a = queue.front();
            queue.pop_front();
            for (int d : {Orientations::LEFT, Orientations::BACK, Orientations::RIGHT, Orientations::FORWARD})
            {
                Vec3i b = a + Orientations::Direction()[d];
                if (!from.contains(b) && passage(a, d, b))
                {
                    from.emplace(b, a);
                    queue.push_back(b);
                }
            }
        }
        return from;
    }

    static bool less(const Vec3i& a, const Vec3i& b)
    {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    }

    // World position of the walking level (top of the ground slab) at the centre of cell p.
    Vec3 floorAt(Vec3i p) const { return city->GetWorldspacePosition(p) - Vec3{0, 0.8f, 0}; }

    MapBehaviour* city = nullptr;
    Vec3i low, high;
};
