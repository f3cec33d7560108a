#pragma once

#include "catalogue/ModuleData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Catalogues made in code for solver tests: small hand-made ones and random ones.
namespace TestCatalogue
{
// One face: side faces read Symmetric/Flipped, top and bottom faces Invariant/Rotation.
struct Face
{
    int Connector = 0;
    bool Symmetric = true;
    bool Flipped = false;
    bool Invariant = true;
    int Rotation = 0;
    bool Walkable = false;
};

// A prototype with its faces in direction order and the rotations that become modules.
struct Prototype
{
    std::string Name;
    std::array<Face, 6> Faces{};
    float Probability = 1.0f;
    std::vector<int> Rotations{0, 1, 2, 3};
};

// Builds and makes current the catalogue of the given prototypes, in order.
std::unique_ptr<ModuleData> Make(const std::vector<Prototype>& prototypes);

// A random catalogue of exactly moduleCount modules (>= 1), every module reachable from every
// direction: an all-connector-0 "Air" block first (weight 3), then blocks with symmetric and flipped side
// faces over `kinds` side connectors, and turned or invariant tops and bottoms. Same seed, same
// catalogue. Made current.
std::unique_ptr<ModuleData> Random(int moduleCount, uint64_t seed, int kinds = 4);
} // namespace TestCatalogue
