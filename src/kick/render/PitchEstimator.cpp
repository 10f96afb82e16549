/*
 * Estimates pitch by finding the last sample above the silence threshold and collecting
 * sign-alternating threshold crossings in the window before it. Each crossing carries the interval
 * since the previous candidate and the envelope at that moment as its weight. The sorted intervals
 * are trimmed at both ends, and the result is half the reciprocal of their weighted mean, kept
 * only within the accepted range.
 */
#include "kick/render/PitchEstimator.h"

#include "foundation/Frequency.h"

#include <algorithm>
#include <cmath>

namespace ormo
{
double PitchEstimator::estimate (const juce::Array<float>& samples, double rate)
{
    // A NaN, infinite, zero or negative rate gives no estimate.
    if (! (std::isfinite (rate) && rate > 0.0))
        return 0.0;

    const auto* x = samples.begin();
    const auto size = samples.size();

    int end = 0;

    for (int k = size; --k >= 0;)
    {
        if (std::abs ((double) x[k]) > silence_threshold)
        {
            end = k + 1;
            break;
        }
    }

    // Nothing above the threshold: nothing can cross it.
    if (end == 0)
        return 0.0;

    const auto end_time = (double) end / rate;
    const auto window_start = end_time - window_seconds;

    // At 48000 Hz this is 4801 samples, the envelope's decay length.
    const auto decay_samples = std::trunc (0.1 * rate) + 1.0;
    const auto coefficient = (float) std::exp (-29.933606208922594 / decay_samples);

    // Crossings are recorded only inside the window. Before it a candidate only moves
    // `last`, and the envelope's memory of a sample fades below the smallest float within
    // seven decays (e^-209, less than any float ratio): the envelope can start from 0 that
    // far before the window and the latest candidate before that point gives `last`.
    int first_in_window = (int) std::max (0.0, std::floor (window_start * rate));
    // This advances to the first sample whose time lies strictly after window_start, the same test
    // that recording a crossing uses.
    while (first_in_window < size && ! ((double) first_in_window / rate > window_start))
        ++first_in_window;

    // At 48000 Hz the lead-in is 33607 samples.
    const auto lead_in = 7.0 * decay_samples;
    const auto envelope_start = (int) std::max (0.0, (double) first_in_window - lead_in);

    double last = 0.0;

    // The latest above-threshold sample before the envelope starts gives the first interval its
    // origin; if there is none, last stays 0.
    for (int k = envelope_start; --k >= 0;)
    {
        const auto value = (double) x[k];

        if (value > silence_threshold || value < -silence_threshold)
        {
            last = (double) k / rate;
            break;
        }
    }

    float envelope = 0.0f;
    double threshold = silence_threshold;
    juce::Array<ZeroCrossing> crossings;

    // Past the end nothing rises above the threshold, so nothing is a candidate.
    for (int k = envelope_start; k < end; ++k)
    {
        const auto value = (double) x[k];
        envelope = std::max (std::abs (x[k]), envelope * coefficient);

        // Until a crossing is recorded, any sample beyond ±threshold counts; after that, only a
        // sample beyond the opposite side does, so recorded crossings alternate in sign.
        const bool candidate = crossings.isEmpty()
                                   ? (value > silence_threshold || value < -silence_threshold)
                                   : (threshold < 0.0 ? value < threshold : value > threshold);

        if (! candidate)
            continue;

        const auto t = (double) k / rate;
        const auto interval = t - last;

        if (interval > 0.0 && t > window_start && t <= end_time)
        {
            crossings.add ({ interval, (double) envelope });
            threshold = value > 0.0 ? -silence_threshold : silence_threshold;
        }

        // last moves on every candidate, including those before the window that are not recorded.
        last = t;
    }

    if (crossings.size() < 2)
        return 0.0;

    // From the sorted intervals this drops the two shortest and the longest, then one more at each
    // end while more than three remain, then a tenth at each end from six up. For example, 20
    // crossings become 13, and 10 become 5.
    std::sort (crossings.begin(), crossings.end(),
               [] (const ZeroCrossing& a, const ZeroCrossing& b) { return a.interval < b.interval; });

    crossings.remove (0);
    if (crossings.isEmpty())
        return 0.0;

    crossings.remove (0);
    if (crossings.isEmpty())
        return 0.0;

    crossings.removeLast();
    if (crossings.isEmpty())
        return 0.0;

    if (crossings.size() > 3)
        crossings.removeLast();

    if (crossings.size() > 3)
        crossings.remove (0);

    if (crossings.size() >= 6)
    {
        const auto tenth = crossings.size() / 10;
        crossings.removeRange (0, tenth);
        crossings.removeLast (tenth);
    }

    if (crossings.isEmpty())
        return 0.0;

    double weights = 0.0;
    double weighted_intervals = 0.0;

    for (const auto& crossing : crossings)
    {
        weights += crossing.weight;
        weighted_intervals += crossing.interval * crossing.weight;
    }

    if (! (weights > 0.0))
        return 0.0;

    // Alternating crossings are half a period apart, so a weighted mean interval of 0.005 s gives
    // 100 Hz.
    const auto hz = 0.5 * weights / weighted_intervals;
    return (hz > lowest_hz && hz < highest_hz) ? hz : 0.0;
}

juce::String PitchEstimator::note_text (double hz)
{
    if (! (hz > 0.0))
        return "?";

    // The note number is capped at 128, rounded to the nearest integer and reduced modulo 12 to a
    // pitch class.
    const auto note = std::min (std::log (hz * 0.0022727272727272726) * 17.312340490667559 + 69.0, 128.0);
    const auto index = ((int) (note + 0.5)) % 12;
    const auto& names = Frequency::_note_names;
    // An index outside the name table gives an empty string.
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

juce::String PitchEstimator::hz_text (double hz)
{
    if (! (hz > 0.0))
        return "???";

    // The value is truncated toward zero, so 99.9 Hz reads as "99".
    return juce::String ((int) hz);
}
} // namespace ormo
