#pragma once

#include "kick/LinearRamp.h"

namespace ormo
{
/** The kick's resonant ladder low-pass: four one-pole stages, saturating drive on the
    input and on the resonance feedback, output mixed from the ladder's taps.
    Cutoff and resonance follow short linear ramps so they can change at control rate. */
class MoogFilter
{
public:
    MoogFilter();

    /** Recomputes the ramps and the coefficient scale for a new rate; an unchanged rate
        does nothing. */
    void set_sample_rate (double rate);

    /** Zero state, default taps and compensation, both ramps at their targets. */
    void reset() noexcept;

    void set_cutoff (float hz);
    void set_resonance (float r);

    /** g = 1 exactly selects the linear path. */
    void set_drive (float g);

    /** One sample through the filter. Allocates nothing, calls no library function. */
    inline float process_sample (float x) noexcept;

    /** The rational tanh approximation used on the input and on the feedback. */
    static inline float saturate (float z) noexcept
    {
        if (z > 3.647f)
            return 1.0f;
        if (z < -3.647f)
            return -1.0f;
        const auto z2 = z * z;
        const auto z4 = z2 * z2;
        return z * (z4 + 105.0f * z2 + 945.0f) / (15.0f * z4 + 420.0f * z2 + 945.0f);
    }

    static constexpr float gain_exponent = -1.2221125f;

    float drive;
    float feedback_drive;
    float input_gain;
    float feedback_gain;
    float compensation = 0.5f;
    float state[5] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float taps[5] = { 0.0f, 0.0f, 1.2f, 0.0f, 0.0f };
    LinearRamp cutoff_ramp;
    LinearRamp resonance_ramp;
    float cutoff_hz = 200.0f;
    float omega_factor;
    float ramp_seconds = 0.002f;
    float sample_rate = 1000.0f;
};

inline float MoogFilter::process_sample (float x) noexcept
{
    const auto p = cutoff_ramp.next();
    const auto k = resonance_ramp.next();

    const auto y4 = state[4];
    float a, b;

    if (drive == 1.0f)
    {
        a = x;
        b = y4;
    }
    else
    {
        a = saturate (drive * x);
        b = saturate (feedback_drive * y4);
    }

    a = a * input_gain;
    b = b * feedback_gain;

    const auto u = (b - compensation * a) * (-4.0f * k) + a;

    const auto one_minus_p = 1.0f - p;
    const auto c1 = 0.7692308f * one_minus_p;
    const auto c0 = 0.23076923f * one_minus_p;

    const auto s1 = c1 * u + (p * state[1] + c0 * state[0]);
    const auto s2 = c1 * s1 + (p * state[2] + c0 * state[1]);
    const auto s3 = c1 * s2 + (p * state[3] + c0 * state[2]);
    const auto s4 = c1 * s3 + (p * state[4] + c0 * state[3]);

    state[0] = u;
    state[1] = s1;
    state[2] = s2;
    state[3] = s3;
    state[4] = s4;

    return taps[0] * u + taps[1] * s1 + taps[2] * s2 + taps[3] * s3 + taps[4] * s4;
}
} // namespace ormo
