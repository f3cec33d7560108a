#include "engine/core/Random.h"

#include <algorithm>
#include <random>

namespace
{
std::mt19937& generator()
{
    static std::mt19937 g(5489u);
    return g;
}
} // namespace

void Random::InitState(uint32_t seed)
{
    generator().seed(seed);
}

float Random::Value()
{
    // 24 random bits divided by 2^24 - 1: every value is exact in a float and both 0 and 1 occur.
    constexpr uint32_t TOP = (1u << 24) - 1u;
    return static_cast<float>(generator()() >> 8) / static_cast<float>(TOP);
}

float Random::Range(float min, float max)
{
    if (max < min)
        return min;
    float value = min + (max - min) * Value();
    return std::clamp(value, min, max);
}

int Random::Range(int min, int max)
{
    if (max <= min)
        return min;
    std::uniform_int_distribution<int64_t> distribution(min, static_cast<int64_t>(max) - 1);
    return static_cast<int>(distribution(generator()));
}
