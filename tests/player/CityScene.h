#pragma once

#include "PlayerScene.h"
#include "SmallCity.h"
#include "catalogue/Module.h"
#include "catalogue/Orientations.h"
#include "world/MapBehaviour.h"

#include <memory>
#include <string>

// A player in a piece of the generated city built around the origin (SmallCity).
class CityScene : public PlayerScene
{
protected:
    // Builds the chunks with addresses from -radius to radius - 1 in x and z.
    void buildCity(int radius, unsigned seed)
    {
        town = std::make_unique<SmallCity>(*scene, radius, seed);
        ASSERT_TRUE(town->Map);
        city = town->Map;
        low = town->Low;
        high = town->High;
    }

    std::string block(Vec3i p) const { return town->Block(p); }
    const Module* module(Vec3i p) const { return town->ModuleAt(p); }
    bool street(Vec3i p) const { return town->Street(p); }
    SmallCity::CellMap reachable(Vec3i start) const { return town->Reachable(start); }
    Vec3 floorAt(Vec3i p) const { return town->FloorAt(p); }
    static bool less(const Vec3i& a, const Vec3i& b) { return SmallCity::Less(a, b); }

    std::unique_ptr<SmallCity> town;
    MapBehaviour* city = nullptr;
    Vec3i low, high;
};
