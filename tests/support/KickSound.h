#pragma once

#include <juce_core/juce_core.h>

namespace ormo::test
{
/** What a listener hears first in one played kick, measured from its samples:
    its level, whether it holds together over its first 150 ms, how its pitch falls
    in its first 60 ms, how long it sounds and the pitch the editor would show.

    Needs nothing but juce_core and the pitch estimator, so the VST3 test host can
    measure the plug-in's output with it as well. */
struct KickSound
{
    static KickSound measure (const float* samples, int num_samples, double rate);

    /** The largest magnitude in dBFS. */
    double peak_db = -1000.0;

    /** The quietest 5 ms window (by its peak, windows 1 ms apart) that starts in the
        first 145 ms, in dB against the whole kick's peak. */
    double deepest_dip_db = -1000.0;

    /** The fundamental (from the crossings of the kick below 250 Hz) of the first half
        period that starts 2 ms or later and of the last one that ends by 60 ms; 0 when
        there is none. */
    double start_hz = 0.0;
    double end_hz = 0.0;

    /** Time from the start to the last sample above -60 dBFS. */
    double sounding_seconds = 0.0;

    /** The render's own pitch estimate and its note name ("?" without one). */
    double pitch_hz = 0.0;
    juce::String note;

    /** One line with every figure, for a failing test's message and the render command. */
    juce::String describe() const;
};
} // namespace ormo::test
