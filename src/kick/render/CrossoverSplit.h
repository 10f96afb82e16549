#pragma once

#include "kick/render/FastMath.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace ormo
{
/** A fourth-order Linkwitz-Riley crossover for one channel: the framework's filter
    (juce::dsp::LinkwitzRileyFilter, two cascaded state-variable sections) split into a
    low and a high band, in a form whose feedback is short. The render runs it once per
    sample in a serial step beside the ladder; the framework's arithmetic chains seven
    dependent operations from one sample's state to the next, this form two (with fused
    multiply-adds) or three.

    Each section's two states move by small increments,
        s1' = s1 - b·s1 + a·(x - s2),   s2' = s2 + a·s1 + c·(x - s2),
    which is the framework's update written out (a = 2gh, b = 2gh(√2 + g), c = 2g²h);
    its outputs are the states' means, y_band = (s1 + s1') / 2 and y_low = (s2 + s2') / 2,
    worked out after the feedback, several samples at once. Like the framework's form, and
    unlike a plain state matrix, nothing here carries a coefficient next to 1, so low
    cutoffs cost no precision.

    The states and constants are doubles: a double's multiply-add takes as long as a
    float's, so the feedback costs the same, and the split's rounding (about -110 dB of the
    peak in single precision, which a resonant, driven ladder after it raises by some
    25 dB) drops far below the ladder's own. */
class CrossoverSplit
{
public:
    CrossoverSplit (float cutoff_hz, double rate) noexcept
    {
        // Worked out in double from the exact g and h.
        const auto g = std::tan (juce::MathConstants<double>::pi * (double) cutoff_hz / rate);
        const auto r2 = std::sqrt (2.0);
        const auto h = 1.0 / (1.0 + r2 * g + g * g);
        _a = 2.0 * g * h;
        _minus_b = -2.0 * g * h * (r2 + g);
        _c = 2.0 * g * g * h;
        _r2 = r2;
    }

    /** Splits n samples: the low band into `low`, the high band over the input in `x`.
        Allocates nothing, locks nothing, logs nothing. */
    void split (float* x, float* low, int n) noexcept
    {
       #if ORMO_FAST_MATH_FMA
        if (use_fused_multiply_add())
        {
            _split_fused (x, low, n);
            return;
        }
       #endif
        _split<false> (x, low, n);
    }

private:
    template <bool fused>
    static ORMO_ALWAYS_INLINE double _mul_add (double a, double b, double c) noexcept
    {
        if constexpr (fused)
            return __builtin_fma (a, b, c);
        else
            return a * b + c;
    }

   #if ORMO_FAST_MATH_FMA
    ORMO_FMA_FUNCTION void _split_fused (float* x, float* low, int n) noexcept { _split<true> (x, low, n); }
   #endif

    template <bool fused>
    ORMO_ALWAYS_INLINE void _split (float* x, float* low, int n) noexcept
    {
        // In locals, so that the states stay in registers.
        const auto a = _a, minus_b = _minus_b, c = _c, r2 = _r2;
        auto s1 = _s1, s2 = _s2, s3 = _s3, s4 = _s4;

        // The states the outputs need at each sample of a piece ([0]: the one before it),
        // so that the serial loop holds only the feedback and the outputs come after it,
        // several samples at once.
        constexpr int piece = 256;
        double s1s[piece + 1], s4s[piece + 1];

        for (int start = 0; start < n; start += piece)
        {
            const auto count = std::min (piece, n - start);
            auto* in = x + start;
            s1s[0] = s1;
            s4s[0] = s4;

            for (int i = 0; i < count; ++i)
            {
                const auto e1 = (double) in[i] - s2;
                const auto s1_next = _mul_add<fused> (a, e1, _mul_add<fused> (minus_b, s1, s1));
                const auto s2_next = _mul_add<fused> (c, e1, _mul_add<fused> (a, s1, s2));

                // The second section runs on twice the first one's low band, (s2 + s2') in
                // place of its mean: scaling by 2 rounds nothing and saves a multiply.
                const auto e2 = (s2 + s2_next) - s4;
                const auto s3_next = _mul_add<fused> (a, e2, _mul_add<fused> (minus_b, s3, s3));
                const auto s4_next = _mul_add<fused> (c, e2, _mul_add<fused> (a, s3, s4));

                s1s[i + 1] = s1 = s1_next;
                s2 = s2_next;
                s3 = s3_next;
                s4s[i + 1] = s4 = s4_next;
            }

            auto* out_low = low + start;

            for (int i = 0; i < count; ++i)
            {
                // The high band: the first section's all-pass, x - 2√2·y_band, less the low band.
                const auto twice_low = s4s[i] + s4s[i + 1];
                out_low[i] = (float) (0.25 * twice_low);
                in[i] = (float) _mul_add<fused> (-0.25, twice_low, _mul_add<fused> (-r2, s1s[i] + s1s[i + 1], (double) in[i]));
            }
        }

        _s1 = s1;
        _s2 = s2;
        _s3 = s3;
        _s4 = s4;
    }

    double _a, _minus_b, _c, _r2;
    // The second section's states (_s3, _s4) are held at twice their scale.
    double _s1 = 0.0, _s2 = 0.0, _s3 = 0.0, _s4 = 0.0;
};
} // namespace ormo
