/*
 * Joins two random-device draws and XORs in the clock, as the standard permits a deterministic
 * device.
 */
#include "solver/RandomSource.h"

#include <chrono>

uint64_t RandomSource::FreshSeed()
{
    std::random_device device;
    uint64_t seed = (uint64_t{device()} << 32) ^ device();
    seed ^= static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return seed;
}
