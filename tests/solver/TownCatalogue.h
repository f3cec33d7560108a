#pragma once

#include "TestCatalogue.h"

// A five-block stack where every side face fits every other: Air (top 0, bottom 0), Roof (0 on
// 2), Wall (2 on 2), Ground (2 on 3) and Rock (3 on 3); one module each, in that order.
inline std::unique_ptr<ModuleData> MakeTownCatalogue(float airWeight = 1.0f)
{
    using TestCatalogue::Face;
    auto stack = [](const char* name, int up, int down, float weight = 1.0f)
    {
        TestCatalogue::Prototype p;
        p.Name = name;
        p.Probability = weight;
        p.Rotations = {0};
        p.Faces[1] = Face{.Connector = down};
        p.Faces[4] = Face{.Connector = up};
        return p;
    };
    return TestCatalogue::Make({stack("Air", 0, 0, airWeight), stack("Roof", 0, 2), stack("Wall", 2, 2),
                                stack("Ground", 2, 3), stack("Rock", 3, 3)});
}

enum TownModule
{
    AIR = 0,
    ROOF = 1,
    WALL = 2,
    GROUND = 3,
    ROCK = 4,
};
