#include "world/CityCoverage.h"

#include "CityFixture.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace
{
using CityCoverageTest = CityFixture;

// The share of chunks near the target that stand built: short while the city around the start
// is still coming, whole once it stands, short again right after a jump to new ground, and whole
// once that ground stands too. A chunk counts only once every slot of it is built.
TEST_F(CityCoverageTest, CountsTheNearChunksThatStandBuilt)
{
    LogCapture quiet;
    GenerateMapNearPlayer::SetLockstep(true);
    StartCity();
    rig->SetLocalPosition({1, 15, 1});
    struct Step
    {
        const char* What;
        Vec3 Target;
        int Frames;
        bool Whole;
    };
    const Step steps[] = {
        {"the first frame: only the first chunk", {1, 15, 1}, 1, false},
        {"the city around the start stands", {1, 15, 1}, 300, true},
        {"right after a jump", {400, 15, -200}, 1, false},
        {"the new ground stands", {400, 15, -200}, 300, true},
    };
    // One coverage kept along the way, catching up with the generator's record at each sample,
    // counts as one made afresh.
    CityCoverage along;
    for (const Step& step : steps)
    {
        rig->SetLocalPosition(step.Target);
        engine.Run(step.Frames);
        CityCoverage coverage;
        coverage.Sample(*generator);
        ASSERT_GT(coverage.Samples(), 10) << step.What;
        EXPECT_EQ(coverage.Built() == coverage.Samples(), step.Whole) << step.What;
        EXPECT_EQ(coverage.FramesWithGaps(), step.Whole ? 0 : 1) << step.What;
        const long built = along.Built();
        along.Sample(*generator);
        EXPECT_EQ(along.Built() - built, coverage.Built()) << step.What;
    }
    generator->Stop();
}
} // namespace
