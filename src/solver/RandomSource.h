#pragma once

#include <cstdint>
#include <random>

// Uniform doubles in [0, 1) for the solver's weighted choices, from a 64-bit Mersenne Twister.
// Not synchronised: only the thread running the solver draws from it.
class RandomSource
{
public:
    // A source seeded with seed.
    explicit RandomSource(uint64_t seed) : engine(seed) {}
    // A seed that differs from run to run (random device mixed with the clock).
    static uint64_t FreshSeed();

    // The next double, uniform in [0, 1).
    double NextDouble() { return std::generate_canonical<double, 53>(engine); }

private:
    std::mt19937_64 engine;
};
