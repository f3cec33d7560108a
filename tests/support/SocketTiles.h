#pragma once

#include "catalogue/ModuleData.h"

#include <cstdint>
#include <memory>

// Synthetic flat tile sets for comparing solvers: `modules` tiles, each of the four side edges
// one of `kinds` socket kinds, two tiles fitting side by side when the touching sockets are the
// same kind (tops and bottoms are all alike). Tile k < kinds has every edge of kind k, so every
// kind meets every side and each tile can be reached. Weights are 1. Same seed, same set. Made
// current.
namespace SocketTiles
{
std::unique_ptr<ModuleData> Make(int modules, int kinds, uint64_t seed);
} // namespace SocketTiles
