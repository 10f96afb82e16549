/*
 * Checks the pieces the render's filter stage is built from: LinearRamp, which moves a setting to
 * a new target in steps_per_ramp steps, the Moog-style MoogFilter, and CrossoverSplit. The ramp
 * checks cover landing, retargeting, step counts per rate and the block form next_values. The
 * ladder checks cover its linear form at drive 1, saturation, reset, drive gains, and its block
 * path, drive_inputs then run_regrouped, against per-sample process_sample and a double-precision
 * DoubleLadder. The split is compared with the framework's Linkwitz-Riley filter in float and
 * double. with_each_ladder_form runs a check once with wide vectors allowed and once without, so
 * both code forms are exercised.
 */
#include "kick/render/CrossoverSplit.h"
#include "kick/render/FastMath.h"
#include "kick/render/MoogFilter.h"

#include "DoubleLadder.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace ormo::test
{
TEST (LinearRamp, LandsExactlyOnItsTargetAtTheLastStep)
{
    // One step, short ramps and the counts used at 44.1 and 48 kHz.
    for (int steps : { 1, 2, 3, 88, 96 })
    {
        LinearRamp ramp;
        ramp.steps_per_ramp = steps;
        // Starts at rest at 0.1.
        ramp.current = ramp.target = 0.1f;
        ramp.set_target (0.7f);

        // No value before the last may already equal the target.
        for (int i = 1; i < steps; ++i)
            EXPECT_NE (ramp.next(), 0.7f) << steps << " step " << i;

        // The last step gives the target exactly, not merely close to it.
        EXPECT_EQ (ramp.next(), 0.7f) << steps;
        EXPECT_FALSE (ramp.is_ramping());
        // Once landed, further steps stay on the target.
        EXPECT_EQ (ramp.next(), 0.7f);
    }
}

TEST (LinearRamp, SameTargetKeepsTheRampAndANewOneRestartsFromWhereItStands)
{
    LinearRamp ramp;
    // 48000 × 0.002 = 96 steps.
    ramp.reset (48000.0, 0.002);
    ASSERT_EQ (ramp.steps_per_ramp, 96);

    ramp.set_target (1.0f);
    for (int i = 0; i < 10; ++i)
        ramp.next();
    const auto countdown = ramp.countdown;

    // A target within float tolerance of the current one keeps the ramp running unchanged.
    ramp.set_target (1.0f + 1e-8f); // equal within float tolerance
    EXPECT_EQ (ramp.countdown, countdown);

    const auto from = ramp.current;
    // A new target restarts the full 96 steps from the current value.
    ramp.set_target (-1.0f);
    EXPECT_EQ (ramp.countdown, 96);
    // The step is the remaining distance over 96.
    EXPECT_FLOAT_EQ (ramp.step, (-1.0f - from) / 96.0f);
}

TEST (LinearRamp, StepsFollowTheRateAndBelowOneStepChangesAtOnce)
{
    struct Case
    {
        double rate;
        int steps;
    };

    // The counts match 2 ms at each rate, truncated: 44100 × 0.002 = 88.2 gives 88, and 499 Hz
    // gives 0.998, hence 0.
    for (auto c : { Case { 44100.0, 88 }, Case { 48000.0, 96 }, Case { 96000.0, 192 }, Case { 499.0, 0 } })
    {
        MoogFilter filter;
        filter.set_sample_rate (c.rate);
        EXPECT_EQ (filter.cutoff_ramp.steps_per_ramp, c.steps) << c.rate;
        EXPECT_EQ (filter.resonance_ramp.steps_per_ramp, c.steps) << c.rate;

        filter.reset();
        filter.set_resonance (1.0f);
        if (c.steps == 0)
            EXPECT_EQ (filter.resonance_ramp.current, 0.80999994f + 0.1f) << c.rate;
        else
            EXPECT_TRUE (filter.resonance_ramp.is_ramping()) << c.rate;
    }
}

// next_values must give exactly the values of as many single steps, whatever the point in the
// ramp.
TEST (LinearRamp, ValuesOfAPieceAreThoseOfSingleSteps)
{
    // Ramping past the piece, landing inside it or on its last value, standing at the
    // target, and a piece that starts one step before the landing.
    struct Case
    {
        int steps;
        int taken; // single steps before the piece
        int count;
    };

    // 170 + 32 crosses the landing at 192; 160 + 32 ends on it; 191 starts one step before it; 20
    // of 20 stands at the target; a count of 0 changes nothing.
    for (auto c : { Case { 192, 0, 32 }, Case { 192, 170, 32 }, Case { 192, 160, 32 }, Case { 192, 191, 32 },
                    Case { 20, 20, 32 }, Case { 1, 0, 5 }, Case { 192, 0, 0 } })
    {
        LinearRamp single, piece;
        single.steps_per_ramp = piece.steps_per_ramp = c.steps;
        single.current = single.target = piece.current = piece.target = 0.3f;
        single.set_target (-0.45f);
        piece.set_target (-0.45f);

        // Both ramps take the same single steps before the piece.
        for (int i = 0; i < c.taken; ++i)
            ASSERT_EQ (piece.next(), single.next());

        float values[32];
        piece.next_values (values, c.count);

        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ (values[i], single.next()) << c.steps << " " << c.taken << " value " << i;

        // After the piece both ramps must stand at the same place and count.
        EXPECT_EQ (piece.current, single.current);
        EXPECT_EQ (piece.countdown, single.countdown);
    }
}

namespace
{
    /** Runs a check with the ladder's form for processors with fused multiply-adds where
        this one has them, then with the plain form. */
    template <typename Check>
    void with_each_ladder_form (Check&& check)
    {
        for (bool wide : { true, false })
        {
            // Labels any failure with the form in use; with FMA unavailable both passes run the
            // plain form.
            SCOPED_TRACE (wide && use_fused_multiply_add() ? "fused multiply-adds" : "plain");
            wide_vectors_allowed() = wide;
            check();
            // Restored to the default, so checks that follow see wide vectors allowed.
            wide_vectors_allowed() = true;
        }
    }

    /** The ladder without saturation, written out stage by stage. */
    struct LinearLadder
    {
        float u_old = 0, s_old[4] = {};

        float process (float x, float p, float k)
        {
            const float y4 = s_old[3];
            // x + (-4k)(y4 - 0.5x): feedback scaled by the resonance k.
            const float u = (y4 - 0.5f * x) * (-4.0f * k) + x;
            float in = u, in_old = u_old;
            float s[4];
            for (int i = 0; i < 4; ++i)
            {
                s[i] = (1.0f - p) * (in + 0.3f * in_old) / 1.3f + p * s_old[i];
                // in_old takes this stage's previous state before the stage passes its new value
                // on.
                in_old = s_old[i];
                in = s[i];
            }
            u_old = u;
            // States are updated only after all four stages ran, so every stage uses last sample's
            // states.
            for (int i = 0; i < 4; ++i)
                s_old[i] = s[i];
            return 1.2f * s[1];
        }
    };
} // namespace

// At drive 1 the filter must follow the linear ladder, including values well beyond ±1.
TEST (MoogFilter, DriveOneIsTheUnboundedLinearLadder)
{
    MoogFilter filter;
    filter.set_sample_rate (48000.0);
    filter.set_cutoff (800.0f);
    filter.set_resonance (0.7f);
    filter.set_drive (1.0f);
    filter.reset();

    // 6.2831855 is 2π in float, so p is the one-pole coefficient exp(-2π × 800 / 48000).
    const auto p = std::exp (-6.2831855f * 800.0f / 48000.0f);
    // The same resonance mapping the 0-step case uses, here for resonance 0.7.
    const auto k = 0.80999994f * 0.7f + 0.1f;
    LinearLadder ladder;
    float largest = 0.0f;

    for (int i = 0; i < 2000; ++i)
    {
        // A ±8 square wave switching every 40 samples.
        const auto x = (i / 40) % 2 == 0 ? 8.0f : -8.0f;
        const auto expected = ladder.process (x, p, k);
        const auto actual = filter.process_sample (x);
        // Relative tolerance for large outputs, absolute below 1.
        ASSERT_NEAR (actual, expected, 1e-4f * std::max (1.0f, std::abs (expected))) << i;
        largest = std::max (largest, std::abs (actual));
    }

    // Outputs beyond 2 show the ±8 input went through without limiting.
    EXPECT_GT (largest, 2.0f); // nothing limited the signal
}

TEST (MoogFilter, SaturatorLimitsLargeInputs)
{
    // Large inputs come out as exactly ±1.
    EXPECT_EQ (MoogFilter::saturate (20.0f), 1.0f);
    EXPECT_EQ (MoogFilter::saturate (-20.0f), -1.0f);
    EXPECT_NEAR (MoogFilter::saturate (3.647f), 1.0000013f, 1e-6f);
    // Small inputs follow tanh within 1e-5.
    EXPECT_NEAR (MoogFilter::saturate (0.5f), std::tanh (0.5f), 1e-5f);

    MoogFilter filter;
    filter.set_sample_rate (48000.0);
    filter.set_cutoff (20000.0f);
    filter.set_resonance (1.0f);
    // Full cutoff, full resonance and drive 20, driven by ±10.
    filter.set_drive (20.0f);
    filter.reset();

    for (int i = 0; i < 5000; ++i)
    {
        filter.process_sample (i % 2 == 0 ? 10.0f : -10.0f);
        // Both saturators are within ±1, so the ladder input stays within a few units.
        ASSERT_LE (std::abs (filter.state[0]), 1.0f + 4.0f * 0.91f * 2.0f) << i;
    }
}

TEST (MoogFilter, AfterResetSilenceStaysSilent)
{
    MoogFilter filter;
    filter.set_sample_rate (44100.0);
    // The drive and a constant input leave state to be cleared.
    filter.set_drive (3.0f);
    for (int i = 0; i < 100; ++i)
        filter.process_sample (0.9f);

    filter.reset();

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (filter.process_sample (0.0f), 0.0f);
}

TEST (MoogFilter, SameDriveLeavesGainsAndNewDriveRecomputesThem)
{
    MoogFilter filter;
    filter.set_drive (4.0f);
    // The gains after set_drive(4), as the expressions here compute them.
    EXPECT_FLOAT_EQ (filter.input_gain, std::pow (4.0f, -1.2221125f));
    EXPECT_FLOAT_EQ (filter.feedback_drive, 0.96f + 0.16f);
    EXPECT_FLOAT_EQ (filter.feedback_gain, std::pow (1.12f, -1.2221125f));

    // A value set_drive would never produce reveals whether the gains were recomputed.
    filter.input_gain = 123.0f;
    filter.set_drive (4.0f);
    // The same drive again leaves the poked value, so nothing was recomputed.
    EXPECT_EQ (filter.input_gain, 123.0f);
}
} // namespace ormo::test

namespace ormo::test
{
TEST (CrossoverSplit, SplitsAsAccuratelyAsTheFrameworkFilter)
{
    // Both bands of the split, and of the framework's filter in single precision, against
    // the framework's filter in double precision. The split works in double and rounds only
    // its outputs to float: it must lie within -135 dB of the band's peak from the exact
    // bands (the framework's float arithmetic reaches -101 .. -135 dB), no further than the
    // framework does (within 2x, +6 dB), and within -95 dB of the band's peak from it. The
    // render's cutoff over 11 s (a kick's longest) at each rate, and other cutoffs.
    enum class Input
    {
        noise_and_low_sines,
        low_sines,
    };

    struct Case
    {
        double rate;
        float cutoff;
        Input input;
        double seconds;
    };

    const Case cases[] = {
        { 44100.0, 100.0f, Input::noise_and_low_sines, 11.0 }, { 48000.0, 100.0f, Input::noise_and_low_sines, 11.0 },
        { 96000.0, 100.0f, Input::noise_and_low_sines, 11.0 }, { 44100.0, 100.0f, Input::low_sines, 3.0 },
        { 96000.0, 100.0f, Input::low_sines, 3.0 },            { 96000.0, 20.0f, Input::noise_and_low_sines, 3.0 },
        { 48000.0, 1000.0f, Input::noise_and_low_sines, 2.0 }, { 44100.0, 8000.0f, Input::noise_and_low_sines, 2.0 },
    };

    // The 1e-30 floor keeps an exact match from taking the log of zero.
    const auto to_db = [] (double difference, double peak) { return 20.0 * std::log10 (std::max (difference, 1.0e-30) / peak); };

    for (const auto& c : cases)
    {
        const auto n = (size_t) (c.seconds * c.rate);
        std::vector<float> input (n);
        // Fixed seed, so the noise is the same on every run.
        juce::Random random (7);
        for (size_t i = 0; i < n; ++i)
        {
            const auto t = (double) i / c.rate;
            const auto sines = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 41.0 * t)
                               + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 67.0 * t + 1.0);
            const auto noise = c.input == Input::noise_and_low_sines ? 0.5 * (random.nextDouble() * 2.0 - 1.0) : 0.0;
            input[i] = (float) (sines + noise);
        }

        // Double and float instances, each set up for one channel and blocks of up to 32.
        juce::dsp::LinkwitzRileyFilter<double> exact;
        juce::dsp::LinkwitzRileyFilter<float> framework;
        exact.prepare ({ c.rate, 32, 1 });
        framework.prepare ({ c.rate, 32, 1 });
        exact.setCutoffFrequency (c.cutoff);
        framework.setCutoffFrequency (c.cutoff);

        std::vector<double> exact_bands[2] = { std::vector<double> (n), std::vector<double> (n) };
        std::vector<float> framework_bands[2] = { std::vector<float> (n), std::vector<float> (n) };
        double peak[2] = {}, framework_error[2] = {};
        for (size_t i = 0; i < n; ++i)
        {
            // Each input sample gives one low and one high value per filter.
            exact.processSample (0, (double) input[i], exact_bands[0][i], exact_bands[1][i]);
            framework.processSample (0, input[i], framework_bands[0][i], framework_bands[1][i]);

            for (int b = 0; b < 2; ++b)
            {
                peak[b] = std::max (peak[b], std::abs (exact_bands[b][i]));
                framework_error[b] = std::max (framework_error[b], std::abs (framework_bands[b][i] - exact_bands[b][i]));
            }
        }

        with_each_ladder_form ([&] {
            CrossoverSplit split (c.cutoff, c.rate);
            // The split rewrites bands[1] from the input into the high band and writes the low
            // band into bands[0].
            std::vector<float> bands[2] = { std::vector<float> (n), input }; // low, high
            // In uneven runs, so that the state is carried from run to run.
            for (size_t start = 0, run = 1; start < n; start += run, run = run % 97 + 13)
                split.split (bands[1].data() + start, bands[0].data() + start, (int) std::min (run, n - start));

            for (int b = 0; b < 2; ++b)
            {
                double error = 0.0, to_framework = 0.0;
                for (size_t i = 0; i < n; ++i)
                {
                    error = std::max (error, std::abs (bands[b][i] - exact_bands[b][i]));
                    to_framework = std::max (to_framework, (double) std::abs (bands[b][i] - framework_bands[b][i]));
                }

                std::cout << (wide_vectors_allowed() && use_fused_multiply_add() ? "fused, " : "plain, ") << c.rate
                          << " Hz, cutoff " << c.cutoff << " Hz, " << (c.input == Input::low_sines ? "low sines" : "noise and low sines")
                          << (b == 0 ? ", low band: " : ", high band: ") << to_db (error, peak[b]) << " dB (the framework "
                          << to_db (framework_error[b], peak[b]) << " dB), " << to_db (to_framework, peak[b])
                          << " dB from the framework" << std::endl;

                ASSERT_GT (peak[b], 0.01);
                // No more than twice the framework's own float error.
                EXPECT_LE (error, 2.0 * framework_error[b]) << c.rate << " " << c.cutoff << " band " << b;
                EXPECT_LT (to_db (error, peak[b]), -135.0) << c.rate << " " << c.cutoff << " band " << b;
                EXPECT_LT (to_db (to_framework, peak[b]), -95.0) << c.rate << " " << c.cutoff << " band " << b;
            }
        });
    }
}

// drive_inputs followed by run_regrouped must give what process_sample gives, up to rounding.
TEST (MoogFilter, RegroupedRunFollowsTheLadderUpToRounding)
{
    with_each_ladder_form ([] {
        struct Case
        {
            float drive;
            float resonance;
            float amplitude;
        };

        // Drive 1 is the linear case; drives 5 and 20 with larger inputs saturate.
        for (auto c : { Case { 1.0f, 0.3f, 1.0f }, Case { 1.0f, 1.0f, 0.5f }, Case { 5.0f, 0.8f, 2.0f }, Case { 20.0f, 1.0f, 10.0f } })
        {
            MoogFilter literal, regrouped;
            for (auto* f : { &literal, &regrouped })
            {
                f->set_sample_rate (48000.0);
                f->set_drive (c.drive);
                f->set_resonance (c.resonance);
                f->set_cutoff (300.0f);
                f->reset();
            }

            juce::Random random (9);
            float expected[32], actual[32], input[32];
            float peak = 0.0f, difference = 0.0f;

            for (int block = 0; block < 600; ++block)
            {
                // The cutoff moves every block, so the ramps run all the time.
                const auto hz = 200.0f + 3000.0f * (float) (block % 17) / 17.0f;
                literal.set_cutoff (hz);
                regrouped.set_cutoff (hz);

                for (int k = 0; k < 32; ++k)
                {
                    input[k] = c.amplitude * (random.nextFloat() * 2.0f - 1.0f);
                    expected[k] = literal.process_sample (input[k]);
                }

                float driven[32];
                // The block path drives its inputs first; process_sample does both in one call.
                regrouped.drive_inputs (input, driven, 32);
                regrouped.run_regrouped (driven, 32, [] (int) {}, [&] (int k, float y) { actual[k] = y; });

                for (int k = 0; k < 32; ++k)
                {
                    peak = std::max (peak, std::abs (expected[k]));
                    difference = std::max (difference, std::abs (expected[k] - actual[k]));
                }
            }

            EXPECT_GT (peak, 0.1f);
            // Within -100 dB of the peak.
            EXPECT_LT (difference, 1.0e-5f * peak) << c.drive << " " << c.resonance;
            // The cutoff ramps must have advanced the same number of steps.
            EXPECT_EQ (regrouped.cutoff_ramp.current, literal.cutoff_ramp.current);
        }
    });
}
} // namespace ormo::test

namespace ormo::test
{
TEST (MoogFilter, DrivenLadderFollowsItsStepsInDoublePrecision)
{
    with_each_ladder_form ([] {
        // Settings moving every 32 samples over two seconds, as the render moves them.
        struct Sweep
        {
            const char* name;
            float (*hz) (float x);
            float (*resonance) (float x);
            float (*drive) (float x);
        };

        // Cutoff from 20 Hz toward 20 kHz, resonance from 0 to 1, drive from 1 to 20.
        const auto rising_cutoff = [] (float x) { return 20.0f * std::pow (1000.0f, x); };
        const auto rising = [] (float x) { return x; };
        const auto rising_drive = [] (float x) { return std::pow (20.0f, x); };

        const Sweep sweeps[] = {
            { "cutoff", rising_cutoff, [] (float) { return 0.5f; }, [] (float) { return 4.0f; } },
            { "resonance", [] (float) { return 300.0f; }, rising, [] (float) { return 4.0f; } },
            { "drive", [] (float) { return 300.0f; }, [] (float) { return 0.9f; }, rising_drive },
            { "all three", rising_cutoff, rising, rising_drive },
            { "falling, resonant", [] (float x) { return 8000.0f * std::pow (0.002f, x); }, [] (float) { return 1.0f; }, rising_drive },
        };

        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const auto& sweep : sweeps)
            {
                MoogFilter literal, regrouped;
                DoubleLadder exact;
                literal.set_sample_rate (rate);
                regrouped.set_sample_rate (rate);
                exact.set_sample_rate (rate);

                juce::Random random (5);
                const int n = (int) (2.0 * rate);
                double peak = 0.0, literal_error = 0.0, regrouped_error = 0.0;

                for (int j0 = 0; j0 < n; j0 += 32)
                {
                    const auto x = (float) j0 / (float) n;
                    const auto hz = sweep.hz (x), r = sweep.resonance (x), g = sweep.drive (x);
                    literal.set_cutoff (hz);
                    literal.set_resonance (r);
                    literal.set_drive (g);
                    // The block path takes all three settings at once through targets_for.
                    regrouped.set_targets (MoogFilter::targets_for (regrouped.omega_factor, hz, r, g));
                    exact.set_cutoff (hz);
                    exact.set_resonance (r);
                    exact.set_drive (g);

                    // Reset after the first settings, so the start uses them rather than the
                    // defaults.
                    if (j0 == 0)
                    {
                        literal.reset();
                        regrouped.reset();
                        exact.reset();
                    }

                    float input[32], driven[32], fast[32];
                    for (int k = 0; k < 32; ++k)
                        input[k] = 0.5f * std::sin ((float) (j0 + k) * 0.01f) + 0.3f * (random.nextFloat() * 2.0f - 1.0f);

                    // Only this filter takes the block path; the others go sample by sample below.
                    regrouped.drive_inputs (input, driven, 32);
                    regrouped.run_regrouped (driven, 32, [] (int) {}, [&] (int k, float y) { fast[k] = y; });

                    for (int k = 0; k < 32; ++k)
                    {
                        const auto expected = exact.process_sample (input[k]);
                        peak = std::max (peak, std::abs (expected));
                        literal_error = std::max (literal_error, std::abs (literal.process_sample (input[k]) - expected));
                        regrouped_error = std::max (regrouped_error, std::abs (fast[k] - expected));
                    }
                }

                // Single precision keeps the steps within -100 dB of their exact result; the
                // regrouped run, which sums the stages of its feedback path at once, must
                // round no worse than the steps themselves (within a factor of two).
                EXPECT_GT (peak, 0.1) << sweep.name << " " << rate;
                // -100 dB of the peak is a factor of 1e-5.
                EXPECT_LT (literal_error, 1.0e-5 * peak) << sweep.name << " " << rate;
                EXPECT_LT (regrouped_error, 1.0e-5 * peak) << sweep.name << " " << rate;
                // The block path may round at most twice as far as the per-sample steps.
                EXPECT_LT (regrouped_error, 2.0 * literal_error) << sweep.name << " " << rate;
            }
        }
    });
}
} // namespace ormo::test
