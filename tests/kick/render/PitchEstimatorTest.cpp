/*
 * Tests the pitch estimator in three ways. A 50 Hz sine tail at three rates must read as about 50
 * Hz and as G. Inputs with no usable crossings (near-silence, a one-signed signal, tones outside
 * 20–5000 Hz, and an empty array) must give 0 and the question-mark texts, and extreme crossing
 * intervals must be dropped. A slow single-pass transcription, literal_estimate, is the oracle
 * that random decaying tones must match exactly.
 */
#include "kick/render/PitchEstimator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ormo::test
{
namespace
{
    // Builds an amplitude-0.8 sine lasting seconds, then silence_after seconds of zeros; for
    // example, 1 s at 48000 Hz plus 0.5 s gives 48000 + 24000 samples.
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
        // The estimate may land on either side of 50 within the 0.5 tolerance, so both
        // neighbouring texts are accepted.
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
    // 0.0005 stays below the 0.001 level that literal_estimate treats as sound, so no sample
    // counts.
    silent.insertMultiple (0, 0.0005f, 48000);
    juce::Array<float> positive;
    // A constant positive value never changes sign, so no second crossing can be recorded.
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

    // Two spikes give two intervals and three give three; dropping the two shortest and then the
    // longest empties both, so only four spikes leave an estimate.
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

namespace ormo::test
{
namespace
{
    /** The estimate as a single pass over every sample, the envelope running from the first. */
    double literal_estimate (const juce::Array<float>& x, double rate)
    {
        // end is one past the last sample above 0.001 in magnitude, or 0 if there is none; then no
        // crossing can pass both t - last > 0 and t <= end_time.
        int end = 0;
        for (int k = x.size(); --k >= 0;)
            if (std::abs ((double) x[k]) > 0.001)
            {
                end = k + 1;
                break;
            }

        const double end_time = end / rate;
        // This is the envelope's per-sample decay factor over a window of trunc(0.1 * rate) + 1
        // samples, which is 4801 at 48000 Hz.
        const float c = (float) std::exp (-29.933606208922594 / (std::trunc (0.1 * rate) + 1.0));
        float e = 0.0f;
        double th = 0.001, last = 0.0;
        std::vector<std::pair<double, double>> rec;

        for (int k = 0; k < x.size(); ++k)
        {
            const double v = x[k];
            e = std::max (std::abs (x[k]), e * c);
            // Before the first record, any sample beyond ±0.001 is a candidate. After it, only
            // samples past the threshold of the opposite sign count, and th flips at each record,
            // so each record spans a half period.
            const bool cand = rec.empty() ? (v > 0.001 || v < -0.001) : (th < 0 ? v < th : v > th);
            if (! cand)
                continue;
            const double t = k / rate;
            // Only candidates in the last 0.1 s before end_time are recorded. Yet last moves on
            // every candidate, so the first kept interval starts from an earlier candidate.
            if (t - last > 0 && t > end_time - (double) 0.1f && t <= end_time)
            {
                rec.push_back ({ t - last, e });
                th = v > 0 ? -0.001 : 0.001;
            }
            last = t;
        }

        if (rec.size() < 2)
            return 0.0;
        // The trimming then drops the two shortest and the longest intervals. While more than
        // three remain, it drops one more longest and one more shortest, and with six or more left
        // it cuts a tenth from each end.
        std::sort (rec.begin(), rec.end(), [] (auto& a, auto& b) { return a.first < b.first; });
        rec.erase (rec.begin());
        if (rec.empty()) return 0.0;
        rec.erase (rec.begin());
        if (rec.empty()) return 0.0;
        rec.pop_back();
        if (rec.empty()) return 0.0;
        if (rec.size() > 3) rec.pop_back();
        if (rec.size() > 3) rec.erase (rec.begin());
        if (rec.size() >= 6)
        {
            const auto q = rec.size() / 10;
            rec.erase (rec.begin(), rec.begin() + (long) q);
            rec.erase (rec.end() - (long) q, rec.end());
        }
        if (rec.empty())
            return 0.0;
        double w = 0, s = 0;
        for (auto& r : rec)
        {
            w += r.second;
            s += r.first * r.second;
        }
        if (! (w > 0))
            return 0.0;
        // s / w is the envelope-weighted mean half period, so f = w / (2s); for example, 600
        // samples at 48000 Hz is 0.0125 s, giving 40 Hz.
        const double f = 0.5 * w / s;
        return f > 20 && f < 5000 ? f : 0.0;
    }
} // namespace

TEST (PitchEstimator, StartingTheEnvelopeLateChangesNothing)
{
    juce::Random random (11);

    for (int round = 0; round < 40; ++round)
    {
        const double rate = round % 2 == 0 ? 44100.0 : 96000.0;
        const double hz = 30.0 + 300.0 * random.nextDouble();
        const int length = (int) (rate * (0.2 + 3.0 * random.nextDouble()));
        // Every fifth round starts at 1e30, so the envelope must decay from huge values.
        const float loud = round % 5 == 0 ? 1.0e30f : 1.0f;
        juce::Array<float> x;

        for (int i = 0; i < length; ++i)
        {
            // A loud start, then a decaying tone with noise, sometimes an abrupt stop.
            const double env = i < rate * 0.05 ? (double) loud : std::exp (-2.0 * i / length);
            x.add ((float) (env * (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate) + 0.3 * (random.nextDouble() - 0.5))));
        }
        // Every third round appends 0.5 s of silence, so the end must be found before the tail.
        if (round % 3 == 0)
            x.insertMultiple (-1, 0.0f, (int) (rate * 0.5));

        // The comparison is exact, so any difference in rounding or order of operations fails.
        EXPECT_EQ (PitchEstimator::estimate (x, rate), literal_estimate (x, rate)) << round;
    }
}
} // namespace ormo::test
