/*
 * Measures a rendered kick from its samples. It finds the peak level, how long the kick stays
 * above 0.001, and the deepest dip of a 5 ms peak window within the first 150 ms relative to the
 * peak. It also tracks the pitch sweep from zero crossings of a 250 Hz low-passed copy, and gets
 * an overall pitch and note from PitchEstimator. describe formats all of these into one line.
 */
#include "support/KickSound.h"

#include "kick/render/PitchEstimator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ormo::test
{
namespace
{
double to_db (double magnitude)
{
    // Silence gives -1000 dB instead of negative infinity, so differences and formatting stay
    // finite.
    return magnitude > 0.0 ? 20.0 * std::log10 (magnitude) : -1000.0;
}

/** A second-order Butterworth low-pass (the audio cookbook's form). */
struct LowPass
{
    LowPass (double hz, double rate)
    {
        // Coefficients are normalised by a0, so process needs no division.
        const double w = juce::MathConstants<double>::twoPi * hz / rate;
        const double q = 1.0 / juce::MathConstants<double>::sqrt2;
        const double alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = (1.0 - std::cos (w)) / 2.0 / a0;
        b1 = (1.0 - std::cos (w)) / a0;
        b2 = b0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x)
    {
        // Direct form I: the two previous inputs and outputs are kept in x1, x2, y1 and y2.
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

/** Times of the kick's zero crossings below 250 Hz in its first `seconds`, each
    counted once the signal has passed 2 % of its peak on the other side, so the
    ripple of a passing click does not count. */
std::vector<double> low_crossings (const float* samples, int num_samples, double rate, double seconds)
{
    // Clamps to the samples available; a negative count gives an empty buffer.
    const int n = std::min (num_samples, (int) (seconds * rate));
    std::vector<double> low ((size_t) std::max (n, 0));
    // Two cascaded stages give fourth-order rolloff above 250 Hz.
    LowPass first (250.0, rate), second (250.0, rate);
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
    {
        low[(size_t) i] = second.process (first.process (samples[i]));
        peak = std::max (peak, std::abs (low[(size_t) i]));
    }

    std::vector<double> crossings;
    const double threshold = 0.02 * peak;
    int side = 0;
    double last_zero = 0.0;
    for (int i = 1; i < n; ++i)
    {
        const double a = low[(size_t) i - 1], b = low[(size_t) i];
        if ((a < 0.0) != (b < 0.0))
            last_zero = (i - 1 + a / (a - b)) / rate;

        const int now = b > threshold ? 1 : (b < -threshold ? -1 : 0);
        if (now != 0 && now != side)
        {
            // The first time the signal leaves the band only sets the side; no crossing is
            // recorded before it.
            if (side != 0)
                crossings.push_back (last_zero);
            side = now;
        }
    }
    return crossings;
}
} // namespace

KickSound KickSound::measure (const float* samples, int num_samples, double rate)
{
    KickSound sound;
    // The negated comparison also turns away a NaN rate.
    if (num_samples <= 0 || ! (rate > 0.0))
        return sound;

    double peak = 0.0;
    int last_sounding = -1;
    for (int i = 0; i < num_samples; ++i)
    {
        const double magnitude = std::abs ((double) samples[i]);
        peak = std::max (peak, magnitude);
        if (magnitude > 0.001)
            last_sounding = i;
    }
    sound.peak_db = to_db (peak);
    // With no sample above 0.001, last_sounding stays -1, which gives 0 s.
    sound.sounding_seconds = (last_sounding + 1) / rate;

    // At 48 kHz the window is 240 samples and the hop 48. Samples past the end count as 0, so a
    // kick shorter than 150 ms shows a deep dip.
    const int window = (int) std::lround (0.005 * rate);
    const int hop = (int) std::lround (0.001 * rate);
    double quietest = peak;
    for (int start = 0; start <= (int) std::lround (0.145 * rate); start += hop)
    {
        double loudest = 0.0;
        for (int i = start; i < start + window; ++i)
            loudest = std::max (loudest, i < num_samples ? std::abs ((double) samples[i]) : 0.0);
        quietest = std::min (quietest, loudest);
    }
    // Never above 0 dB, because each window's loudest sample is at most the peak.
    sound.deepest_dip_db = peak > 0.0 ? to_db (quietest) - sound.peak_db : -1000.0;

    const auto crossings = low_crossings (samples, num_samples, rate, 0.075);
    for (size_t i = 0; i + 1 < crossings.size(); ++i)
    {
        // Successive crossings are half a period apart. Example: crossings 5 ms apart give 0.5 /
        // 0.005 = 100 Hz.
        const double hz = 0.5 / (crossings[i + 1] - crossings[i]);
        // start_hz comes from the first pair that begins at or after 2 ms. end_hz keeps being
        // overwritten until the last pair ending by 60 ms.
        if (sound.start_hz == 0.0 && crossings[i] >= 0.002)
            sound.start_hz = hz;
        if (crossings[i + 1] <= 0.06)
            sound.end_hz = hz;
    }

    const juce::Array<float> all (samples, num_samples);
    sound.pitch_hz = PitchEstimator::estimate (all, rate);
    sound.note = PitchEstimator::note_text (sound.pitch_hz);
    return sound;
}

juce::String KickSound::describe() const
{
    // The text says "in 60 ms" because end_hz is taken from crossings up to 60 ms.
    return "peak " + juce::String (peak_db, 2) + " dBFS, deepest dip " + juce::String (deepest_dip_db, 1)
           + " dB, pitch " + juce::String (start_hz, 0) + " Hz to " + juce::String (end_hz, 0) + " Hz in 60 ms, sounds "
           + juce::String (sounding_seconds, 3) + " s, note " + note + " (" + juce::String (pitch_hz, 1) + " Hz)";
}
} // namespace ormo::test
