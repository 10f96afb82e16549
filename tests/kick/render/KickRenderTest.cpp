/*
 * Checks KickRender's offline render against fixed expectations and against reference renders: the
 * kick's length from its longest layer within an 11 s bound, unplayable inputs and unknown rates,
 * hard fades, filter bypass, glue, clipping, pitch text, closeness to single- and double-precision
 * references, bit-identical output however the work is shared among threads, and replay of the
 * ladder's recorded feed. Each test fills the public fields of a KickRender, calls render(), which
 * returns a shared sample array and updates pitch text, render_count and thread counts, and
 * compares. The helpers build curve arrays and constant or seeded random layers, and Fixture gives
 * a neutral starting render.
 */
#include "kick/render/KickRender.h"

#include "DoubleLadder.h"
#include "ReferenceKickRender.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace ormo::test
{
namespace
{
    // Builds a fresh shared array on each call, so no two cases share one; an empty list gives a
    // curve with no points, which with a cutoff amount of 1 is the bypass case below.
    std::shared_ptr<CurvePointArray> points (std::initializer_list<CurvePoint> list)
    {
        auto array = std::make_shared<CurvePointArray>();
        for (auto p : list)
            insert_curve_point_sorted (*array, p);
        return array;
    }

    // Holds length copies of value at the given rate; a length of 0 gives a layer with no samples,
    // the first cases of the length test.
    std::shared_ptr<SamplePlayback> constant_sample (float value, int length, double rate)
    {
        juce::Array<float> data;
        data.insertMultiple (0, value, length);
        return SamplePlayback::make (data.begin(), length, rate);
    }

    /** A render with empty layers, the filter bypassed, no glue and the fades far away. */
    struct Fixture
    {
        // Every field a test does not set keeps the value the constructor gives it, so each test
        // states only what it changes.
        KickRender render;

        // Only the rate differs between fixtures; rates that are not usable are passed in on
        // purpose by the rate test.
        explicit Fixture (double rate)
        {
            render.render_rate = rate;
            // All three layers start empty, so only the layers a test fills can reach the output.
            for (auto& wave : render.waves)
                wave.playback = SamplePlayback::make_empty();
            // Each curve gets its own empty array; tests replace single arrays without touching
            // the others.
            for (auto& curve : render.curves)
                curve.points = std::make_shared<CurvePointArray>();

            // With this gain amount the output level is unity: the fade test's comment reads it as
            // 0.2 times 5, and the glue test expects a dry 0.5 to come out as 0.5.
            render.curves[KickRender::gain_curve].amount = 0.2f;
            render.curves[KickRender::pitch_curve].amount = 0.5f;
            // A cutoff amount of 1 with no cutoff points is the one setting the bypass test finds
            // to bypass the filter.
            render.curves[KickRender::cutoff_curve].amount = 1.0f;
            // Fades at 5 s, 6 s and 9 s lie past the 1 s samples most tests use, so no fade
            // switches within the samples they read.
            render.fade_1_center = 5.0f;
            render.fade_2_center = 6.0f;
            render.fade_out_center = 9.0f;
            render.fade_out_length = 0.5f;
            // At 0 dB every layer passes its sample at its stored level.
            for (auto& layer : render.layers)
                layer.gain_db = 0.0f;
        }
    };
} // namespace

// Length is checked through both get_kick_length and the size of the rendered array, so the two
// must agree for every case.
TEST (KickRender, KickLengthFollowsTheLongestLayerWithinElevenSeconds)
{
    struct Case
    {
        double rate;
        // Stored at 44100 Hz whatever the render rate, so the layer's length in seconds stays
        // fixed while the render rate changes.
        int length; // samples of layer 1 at 44100 Hz
        float pitch;
        int expected;
    };

    // Empty layers give a fixed length per rate (96 kHz gives exactly twice the 48 kHz count). The
    // 1 s case traces as (1.0022676 + 5) × 48000 + 1 = 288109.84, truncated to 288109, plus 48000
    // = 336109: the 1 s sample adds exactly one second to the empty kick. Pitching 4 s down 24
    // semitones stretches it past the bound, which caps the kick at 11 s and one sample.
    const Case cases[] = {
        { 44100.0, 0, 0.0f, 264701 },
        { 48000.0, 0, 0.0f, 288109 },
        { 96000.0, 0, 0.0f, 576218 },
        // 1 s of sample: (44100 + 100) / 44100 s + 6 s.
        { 48000.0, 44100, 0.0f, (int) (std::trunc ((44200.0 / 44100.0 + 5.0) * 48000.0 + 1.0) + 48000.0) },
        // 4 s played two octaves down take 16 s: the bound of 11 s and one sample.
        { 48000.0, 4 * 44100, -24.0f, 11 * 48000 + 1 },
        { 96000.0, 3 * 44100, -24.0f, 11 * 96000 + 1 },
        { 44100.0, 10 * 44100, 0.0f, 11 * 44100 + 1 },
    };

    for (const auto& c : cases)
    {
        Fixture f (c.rate);
        // Even a zero-valued layer counts toward the length, so only its length and rate matter
        // here.
        f.render.waves[0].playback = constant_sample (0.0f, c.length, 44100.0);
        // The pitch stretches the layer's playing time, which is what drives the bounded cases.
        f.render.layers[0].pitch = c.pitch;

        EXPECT_EQ (f.render.get_kick_length(), c.expected) << c.rate << " " << c.length;
        EXPECT_EQ (f.render.render()->size(), c.expected) << c.rate << " " << c.length;
    }
}

// Bad rates and NaN settings must neither change the length nor let a stored sample through.
TEST (KickRender, UnplayableInputsNeitherLengthenTheKickNorReachTheSamples)
{
    Fixture f (48000.0);

    // A layer whose stored rate is not a finite positive number plays as empty.
    auto broken = std::make_shared<SamplePlayback>();
    // The stored samples are all ones, so any read that got through would show as a nonzero
    // output.
    broken->samples = SampleData (1004, 1.0f);
    broken->length = 1000;
    // NaN, zero, negative and infinite rates each take the same path as an empty layer.
    for (double rate : { std::nan (""), 0.0, -44100.0, std::numeric_limits<double>::infinity() })
    {
        broken->sample_rate = rate;
        f.render.waves[0].playback = broken;
        // The layer is switched on, so the silence comes from the rate and not from the layer
        // being off.
        f.render.layer_on[0] = true;
        f.render.layers[0].pitch = 0.0f;

        const auto kick = f.render.render();
        // 288109 is the length of the empty-layer kick at 48 kHz from the length test: the broken
        // layer adds nothing.
        EXPECT_EQ (kick->size(), 288109) << rate;
        for (auto x : *kick)
            ASSERT_EQ (x, 0.0f) << rate;
    }

    // A NaN position reads as outside, a NaN pitch does not stretch the kick.
    f.render.waves[0].playback = constant_sample (1.0f, 48000, 48000.0);
    // A NaN offset on the layer that does hold ones: every play position reads as outside it, so
    // the kick stays silent.
    f.render.layers[0].offset = std::nanf ("");
    // Layer 2 is empty; its NaN pitch may not push the length past the 11 s bound.
    f.render.layers[1].pitch = std::nanf ("");
    const auto kick = f.render.render();
    EXPECT_LE (kick->size(), 11 * 48000 + 1);
    for (auto x : *kick)
        ASSERT_EQ (x, 0.0f);
}

// Covers both an unusable rate and a rate high enough to overflow an int count of samples.
TEST (KickRender, BeforeARateIsKnownTheKickIsOneHundredZeros)
{
    // Beyond the highest usable rate an 11 s kick has more samples than an int counts.
    for (double rate : { -1.0, 0.0, std::nan (""), std::numeric_limits<double>::infinity(), 2.0e8, KickRender::highest_rate * 1.000001 })
    {
        Fixture f (rate);
        f.render.waves[0].playback = constant_sample (1.0f, 1000, 44100.0);
        // Preset so the test can see that a render at an unknown rate leaves the pitch text
        // untouched.
        f.render.pitch_note_text = "x";
        const auto before = f.render.render_count;

        const auto kick = f.render.render();

        // An unknown rate gives a fixed array of 100 zeros, whatever the layers hold.
        EXPECT_EQ (kick->size(), 100);
        for (auto x : *kick)
            EXPECT_EQ (x, 0.0f);
        // At an unknown rate render_count rises by 2, where a render at a known rate raises it by
        // 1, as checked just below.
        EXPECT_EQ (f.render.render_count, before + 2);
        EXPECT_EQ (f.render.pitch_note_text, "x");
        // The busy flag is cleared again even on this early path.
        EXPECT_FALSE (f.render.busy.load());
    }

    Fixture f (44100.0);
    const auto before = f.render.render_count;
    f.render.render();
    EXPECT_EQ (f.render.render_count, before + 1);

    // At the highest usable rate the longest kick just fits.
    Fixture top (KickRender::highest_rate);
    top.render.waves[0].playback = constant_sample (1.0f, 6 * 44100, 44100.0);
    EXPECT_EQ (top.render.get_kick_length(), std::numeric_limits<int>::max());
}

// With zero fade length a fade is a hard switch; the sample on the centre still plays the old
// layer and the next one the new.
TEST (KickRender, HardFadesSwitchRightAfterTheirCentre)
{
    // 0.25 s is exact in float and in double at 48 kHz: sample 12000 lies on the centre.
    const int centre_sample = 12000;
    const float centre = 0.25f;

    struct Case
    {
        const char* name;
        // Member pointers let one loop set the centre and length of each fade in turn.
        float KickRender::*centre_member;
        float KickRender::*length_member;
        float before, after; // output before and after the centre
    };

    // Layer 1 holds 0.1, layer 2 0.2, layer 3 0.3; gain amount 0.2 times 5 leaves them as they are.
    const Case cases[] = {
        { "fade 1", &KickRender::fade_1_center, &KickRender::fade_1_length, 0.1f, 0.2f },
        { "fade 2", &KickRender::fade_2_center, &KickRender::fade_2_length, 0.1f, 0.3f },
        { "fade out", &KickRender::fade_out_center, &KickRender::fade_out_length, 0.1f, 0.0f },
    };

    for (const auto& c : cases)
    {
        Fixture f (48000.0);
        // The three layers hold different constants, so the output level alone tells which layer
        // is playing.
        f.render.waves[0].playback = constant_sample (0.1f, 48000, 48000.0);
        f.render.waves[1].playback = constant_sample (0.2f, 48000, 48000.0);
        f.render.waves[2].playback = constant_sample (0.3f, 48000, 48000.0);
        // Keeps the fade out after the samples read around 12000 but inside the 1 s layers.
        f.render.fade_out_center = 0.9f;
        // The fade under test is moved to 0.25 s; the other fades keep their fixture places.
        f.render.*(c.centre_member) = centre;
        // Zero length makes the fade a hard switch rather than a crossfade.
        f.render.*(c.length_member) = 0.0f;

        const auto kick = f.render.render();

        // The case values trace as: fade 1 crossed first hands layer 1 to layer 2 (0.1 to 0.2);
        // fade 2 crossed while fade 1 waits at 5 s goes straight to layer 3 (0.3); the fade out
        // goes to 0.
        EXPECT_NEAR ((*kick)[centre_sample - 1], c.before, 1e-6f) << c.name;
        EXPECT_NEAR ((*kick)[centre_sample], c.before, 1e-6f) << c.name;
        EXPECT_NEAR ((*kick)[centre_sample + 1], c.after, 1e-6f) << c.name;
    }
}

TEST (KickRender, FilterIsBypassedOnlyAtFullCutoffWithoutCutoffPoints)
{
    struct Case
    {
        const char* name;
        float amount;
        std::shared_ptr<CurvePointArray> cutoff_points;
        bool bypassed;
    };

    const Case cases[] = {
        { "full cutoff, no points", 1.0f, points ({}), true },
        { "full cutoff, one point", 1.0f, points ({ { 0.5f, 1.0f } }), false },
        { "almost full cutoff", 0.9999f, points ({}), false },
    };

    for (const auto& c : cases)
    {
        Fixture f (48000.0);
        // Drive and punch protection on: a bypass must skip all of them.
        f.render.curves[KickRender::drive_curve].amount = 0.5f;
        f.render.punch_protect = true;
        // Clip off, so clipping cannot hide a difference.
        f.render.clip = false;
        f.render.curves[KickRender::cutoff_curve].amount = c.amount;
        f.render.curves[KickRender::cutoff_curve].points = c.cutoff_points;

        juce::Array<float> noise;
        // Fixed seed, so the noise is the same on every run.
        juce::Random random (7);
        for (int i = 0; i < 4800; ++i)
            noise.add (random.nextFloat() * 2.0f - 1.0f);
        // Stored at the render rate, so the layer plays without resampling.
        f.render.waves[0].playback = SamplePlayback::make (noise.begin(), noise.size(), 48000.0);

        const auto kick = f.render.render();

        // Bypassed, the output is the first layer's sample (position j reads stored sample
        // j + 1), up to the rounding of the play position and of the output level.
        bool all_dry = true;
        // The 1e-5 tolerance admits only rounding; any filtering of noise shows far above it.
        for (int j = 0; j < 4000; ++j)
            all_dry = all_dry && std::abs ((*kick)[j] - noise[j + 1]) < 1e-5f;

        // Only the first case is dry: one cutoff point, or an amount just below 1, must keep the
        // filter on.
        EXPECT_EQ (all_dry, c.bypassed) << c.name;
    }
}

TEST (KickRender, GlueZeroIsDryAndGlueSaturatesAsAsked)
{
    struct Case
    {
        float glue;
        float expected; // for a dry value of 0.5 before the output level
    };

    // tanh of the glue drive, 10 to the power glue, times the dry value.
    const auto tanh_of = [] (float glue, float y) { return std::tanh (std::pow (10.0f, glue) * y); };

    // The expected values trace the glue law: the level falls by 0.2 × √glue, from glue 0.1 up the
    // dry value goes fully through tanh, and below 0.1 dry and saturated mix linearly, halfway at
    // 0.05. At glue 1: 10 × 0.5 = 5, so 0.2 × 0.8 × tanh(5) × 5.
    const Case cases[] = {
        { 0.0f, 0.2f * 0.5f * 5.0f },
        { 0.05f, 0.2f * (1.0f - 0.2f * std::sqrt (0.05f)) * (0.5f + 0.5f * (tanh_of (0.05f, 0.5f) - 0.5f)) * 5.0f },
        { 0.1f, 0.2f * (1.0f - 0.2f * std::sqrt (0.1f)) * tanh_of (0.1f, 0.5f) * 5.0f },
        { 1.0f, 0.2f * 0.8f * std::tanh (5.0f) * 5.0f },
    };

    for (const auto& c : cases)
    {
        Fixture f (48000.0);
        // A constant 0.5 over 1 s, so sample 1000 lies well inside it and away from any fade.
        f.render.waves[0].playback = constant_sample (0.5f, 48000, 48000.0);
        f.render.curves[KickRender::glue_curve].amount = c.glue;

        const auto kick = f.render.render();

        // 1e-6 allows for float rounding in the glue arithmetic.
        EXPECT_NEAR ((*kick)[1000], c.expected, 1e-6f) << c.glue;

        // No glue is the dry signal itself, to the last bit.
        if (c.glue == 0.0f)
        {
            // Exact equality: with glue 0 no arithmetic may touch the dry value.
            EXPECT_EQ ((*kick)[1000], 0.5f);
        }
    }
}

TEST (KickRender, OutputExceedsOneOnlyWithClipOff)
{
    for (bool clip : { false, true })
    {
        Fixture f (48000.0);
        f.render.clip = clip;
        f.render.waves[0].playback = constant_sample (1.0f, 48000, 48000.0);
        // A gain amount of 1 against the fixture's 0.2 gives five times the fixture's unity level,
        // so a full-scale layer peaks at 5.
        f.render.curves[KickRender::gain_curve].amount = 1.0f;

        const auto kick = f.render.render();
        // findMaximum takes the largest signed value; the layer is positive, so that is its peak.
        const auto peak = juce::FloatVectorOperations::findMaximum (kick->begin(), kick->size());

        if (clip)
            EXPECT_EQ (peak, 1.0f);
        else
            EXPECT_FLOAT_EQ (peak, 5.0f);
    }
}

TEST (KickRender, SilentKickHasNoPitch)
{
    Fixture f (44100.0);
    // Every layer off while layer 1 still holds a full-scale sample, so the silence comes from the
    // switches.
    for (auto& on : f.render.layer_on)
        on = false;
    f.render.waves[0].playback = constant_sample (1.0f, 44100, 44100.0);

    const auto kick = f.render.render();

    for (auto x : *kick)
        ASSERT_EQ (x, 0.0f);
    // A silent kick gives the placeholder note and Hz texts instead of a number.
    EXPECT_EQ (f.render.pitch_note_text, "?");
    EXPECT_EQ (f.render.pitch_hz_text, "???");
}

TEST (KickRender, SineTailGivesItsPitch)
{
    Fixture f (48000.0);
    juce::Array<float> sine;
    // 50 Hz at half scale for 1 s at the render rate.
    for (int i = 0; i < 48000; ++i)
        sine.add (0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * i / 48000.0));
    f.render.waves[0].playback = SamplePlayback::make (sine.begin(), sine.size(), 48000.0);
    // A hard fade out at 0.9 s keeps the tail inside the sine.
    f.render.fade_out_center = 0.9f;
    f.render.fade_out_length = 0.0f;

    f.render.render();

    // 50 Hz lies nearest G (about 49 Hz); the Hz text may round to 49 or 50.
    EXPECT_EQ (f.render.pitch_note_text, "G");
    EXPECT_TRUE (f.render.pitch_hz_text == "49" || f.render.pitch_hz_text == "50") << f.render.pitch_hz_text;
}

namespace
{
    // A decaying sine of 40 to 440 Hz plus uniform noise of a random level. The number and order
    // of draws from rng fix every later value, so changing them changes every case seeded from the
    // same rng.
    std::shared_ptr<SamplePlayback> random_layer (std::mt19937& rng, double seconds, double rate)
    {
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        const auto n = (int) (seconds * rate);
        const auto hz = 40.0 + 400.0 * (double) std::abs (u (rng));
        const auto noise = std::abs (u (rng));
        juce::Array<float> data;
        for (int i = 0; i < n; ++i)
        {
            // Falls from 1 to e^-3, about 0.05, by the last sample.
            const auto env = std::exp (-3.0 * i / n);
            data.add ((float) (env * (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate) + noise * u (rng))));
        }
        return SamplePlayback::make (data.begin(), data.size(), rate);
    }

    // Times lie in [0, max_time) and values in [-1, 1); count 0 gives an empty curve.
    std::shared_ptr<CurvePointArray> random_curve (std::mt19937& rng, int count, float max_time)
    {
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        auto array = std::make_shared<CurvePointArray>();
        for (int i = 0; i < count; ++i)
            insert_curve_point_sorted (*array, { u (rng) * max_time, u (rng) * 2.0f - 1.0f });
        return array;
    }
} // namespace

// 24 seeded rounds of random settings, the rates taken in turn, each compared sample by sample
// with reference_render.
TEST (KickRender, FastRenderStaysWithinAnInaudibleDistanceOfTheReference)
{
    std::mt19937 rng (20240611);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    double worst_db = -1000.0;

    for (int round = 0; round < 24; ++round)
    {
        KickRender render;
        render.render_rate = rates[round % 3];

        for (int i = 0; i < 3; ++i)
        {
            // About 15% of layers are left empty.
            const bool empty = u (rng) < 0.15f;
            render.waves[i].playback = empty ? SamplePlayback::make_empty()
                                             : random_layer (rng, 0.05 + 1.5 * u (rng), u (rng) < 0.5f ? 44100.0 : 48000.0);
            // Offsets within ±0.1, phases within ±0.01, gains from -30 to +6 dB, pitches within
            // ±12 semitones.
            render.layers[i].offset = (u (rng) - 0.5f) * 0.2f;
            render.layers[i].phase = (u (rng) - 0.5f) * 0.02f;
            render.layers[i].gain_db = -30.0f + 36.0f * u (rng);
            render.layers[i].pitch = (u (rng) - 0.5f) * 24.0f;
            // About one layer in ten is switched off.
            render.layer_on[i] = u (rng) < 0.9f;
        }

        for (int i = 0; i < KickRender::num_curves; ++i)
        {
            // About 30% of curves have no points; the rest have up to 99.
            const auto count = u (rng) < 0.3f ? 0 : (int) (u (rng) * 100.0f);
            render.curves[i].points = random_curve (rng, count, 3.0f);
            // Half the amounts are exactly 0, to exercise the zero-amount paths.
            render.curves[i].amount = u (rng) < 0.5f ? 0.0f : u (rng);
        }
        // The glue partly at 0, partly in its blend range.
        render.curves[KickRender::glue_curve].amount = round % 2 == 0 ? 0.0f : 0.1f * u (rng);

        render.fade_1_center = 0.1f * u (rng);
        // Every fourth round makes fade 1 a hard switch.
        render.fade_1_length = round % 4 == 0 ? 0.0f : 0.05f * u (rng);
        // The added 0.0001 keeps fade 2 strictly after fade 1.
        render.fade_2_center = render.fade_1_center + 0.5f * u (rng) + 0.0001f;
        render.fade_2_length = 0.3f * u (rng);
        render.fade_out_center = 0.5f + 2.0f * u (rng);
        render.fade_out_length = 0.5f * u (rng);
        render.punch_protect = u (rng) < 0.5f;
        render.clip = u (rng) < 0.5f;

        // The reference runs its own copy of the filter, so render() still starts from the
        // render's own filter.
        MoogFilter reference_filter = render.filter;
        juce::Array<float> expected;
        {
            // The reference also runs without denormals, as the render does.
            juce::ScopedNoDenormals no_denormals;
            // Computed before render(), from the same settings.
            expected = reference_render (render, reference_filter);
        }

        const auto actual = render.render();
        // Length must match exactly before samples are compared.
        ASSERT_EQ (actual->size(), expected.size()) << round;

        float peak = 0.0f;
        float difference = 0.0f;
        for (int j = 0; j < expected.size(); ++j)
        {
            // A non-finite sample anywhere fails at once, naming round and index.
            ASSERT_TRUE (std::isfinite ((*actual)[j])) << round << " " << j;
            peak = std::max (peak, std::abs (expected[j]));
            difference = std::max (difference, std::abs (expected[j] - (*actual)[j]));
        }

        // Below -100 dB of the kick's peak; a kick quieter than -40 dB of full scale is held
        // to -140 dB of full scale, since relative to a peak of numeric dust nothing is small.
        const auto reference_level = std::max ((double) peak, 0.01);
        // An exact match gives -1000 dB instead of the log of zero.
        const auto db = difference > 0.0f ? 20.0 * std::log10 ((double) difference / reference_level) : -1000.0;
        worst_db = std::max (worst_db, db);
        EXPECT_LT (db, -100.0) << "round " << round;
    }

    // Printed so the margin to the limit shows in the log.
    std::cout << "largest difference to the reference: " << worst_db << " dB of the peak" << std::endl;
}
} // namespace ormo::test

namespace ormo::test
{
// Kicks at their 11 s bound, resonant, driven and unclipped, where single-precision rounding grows
// the most.
TEST (KickRender, LongResonantKicksStayWithinTheRoundingOfTheReference)
{
    struct Case
    {
        double rate;
        bool pitch_at_extremes; // else the pitch curve is flat
        bool punch_protect;
        unsigned seed;
    };

    const Case cases[] = {
        { 44100.0, true, true, 11 },
        { 48000.0, true, false, 12 },
        { 96000.0, true, true, 13 },
        { 96000.0, false, false, 14 },
    };

    double worst_db = -1000.0;
    double worst_own_db = -1000.0;
    double worst_exact_db = -1000.0;

    for (const auto& c : cases)
    {
        std::mt19937 rng (c.seed);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);

        KickRender render;
        render.render_rate = c.rate;

        // Layers of 3 to 11 s, one two octaves down, one two octaves up: the kick lasts
        // its longest, 11 s and one sample.
        const float pitches[] = { -24.0f, 24.0f, (u (rng) - 0.5f) * 48.0f };
        for (int i = 0; i < KickRender::num_layers; ++i)
        {
            // Layers of 3 to 11 s; with the -24 layer the kick reaches its 11 s bound.
            render.waves[i].playback = random_layer (rng, 3.0 + 8.0 * u (rng), u (rng) < 0.5f ? 44100.0 : 48000.0);
            render.layers[i].gain_db = -12.0f + 12.0f * u (rng);
            render.layers[i].pitch = pitches[i];
        }

        for (int i = 0; i < KickRender::num_curves; ++i)
        {
            render.curves[i].points = random_curve (rng, 10 + (int) (u (rng) * 50.0f), 11.0f);
            // Every curve has 10 to 59 points spread over the full 11 s.
            render.curves[i].amount = u (rng);
        }

        // The pitch curve jumps between its extremes, three octaves down and up, or holds.
        auto pitch = std::make_shared<CurvePointArray>();
        if (c.pitch_at_extremes)
            for (int k = 0; k < 8; ++k)
                insert_curve_point_sorted (*pitch, { 1.3f * (float) k, k % 2 == 0 ? -1.0f : 1.0f });
        render.curves[KickRender::pitch_curve].points = pitch;
        render.curves[KickRender::pitch_curve].amount = 0.5f;

        // Resonant and driven.
        render.curves[KickRender::resonance_curve].amount = 0.7f + 0.3f * u (rng);
        render.curves[KickRender::drive_curve].amount = 0.2f + 0.6f * u (rng);

        render.fade_1_center = 0.1f;
        render.fade_1_length = 0.05f;
        render.fade_2_center = 0.5f;
        render.fade_2_length = 0.3f;
        render.fade_out_center = 9.0f;
        render.fade_out_length = 2.0f;
        render.punch_protect = c.punch_protect;
        render.clip = false;

        // Float reference on a copy of the render's filter, alongside a double-precision ladder
        // for the exact kick.
        MoogFilter literal = render.filter;
        DoubleLadder exact;
        juce::Array<float> expected, exact_kick;
        {
            juce::ScopedNoDenormals no_denormals;
            expected = reference_render (render, literal);
            // The same reference carried out in double with DoubleLadder.
            exact_kick = reference_render<DoubleLadder, double> (render, exact);
        }

        const auto actual = render.render();
        // Every case must reach the bound of 11 s and one sample.
        ASSERT_EQ (actual->size(), 11 * (int) c.rate + 1);
        ASSERT_EQ (actual->size(), expected.size());

        // peak is taken from the exact kick; the other three are largest absolute differences
        // between each pair of renders.
        double peak = 0.0, difference = 0.0, own = 0.0, from_exact = 0.0;
        for (int j = 0; j < expected.size(); ++j)
        {
            ASSERT_TRUE (std::isfinite ((*actual)[j])) << c.rate << " " << j;
            peak = std::max (peak, (double) std::abs (exact_kick[j]));
            difference = std::max (difference, (double) std::abs ((*actual)[j] - expected[j]));
            own = std::max (own, (double) std::abs (expected[j] - exact_kick[j]));
            from_exact = std::max (from_exact, (double) std::abs ((*actual)[j] - exact_kick[j]));
        }

        // Both renders round every step in single precision. Where resonance and drive
        // amplify those roundings, the reference itself lies further than -100 dB from the
        // exact kick (its crossover and ladder in double precision), and a render that
        // rounds as well as it may lie as far again on the other side: the limit is -100 dB
        // of the peak or twice the reference's own distance, whichever is larger.
        ASSERT_GT (peak, 0.01) << c.rate;
        // -100 dB of the peak is a factor of 1e-5.
        EXPECT_LE (difference, std::max (1.0e-5 * peak, 2.0 * own)) << c.rate << " seed " << c.seed;

        // The render's crossover works in double, so it lies no further from the exact kick
        // than -100 dB or the reference does, whichever is larger.
        EXPECT_LE (from_exact, std::max (1.0e-5 * peak, own)) << c.rate << " seed " << c.seed;

        // The 1e-30 floor keeps an exact match from taking the log of zero.
        worst_db = std::max (worst_db, 20.0 * std::log10 (std::max (difference, 1.0e-30) / peak));
        worst_own_db = std::max (worst_own_db, 20.0 * std::log10 (std::max (own, 1.0e-30) / peak));
        worst_exact_db = std::max (worst_exact_db, 20.0 * std::log10 (std::max (from_exact, 1.0e-30) / peak));
        std::cout << "  " << c.rate << " seed " << c.seed << ": render to exact "
                  << 20.0 * std::log10 (std::max (from_exact, 1.0e-30) / peak) << " dB, reference to exact "
                  << 20.0 * std::log10 (std::max (own, 1.0e-30) / peak) << " dB" << std::endl;
    }

    std::cout << "long kicks: largest difference to the reference " << worst_db
              << " dB of the peak; the reference's own largest distance to exact arithmetic " << worst_own_db
              << " dB; the render's largest distance to exact arithmetic " << worst_exact_db << " dB" << std::endl;
}
} // namespace ormo::test

namespace ormo::test
{
namespace
{
    /** Every stage busy: three layers, every curve moving, all fades, punch and glue. */
    void set_busy_kick (KickRender& render, unsigned seed, double rate, double layer_seconds)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        render.render_rate = rate;
        for (int i = 0; i < KickRender::num_layers; ++i)
        {
            render.waves[i].playback = random_layer (rng, layer_seconds, 44100.0);
            render.layers[i].gain_db = -6.0f;
            render.layers[i].pitch = 5.0f * (float) (i - 1);
        }
        for (int i = 0; i < KickRender::num_curves; ++i)
        {
            render.curves[i].points = random_curve (rng, 60, 8.0f);
            render.curves[i].amount = 0.2f + 0.5f * u (rng);
        }
        render.fade_1_center = 1.0f;
        render.fade_1_length = 1.5f;
        render.fade_2_center = 2.0f;
        render.fade_2_length = 2.0f;
        render.fade_out_center = 6.0f;
        render.fade_out_length = 3.0f;
    }

    bool same_samples (const juce::Array<float>& a, const juce::Array<float>& b)
    {
        // memcmp compares bit patterns, so a different zero sign or rounding counts as a
        // difference.
        return a.size() == b.size() && std::memcmp (a.begin(), b.begin(), sizeof (float) * (size_t) a.size()) == 0;
    }

} // namespace

// A render with no workers sets the expected kick, which renders sharing the work must match bit
// for bit.
TEST (KickRender, SharingTheWorkBetweenThreadsChangesNoSample)
{
    const auto set = [] (KickRender& render) { set_busy_kick (render, 31, 48000.0, 2.5); };

    // With 0 workers the render has only the caller's thread.
    KickRender alone (0);
    set (alone);
    const auto expected = alone.render();
    EXPECT_EQ (alone.get_num_threads(), 1);
    EXPECT_EQ (alone.get_last_num_threads(), 1);

    float peak = 0.0f;
    for (auto x : *expected)
        peak = std::max (peak, std::abs (x));
    // A near-silent kick would make the bitwise comparisons too easy.
    ASSERT_GT (peak, 0.01f);

    // One worker does everything but the ladder alone; three share it.
    for (int num_workers : { 1, 3 })
    {
        KickRender shared (num_workers);
        set (shared);
        // The count is the caller's thread plus as many workers as asked for, capped by the
        // process default.
        EXPECT_EQ (shared.get_num_threads(), std::min (num_workers, RenderWorkers::default_num_workers()) + 1);

        for (int run = 0; run < 3; ++run)
        {
            const auto actual = shared.render();
            // Workers busy elsewhere may leave a render with fewer threads than it could have.
            EXPECT_LE (shared.get_last_num_threads(), shared.get_num_threads());
            ASSERT_EQ (actual->size(), expected->size());
            // Three runs on the same render must each match bitwise, so no state left over from a
            // run may alter the next.
            EXPECT_EQ (std::memcmp (actual->begin(), expected->begin(), sizeof (float) * (size_t) expected->size()), 0)
                << num_workers << " workers, run " << run;
            // The pitch text must match as well as the samples.
            EXPECT_EQ (shared.pitch_note_text, alone.pitch_note_text);
        }
    }
}

TEST (KickRender, RenderersOnSeveralThreadsAtOnceEachGiveTheKickTheyGiveAlone)
{
    // Each its own kick, at the three rates.
    constexpr int num_renderers = 6;
    const auto set = [] (KickRender& render, int which) {
        // Seeds 700 + i and rates by i mod 3 give each renderer its own kick.
        set_busy_kick (render, 700u + (unsigned) which, which % 3 == 0 ? 44100.0 : which % 3 == 1 ? 48000.0 : 96000.0, 1.0);
    };

    std::vector<std::shared_ptr<juce::Array<float>>> expected;
    std::vector<juce::String> expected_notes;
    for (int i = 0; i < num_renderers; ++i)
    {
        KickRender alone (0);
        set (alone, i);
        expected.push_back (alone.render());
        expected_notes.push_back (alone.pitch_note_text);
    }
    // Kicks 0 and 3 share a rate but not a seed; if they matched, a mixup between renderers would
    // go unnoticed.
    ASSERT_FALSE (same_samples (*expected[0], *expected[3])) << "the kicks differ";

    // Every renderer takes the workers that are free when it starts, the others go on with
    // fewer: started together, they share the process's workers among them.
    std::vector<std::unique_ptr<KickRender>> renders;
    for (int i = 0; i < num_renderers; ++i)
    {
        renders.push_back (std::make_unique<KickRender>());
        set (*renders.back(), i);
    }

    constexpr int runs = 3;
    std::vector<std::shared_ptr<juce::Array<float>>> results ((size_t) (num_renderers * runs));
    std::vector<juce::String> notes ((size_t) (num_renderers * runs));
    // Counts threads that have started, so all renderers begin together and compete for workers.
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < num_renderers; ++i)
    {
        threads.emplace_back ([&, i] {
            // Each thread spins until every thread has arrived.
            ++ready;
            while (ready.load() < num_renderers)
                std::this_thread::yield();

            for (int run = 0; run < runs; ++run)
            {
                // Each thread writes only slots i × runs + run, set aside before the threads
                // start, so the vectors need no lock.
                results[(size_t) (i * runs + run)] = renders[(size_t) i]->render();
                notes[(size_t) (i * runs + run)] = renders[(size_t) i]->pitch_note_text;
            }
        });
    }

    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < num_renderers; ++i)
    {
        for (int run = 0; run < runs; ++run)
        {
            // Every run of every renderer must match its solo kick bit for bit.
            EXPECT_TRUE (same_samples (*results[(size_t) (i * runs + run)], *expected[(size_t) i])) << "renderer " << i << ", run " << run;
            EXPECT_EQ (notes[(size_t) (i * runs + run)], expected_notes[(size_t) i]);
        }
    }
}

TEST (KickRender, ARenderWhileOtherRunsHoldEveryWorkerGoesOnAloneWithTheSameKick)
{
    // The same shared pool every render uses, so counts seen here are the ones the renders see.
    juce::SharedResourcePointer<RenderWorkers> pool; // the process's, as the renders have it
    const auto num_workers = pool->get_num_workers();
    ASSERT_EQ (num_workers, RenderWorkers::default_num_workers());

    KickRender render;
    set_busy_kick (render, 77, 48000.0, 1.0);
    // Workers may still be finishing earlier work, so the test waits until all are free.
    ASSERT_TRUE (eventually ([&] { return pool->get_num_free_workers() == num_workers; }));
    const auto expected = render.render();
    EXPECT_EQ (render.get_last_num_threads(), 1 + num_workers) << "a render takes every free worker";

    // Another owner's run holds every worker.
    std::atomic<int> held { 0 };
    std::atomic<bool> release { false };
    // On the caller's thread the run waits until every worker has arrived; each worker counts
    // itself in and then blocks until release is set, so the pool holds no free worker meanwhile.
    auto holding = [&] (bool caller) {
        if (caller)
        {
            EXPECT_TRUE (eventually ([&] { return held.load() == num_workers; }));
            return;
        }
        ++held;
        EXPECT_TRUE (eventually ([&] { return release.load(); }));
    };
    const auto runs = std::make_shared<RenderWorkers::Runs>();
    ASSERT_TRUE (eventually ([&] { return pool->get_num_free_workers() == num_workers; }));
    // run returns how many workers it took: all of them.
    EXPECT_EQ (pool->run (runs, runs->vacate_next_place(), holding), num_workers);
    EXPECT_EQ (pool->get_num_free_workers(), 0);

    // With no worker free the render goes on with only its own thread and still gives the same
    // samples.
    const auto alone = render.render();
    EXPECT_EQ (render.get_last_num_threads(), 1);
    EXPECT_TRUE (same_samples (*alone, *expected));

    // Once they are free again, the next render has them all.
    release = true;
    ASSERT_TRUE (eventually ([&] { return pool->get_num_free_workers() == num_workers; }));
    const auto again = render.render();
    EXPECT_EQ (render.get_last_num_threads(), 1 + num_workers);
    EXPECT_TRUE (same_samples (*again, *expected));
}

TEST (KickRender, TheLaddersRecordedFeedReplaysToWhatTheLadderGave)
{
    // A moving filter with punch protection, so that the ladder takes the crossover's upper
    // band through the input saturator, with targets that change between intervals.
    std::mt19937 rng (7);
    // Two workers, so the recorded run is a shared one.
    KickRender render (2);
    render.render_rate = 44100.0;
    for (int i = 0; i < KickRender::num_layers; ++i)
        render.waves[i].playback = random_layer (rng, 0.6, 44100.0);
    // Only these three curves move; they set the ladder's targets.
    for (auto i : { KickRender::cutoff_curve, KickRender::resonance_curve, KickRender::drive_curve })
    {
        render.curves[i].points = random_curve (rng, 40, 1.5f);
        render.curves[i].amount = 0.6f;
    }
    // Punch protection sends the crossover's upper band into the ladder.
    render.punch_protect = true;

    // A plain render first, to check that recording changes nothing.
    const auto plain = render.render();
    KickRender::LadderFeed feed;
    const auto recorded = render.render_recording_ladder (feed);

    // Recording changes no sample of the kick.
    ASSERT_EQ (recorded->size(), plain->size());
    EXPECT_EQ (std::memcmp (recorded->begin(), plain->begin(), sizeof (float) * (size_t) plain->size()), 0);

    const auto n = (size_t) plain->size();
    ASSERT_FALSE (feed.bypass);
    ASSERT_EQ (feed.inputs.size(), n);
    ASSERT_EQ (feed.outputs.size(), n);
    // One target per control interval, counting a last partial interval: n rounded up to whole
    // intervals.
    ASSERT_EQ (feed.targets.size(), (n + KickRender::control_interval - 1) / KickRender::control_interval);
    EXPECT_EQ (feed.rate, 44100.0);

    int changes = 0;
    for (size_t b = 1; b < feed.targets.size(); ++b)
        changes += feed.targets[b].p != feed.targets[b - 1].p || feed.targets[b].drive != feed.targets[b - 1].drive;
    // More than a tenth of the intervals must change, so a replay that ignored targets would fail.
    EXPECT_GT (changes, (int) feed.targets.size() / 10) << "the targets move";

    // The ladder alone, driven with the record (and, as in the render, without denormals),
    // gives what the render's ladder gave.
    juce::ScopedNoDenormals no_denormals;
    MoogFilter ladder;
    ladder.set_sample_rate (feed.rate);
    std::vector<float> replayed (n);
    // Targets are set per interval before it runs; reset follows the first set_targets, in the
    // same order the precision test uses.
    for (size_t j0 = 0, b = 0; j0 < n; j0 += KickRender::control_interval, ++b)
    {
        ladder.set_targets (feed.targets[b]);
        if (j0 == 0)
            ladder.reset();
        auto* y = replayed.data() + j0;
        // The last interval may be shorter; the first callback does nothing, the second stores
        // each filtered value.
        ladder.run_regrouped (feed.inputs.data() + j0, (int) std::min ((size_t) KickRender::control_interval, n - j0),
                              [] (int) noexcept {}, [y] (int k, float filtered) noexcept { y[k] = filtered; });
    }

    float peak = 0.0f;
    for (auto y : feed.outputs)
        peak = std::max (peak, std::abs (y));
    // A silent feed would match trivially.
    EXPECT_GT (peak, 0.01f);
    // The replay must give the recorded outputs bit for bit.
    EXPECT_EQ (std::memcmp (replayed.data(), feed.outputs.data(), sizeof (float) * n), 0);
}
} // namespace ormo::test
