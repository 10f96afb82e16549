/*
 * Follows the peak level of a sample stream, plus a clip flag held for a set number of samples,
 * and publishes both through atomics after each block.
 */
#include "engine/PeakMeter.h"

#include <cmath>
#include <limits>

namespace ormo
{
void PeakMeter::set_sample_rate (double rate) noexcept
{
    sample_rate = rate;
    // With hold_factor 1.0 the hold is 0.1 s, so 4410 samples at 44100 Hz.
    const float seconds = 0.5f - 0.4f * hold_factor;
    // Bounded before the conversion: a host's rate may be anything.
    const double samples = std::trunc ((double) seconds * rate);
    hold_length = samples >= (double) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                  : samples > 0.0                                      ? (int) samples
                                                                       : 0;
}

void PeakMeter::process (const float* samples, int n) noexcept
{
    float l = level.load (std::memory_order_relaxed);
    bool clip_seen = false;
    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (samples[i]);
        if (a > l)
            l = a;
        else if (l > 0.001f)
            l *= decay;
        else
            l = 0.0f;

        if (a > 1.0f)
            clip_seen = true;
    }

    if (clip_seen)
    {
        clipped = true;
        hold_countdown = hold_length;
    }
    if (clipped.load())
    {
        // Counts down once per block, including the block that clipped; the flag clears once the
        // count drops below zero.
        hold_countdown -= n;
        if (hold_countdown < 0)
            clipped = false;
    }
    level = l;
}
} // namespace ormo
