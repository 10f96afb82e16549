#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** Estimates a rendered kick's pitch from the alternating threshold crossings in the
    last 100 ms before it falls silent, weighted by the signal's envelope. */
class PitchEstimator
{
public:
    struct ZeroCrossing
    {
        double interval = 0.0;
        double weight = 0.0;
    };

    static constexpr double silence_threshold = 0.001;
    static constexpr double window_seconds = (double) 0.1f;
    static constexpr double lowest_hz = 20.0;
    static constexpr double highest_hz = 5000.0;

    /** The frequency in Hz, 0 when there is no estimate. */
    static double estimate (const juce::Array<float>& samples, double rate);

    /** The pitch-class name of the frequency ("?" without an estimate). */
    static juce::String note_text (double hz);

    /** The frequency in whole Hz ("???" without an estimate). */
    static juce::String hz_text (double hz);
};
} // namespace ormo
