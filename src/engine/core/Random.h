#pragma once

#include <cstdint>

// The engine's uniform random generator, shared by the whole game (Mersenne twister). Main
// thread only; the solver has its own source.
class Random
{
public:
    // Restarts the sequence from seed.
    static void InitState(uint32_t seed);
    // A float in [0, 1], both ends included.
    static float Value();
    // A float in [min, max], both ends included (min when max < min).
    static float Range(float min, float max);
    // An int in [min, max), max excluded; min when max <= min.
    static int Range(int min, int max);
};
