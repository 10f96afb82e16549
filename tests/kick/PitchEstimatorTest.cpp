#include "kick/PitchEstimator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ormo::test
{
namespace
{
    // Builds seconds * rate samples of a sine at amplitude 0.8, then appends silence_after * rate
    // zeros; 1.0 s at 48000 with 0.5 gives 48000 sine samples and 24000 zeros.
    juce::Array<float> sine_tail (double hz, double rate, double seconds, double silence_after)
    {
        juce::Array<float> samples;
        const auto n = (int) (seconds * rate);
        for (int i = 0; i < n; ++i)
            samples.add ((float) (0.8 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
        // An index of -1 makes insertMultiple append at the end.
        samples.insertMultiple (-1, 0.0f, (int) (silence_after * rate));
        return samples;
    }
} // namespace

TEST (PitchEstimator, FiftyHertzTailIsAG)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto hz = PitchEstimator::estimate (sine_tail (50.0, rate, 1.0, 0.5), rate);

        EXPECT_NEAR (hz, 50.0, 0.5) << rate;
        EXPECT_EQ (PitchEstimator::note_text (hz), "G") << rate;
        const auto text = PitchEstimator::hz_text (hz);
        // An estimate just under 50 Hz may print as "49", so either text passes.
        EXPECT_TRUE (text == "49" || text == "50") << text;
    }
}

TEST (PitchEstimator, NoEstimateGivesQuestionMarks)
{
    struct Case
    {
        const char* name;
        juce::Array<float> samples;
    };

    juce::Array<float> silent;
    // A constant level this small is expected to count as silence.
    silent.insertMultiple (0, 0.0005f, 48000);
    juce::Array<float> positive;
    positive.insertMultiple (0, 0.5f, 48000);

    const Case cases[] = {
        { "silence", silent },
        { "never crosses", positive },
        { "above 5000 Hz", sine_tail (6000.0, 48000.0, 0.5, 0.0) },
        { "at 20 Hz", sine_tail (20.0, 48000.0, 1.0, 0.0) },
        { "empty", {} },
    };

    for (const auto& c : cases)
    {
        const auto hz = PitchEstimator::estimate (c.samples, 48000.0);
        EXPECT_EQ (hz, 0.0) << c.name;
        EXPECT_EQ (PitchEstimator::note_text (hz), "?") << c.name;
        EXPECT_EQ (PitchEstimator::hz_text (hz), "???") << c.name;
    }
}

TEST (PitchEstimator, ExtremeCrossingsAreDiscarded)
{
    // Alternating spikes 10000 samples in, then after 480, 400 and 600 samples: the
    // intervals 10000, 480, 400 and 600 samples. Discarding the two shortest and the
    // longest leaves 600 samples, a half period: 40 Hz. Three spikes leave nothing.
    const double rate = 48000.0;
    const int at[] = { 10000, 10480, 10880, 11480 };

    struct Case
    {
        int spikes;
        double hz;
    };

    // Two or three spikes give only two or three intervals, and the three discards remove all of
    // them, so both cases expect 0.
    for (auto c : { Case { 2, 0.0 }, Case { 3, 0.0 }, Case { 4, 40.0 } })
    {
        juce::Array<float> samples;
        samples.insertMultiple (0, 0.0f, 12000);
        for (int i = 0; i < c.spikes; ++i)
            samples.set (at[i], i % 2 == 0 ? 0.5f : -0.5f);

        EXPECT_NEAR (PitchEstimator::estimate (samples, rate), c.hz, 1e-9) << c.spikes;
    }
}
} // namespace ormo::test
