// The measurements that judge the factory content, on signals whose answers are known,
// so that a fault in a measurement cannot let a broken kick pass.

#include "support/KickSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace ormo::test
{
namespace
{
constexpr double rate = 48000.0;

/** `seconds` of a sine whose frequency follows `hz` (of time), at level `gain`, with an
    optional silent stretch from `gap_from` to `gap_to`. */
std::vector<float> tone (double seconds, const std::function<double (double)>& hz, double gain, double gap_from = -1.0,
                         double gap_to = -1.0)
{
    std::vector<float> out ((size_t) (seconds * rate));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double) i / rate;
        const bool silent = t >= gap_from && t < gap_to;
        out[i] = silent ? 0.0f : (float) (gain * std::sin (phase));
        phase += juce::MathConstants<double>::twoPi * hz (t) / rate;
    }
    return out;
}

KickSound measure (const std::vector<float>& samples)
{
    return KickSound::measure (samples.data(), (int) samples.size(), rate);
}
} // namespace

TEST (KickSound, MeasuresLevelLengthAndNoteOfASteadyTone)
{
    const auto sound = measure (tone (0.5, [] (double) { return 55.0; }, 0.5));

    EXPECT_NEAR (sound.peak_db, -6.02, 0.01);
    EXPECT_NEAR (sound.sounding_seconds, 0.5, 0.001);
    EXPECT_GT (sound.deepest_dip_db, -6.0) << "5 ms of a 55 Hz sine never falls far below its peak";
    EXPECT_NEAR (sound.start_hz, 55.0, 1.0);
    EXPECT_NEAR (sound.end_hz, 55.0, 1.0);
    EXPECT_EQ (sound.note, "A");
}

TEST (KickSound, FollowsAFallingPitchThroughAClickAbove250Hz)
{
    auto samples = tone (0.3, [] (double t) { return 50.0 + 250.0 * std::exp (-t / 0.02); }, 0.8);
    // A short burst far above the fundamental, as a beater's click.
    for (int i = 0; i < (int) (0.003 * rate); ++i)
        samples[(size_t) i] += (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 4000.0 * i / rate));
    const auto sound = measure (samples);

    // The half period starting near 2 ms sits above 200 Hz, the one ending by 60 ms near 50 + 250 e^-2.75.
    EXPECT_GT (sound.start_hz, 200.0);
    EXPECT_LT (sound.start_hz, 320.0);
    EXPECT_NEAR (sound.end_hz, 66.0, 8.0);
}

TEST (KickSound, FindsAHoleInTheFirst150Ms)
{
    struct Case
    {
        double gap_from, gap_to;
        bool dips_below_30_db;
    };
    const Case cases[] = {
        { 0.02, 0.03, true },  // a 10 ms hole, as a cross-fade that hands over too late leaves
        { 0.14, 0.149, true }, // the last window that counts
        { 0.2, 0.25, false },  // after the first 150 ms
        { 0.02, 0.0225, false }, // 2.5 ms: every 5 ms window still holds sound
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gap_from);
        const auto sound = measure (tone (0.4, [] (double) { return 60.0; }, 0.7, c.gap_from, c.gap_to));
        EXPECT_EQ (sound.deepest_dip_db < -30.0, c.dips_below_30_db) << sound.describe();
    }
}

TEST (KickSound, SilenceHasNoLevelNoSweepAndNoNote)
{
    const std::vector<float> silence ((size_t) rate, 0.0f);
    const auto sound = measure (silence);

    EXPECT_LT (sound.peak_db, -200.0);
    EXPECT_EQ (sound.sounding_seconds, 0.0);
    EXPECT_EQ (sound.start_hz, 0.0);
    EXPECT_EQ (sound.end_hz, 0.0);
    EXPECT_EQ (sound.note, "?");
}
} // namespace ormo::test
