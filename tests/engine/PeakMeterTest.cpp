/*
 * Pins down the meter's sample-by-sample rules: the level jumps to any louder absolute sample,
 * otherwise decays by 0.992 per sample and snaps to 0 on the sample after it reaches 0.001 or
 * less. A sample above 1 sets a clip flag that is held for hold_length samples, counted down a
 * whole block at a time. set_sample_rate derives hold_length from the rate and hold_factor, giving
 * 0 for NaN or negative rates and the int maximum for huge ones.
 */
#include "engine/PeakMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ormo
{
namespace
{
// Takes the samples by value so tests can pass brace lists.
void process (PeakMeter& meter, std::vector<float> samples)
{
    meter.process (samples.data(), (int) samples.size());
}

TEST (PeakMeterTest, FollowsAPeakAndDecaysUntilItDropsToZero)
{
    PeakMeter meter;
    process (meter, { 0.5f });
    EXPECT_EQ (meter.level.load(), 0.5f);

    // Falls by the decay per sample while above 0.001, then drops to 0 at the next sample.
    float expected = 0.5f;
    int steps = 0;
    while (expected > 0.001f)
    {
        process (meter, { 0.0f });
        expected *= 0.992f;
        ++steps;
        ASSERT_FLOAT_EQ (meter.level.load(), expected) << "after " << steps << " zeros";
    }
    EXPECT_GT (meter.level.load(), 0.0f);
    // 0.5 × 0.992^n reaches 0.001 when 0.992^n = 0.002, about 774 samples; the tolerance of one
    // allows for float rounding.
    EXPECT_NEAR (steps, std::ceil (std::log (0.002) / std::log (0.992)), 1.0);

    process (meter, { 0.0f });
    EXPECT_EQ (meter.level.load(), 0.0f);
}

TEST (PeakMeterTest, ALouderSampleReplacesTheLevelAtOnceAndTheSignIsIgnored)
{
    PeakMeter meter;
    process (meter, { 0.2f, -0.7f, 0.1f });
    // 0.2 is replaced at once by |−0.7|, and the quieter 0.1 only lets it decay one step.
    EXPECT_FLOAT_EQ (meter.level.load(), 0.7f * 0.992f);
}

TEST (PeakMeterTest, ClipIsHeldForTheHoldLengthCountedInWholeBlocks)
{
    PeakMeter meter;
    ASSERT_EQ (meter.hold_length, 4409);

    std::vector<float> block (1000, 0.0f);
    block[10] = 1.5f;
    process (meter, block);
    EXPECT_TRUE (meter.clipped.load());
    // The whole block of 1000 is subtracted even though the clip came at sample 10; silent blocks
    // then leave 2409, 1409 and 409, and the next one takes it below zero and clears the flag.
    EXPECT_EQ (meter.hold_countdown, 4409 - 1000);

    block[10] = 0.0f;
    for (int remaining : { 2409, 1409, 409 })
    {
        process (meter, block);
        EXPECT_TRUE (meter.clipped.load());
        EXPECT_EQ (meter.hold_countdown, remaining);
    }
    process (meter, block);
    EXPECT_FALSE (meter.clipped.load());
}

TEST (PeakMeterTest, ASampleOfExactlyOneDoesNotClip)
{
    PeakMeter meter;
    process (meter, { 1.0f, -1.0f });
    EXPECT_FALSE (meter.clipped.load());
    // −1 is the idle countdown: no hold was started.
    EXPECT_EQ (meter.hold_countdown, -1);
}

TEST (PeakMeterTest, AnEmptyBlockOnlyRunsTheHoldStep)
{
    PeakMeter meter;
    meter.hold_length = 5;
    process (meter, { 0.0f, 2.0f });
    // 5 − 2 = 3: the countdown loses the block's length, here two samples.
    ASSERT_EQ (meter.hold_countdown, 3);
    const float level = meter.level.load();

    meter.process (nullptr, 0);
    EXPECT_EQ (meter.level.load(), level);
    EXPECT_TRUE (meter.clipped.load());
    EXPECT_EQ (meter.hold_countdown, 3);
}

TEST (PeakMeterTest, HoldLengthFollowsTheRateAndHoldFactor)
{
    struct Case
    {
        float hold_factor;
        double rate;
        int hold_length;
    };
    // (0.5 - 0.4 * hold factor) in single precision lies just below 0.1 for factor 1.
    // A rate whose hold has more samples than an int counts holds for the longest count;
    // one that is not a number holds for none.
    for (const auto& c : { Case { 1.0f, 44100.0, 4409 }, Case { 1.0f, 48000.0, 4799 }, Case { 0.0f, 48000.0, 24000 }, Case { 0.5f, 96000.0, 28800 },
                           Case { 0.0f, 1.0e12, std::numeric_limits<int>::max() }, Case { 0.0f, std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max() },
                           Case { 0.0f, std::nan (""), 0 }, Case { 0.0f, -48000.0, 0 } })
    {
        // The rate is stored exactly as given, NaN included; 0.1 × 44100 would be 4410, but the
        // just-below product truncates to 4409, while factor 0 gives half the rate and 0.5 gives
        // 0.3 of it.
        PeakMeter meter;
        meter.hold_factor = c.hold_factor;
        meter.set_sample_rate (c.rate);
        EXPECT_TRUE (meter.sample_rate == c.rate || (std::isnan (meter.sample_rate) && std::isnan (c.rate)));
        EXPECT_EQ (meter.hold_length, c.hold_length) << c.hold_factor << " at " << c.rate;
    }
}
} // namespace
} // namespace ormo
