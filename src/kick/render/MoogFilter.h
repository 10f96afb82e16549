#pragma once

#include "kick/render/FastMath.h"
#include "kick/render/LinearRamp.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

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

    /** What set_cutoff, set_resonance and set_drive set, computed ahead of the ladder. */
    struct Targets
    {
        float cutoff_hz = 0.0f;
        float p = 0.0f; // cutoff coefficient
        float k = 0.0f; // resonance feedback amount
        float drive = 1.0f;
        float feedback_drive = 1.0f;
        float input_gain = 1.0f;
        float feedback_gain = 1.0f;
    };

    /** The targets of a cutoff, a resonance and a drive at the rate of an `omega_factor`.
        Allocates nothing. */
    static Targets targets_for (float omega_factor, float hz, float r, float g) noexcept;

    /** set_cutoff, set_resonance and set_drive with the values computed ahead: the same
        effect, without a library call. Allocates nothing. */
    inline void set_targets (const Targets& targets) noexcept
    {
        cutoff_hz = targets.cutoff_hz;
        cutoff_ramp.set_target (targets.p);
        resonance_ramp.set_target (targets.k);

        if (targets.drive != drive)
        {
            drive = targets.drive;
            feedback_drive = targets.feedback_drive;
            input_gain = targets.input_gain;
            feedback_gain = targets.feedback_gain;
        }
    }

    /** One sample through the filter. Allocates nothing, calls no library function. */
    inline float process_sample (float x) noexcept;

    /** Runs n samples as `process_sample` would, with the arithmetic regrouped for a
        shorter feedback path, so the result differs only by rounding: the saturator's
        polynomials are evaluated as products of two factors each; the gains are folded
        into the feedback amount; the fourth stage, which feeds back, is computed from the
        ladder input in one step (c1⁴·u plus the stages' history) while the first three
        follow beside it, and the previous input enters that history in one step too.
        What depends only on the ramps and the inputs is worked out ahead for up to 32
        samples at a time. On processors with FMA (and AVX2) the loop takes a form with
        fused multiply-adds, which round once where the other form rounds twice. The state
        lives in locals for the run. Only while the taps and the compensation are those
        that `reset` sets.
        `driven` holds the n inputs after the input saturator (`drive_inputs`). `beside (k)`
        runs in each step and `output (k, y)` takes its result, both inlined into the loop,
        so that work which does not depend on the ladder overlaps its feedback path.
        Allocates nothing, locks nothing; calls nothing out of line but the loop itself (as
        long as the two functions don't). */
    template <typename Beside, typename Output>
    inline void run_regrouped (const float* driven, int n, Beside&& beside, Output&& output) noexcept;

    /** The input saturator at the present drive for n inputs, four at a time: the inputs
        `run_regrouped` takes (unchanged on the linear path). Allocates nothing. */
    inline void drive_inputs (const float* x, float* driven, int n) const noexcept { drive_inputs (drive, x, driven, n); }

    /** The same at a given drive, for inputs prepared ahead of the ladder. */
    static inline void drive_inputs (float drive, const float* x, float* driven, int n) noexcept;

    /** The rational tanh approximation used on the input and on the feedback: ±1 beyond
        ±3.647. */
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

    /** `saturate` without a branch and with its polynomials evaluated pairwise; equal up
        to rounding. */
    static inline float saturate_regrouped (float z) noexcept
    {
       #if defined(__SSE2__) || defined(_M_X64)
        // All in vector registers: moving between scalar and vector forms would cost more
        // than the choice itself.
        const auto vz = _mm_set1_ps (z);
        __m128 num, den, beyond, unit;
        _saturator_parts (vz, num, den, beyond, unit);
        const auto t = _mm_div_ps (_mm_mul_ps (vz, num), den);
        return _mm_cvtss_f32 (_mm_or_ps (_mm_and_ps (beyond, unit), _mm_andnot_ps (beyond, t)));
       #else
        const auto z2 = z * z;
        const auto z4 = z2 * z2;
        const auto t = (z * (z4 + (105.0f * z2 + 945.0f))) / (15.0f * z4 + (420.0f * z2 + 945.0f));
        return std::abs (z) > 3.647f ? (z > 0.0f ? 1.0f : -1.0f) : t;
       #endif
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

private:
    /** a·b + c, in one rounding where `fused`; the fused form only inside functions
        compiled for FMA. */
    template <bool fused>
    static ORMO_ALWAYS_INLINE float _mul_add (float a, float b, float c) noexcept
    {
        if constexpr (fused)
            return __builtin_fmaf (a, b, c);
        else
            return a * b + c;
    }

    /** `run_regrouped`'s loop, with fused multiply-adds or without, linear or driven. */
    template <bool fused, bool linear, typename Beside, typename Output>
    ORMO_ALWAYS_INLINE void _run (const float* driven, int n, Beside& beside, Output& output) noexcept;

   #if ORMO_FAST_MATH_FMA
    /** `_run` with fused multiply-adds, for processors that have them. */
    template <typename Beside, typename Output>
    ORMO_FMA_FUNCTION void _run_fused (const float* driven, int n, Beside& beside, Output& output) noexcept;
   #endif

   #if defined(__SSE2__) || defined(_M_X64)
    /** The saturator's numerator (without z) and denominator, pairwise, whether |z| lies
        beyond its limit, and ±1 with z's sign. */
    static inline void _saturator_parts (__m128 vz, __m128& num, __m128& den, __m128& beyond, __m128& unit) noexcept
    {
        const auto z2 = _mm_mul_ps (vz, vz);
        const auto z4 = _mm_mul_ps (z2, z2);
        num = _mm_add_ps (z4, _mm_add_ps (_mm_mul_ps (_mm_set1_ps (105.0f), z2), _mm_set1_ps (945.0f)));
        den = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (15.0f), z4),
                          _mm_add_ps (_mm_mul_ps (_mm_set1_ps (420.0f), z2), _mm_set1_ps (945.0f)));
        const auto sign_bit = _mm_set1_ps (-0.0f);
        beyond = _mm_cmpgt_ps (_mm_andnot_ps (sign_bit, vz), _mm_set1_ps (3.647f));
        unit = _mm_or_ps (_mm_and_ps (sign_bit, vz), _mm_set1_ps (1.0f));
    }
   #endif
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

inline void MoogFilter::drive_inputs (float drive, const float* x, float* driven, int n) noexcept
{
    if (drive == 1.0f)
    {
        std::copy (x, x + n, driven);
        return;
    }

    int i = 0;
   #if defined(__SSE2__) || defined(_M_X64)
    const auto g = _mm_set1_ps (drive);

    for (; i + 4 <= n; i += 4)
    {
        const auto vz = _mm_mul_ps (g, _mm_loadu_ps (x + i));
        __m128 num, den, beyond, unit;
        _saturator_parts (vz, num, den, beyond, unit);
        const auto t = _mm_div_ps (_mm_mul_ps (vz, num), den);
        _mm_storeu_ps (driven + i, _mm_or_ps (_mm_and_ps (beyond, unit), _mm_andnot_ps (beyond, t)));
    }
   #endif

    for (; i < n; ++i)
        driven[i] = saturate_regrouped (drive * x[i]);
}

template <typename Beside, typename Output>
inline void MoogFilter::run_regrouped (const float* driven, int n, Beside&& beside, Output&& output) noexcept
{
   #if ORMO_FAST_MATH_FMA
    if (use_fused_multiply_add())
    {
        _run_fused (driven, n, beside, output);
        return;
    }
   #endif

    if (drive == 1.0f)
        _run<false, true> (driven, n, beside, output);
    else
        _run<false, false> (driven, n, beside, output);
}

#if ORMO_FAST_MATH_FMA
template <typename Beside, typename Output>
ORMO_FMA_FUNCTION inline void MoogFilter::_run_fused (const float* driven, int n, Beside& beside, Output& output) noexcept
{
    if (drive == 1.0f)
        _run<true, true> (driven, n, beside, output);
    else
        _run<true, false> (driven, n, beside, output);
}
#endif

template <bool fused, bool linear, typename Beside, typename Output>
ORMO_ALWAYS_INLINE void MoogFilter::_run (const float* driven, int n, Beside& beside, Output& output) noexcept
{
    auto p_ramp = cutoff_ramp;
    auto k_ramp = resonance_ramp;
    auto u_old = state[0];
    auto s1_old = state[1];
    auto s2_old = state[2];
    auto s3_old = state[3];
    auto y4 = state[4];
    // What the fourth stage took from its past, one sample back: set so that the first
    // sample takes p·y4 + c0·s3 as the steps do (its c1, one sample back, is 0).
    auto x4_old = y4;
    // The first three stages' last values without what their last input u_old gave them
    // (c1_old·u_old, c1_old²·u_old, c1_old³·u_old): the feedback path adds that part late.
    auto e1 = s1_old;
    auto e2 = s2_old;
    auto e3 = s3_old;
    const auto fd = feedback_drive;
    const auto ig = input_gain;
    const auto fg = feedback_gain;

    // The saturator of z = fd·y4 as (fd / 15)·y4·q, with q the ratio of its two
    // polynomials in z², each the product of two factors (z² + root), and fd folded into
    // the roots: the division starts two operations after y4.
    const auto inverse_fd2 = 1.0 / ((double) fd * (double) fd);
    const auto num_1 = (float) (9.941217122666677 * inverse_fd2); // (105 ∓ √7245) / 2
    const auto num_2 = (float) (95.05878287733332 * inverse_fd2);
    const auto den_1 = (float) (2.467437405329204 * inverse_fd2); // 14 ∓ √133
    const auto den_2 = (float) (25.53256259467080 * inverse_fd2);
    const auto fd_15 = (float) ((double) fd / 15.0);

    // What does not depend on the ladder's state is worked out ahead for a piece of the
    // run, all samples at once, so that the serial loop holds only what feeds back.
    constexpr int piece = 32;
    float ps[piece], c0s[piece], ks[piece], c1s[piece + 1], ws[piece], to_u_olds[piece], c1_4_as[piece], as[piece],
        feedbacks[piece], to_y4s[piece], scaled_to_y4s[piece];
    c1s[0] = 0.0f; // c1 one sample back

    for (int start = 0; start < n; start += piece)
    {
        const auto count = std::min (piece, n - start);

        p_ramp.next_values (ps, count);
        k_ramp.next_values (ks, count);

        for (int i = 0; i < count; ++i)
        {
            const auto one_minus_p = 1.0f - ps[i];
            c1s[i + 1] = 0.7692308f * one_minus_p;
            c0s[i] = 0.23076923f * one_minus_p;
        }

        for (int i = 0; i < count; ++i)
        {
            const auto p = ps[i];
            const auto k = ks[i];
            const auto c1 = c1s[i + 1];
            const auto c0 = c0s[i];
            const auto c1_old = c1s[i];
            const auto w = _mul_add<fused> (p, c1_old, c0);
            const auto c1_2 = c1 * c1;
            const auto c1_4 = c1_2 * c1_2;
            // u = b·(−4k·fg) + a·ig·(1 + 2k), the same as (b·fg − a·ig / 2)·(−4k) + a·ig.
            const auto feedback = -4.0f * k * fg;
            const auto to_y4 = c1_4 * feedback;
            ws[i] = w;
            // w·(c1³ + c1²·c1_old + c1·c1_old² + c1_old³): how u_old reaches the fourth stage.
            to_u_olds[i] = w * ((c1 + c1_old) * (c1_2 + c1_old * c1_old));
            const auto a = driven[start + i] * ig * (1.0f + 2.0f * k);
            as[i] = a;
            c1_4_as[i] = c1_4 * a;
            feedbacks[i] = feedback;
            to_y4s[i] = to_y4;
            scaled_to_y4s[i] = fd_15 * to_y4;
        }

        for (int i = 0; i < count; ++i)
        {
            beside (start + i);
            const auto p = ps[i];
            const auto c0 = c0s[i];
            const auto c1 = c1s[i + 1];
            const auto w = ws[i];
            const auto a = as[i];

            // What each stage takes from the previous sample. The fourth stage's past is
            // taken from its own, as p·(c1·s3 + x4) + c0·s3, not from the y4 of the feedback
            // path below: that one is summed in another order, and carried on in the stages'
            // history its rounding would grow in a resonant loop.
            const auto x1 = _mul_add<fused> (p, s1_old, c0 * u_old);
            const auto x2 = _mul_add<fused> (p, s2_old, c0 * s1_old);
            const auto x3 = _mul_add<fused> (p, s3_old, c0 * s2_old);
            const auto px4 = p * x4_old;
            const auto x4 = _mul_add<fused> (w, s3_old, px4);

            // The fourth stage, c1·(c1·(c1·(c1·u + x1) + x2) + x3) + x4, as c1⁴·u plus the
            // rest; the rest as a multiple of u_old plus what the stages' history holds
            // beside u_old (x1 to x4 with e1 to e3 in place of s1_old to s3_old), so that the
            // previous input reaches the feedback path in one step, not through the stages;
            // the history's sum comes last, one addition before the fourth stage.
            const auto f1 = p * e1;
            const auto f2 = _mul_add<fused> (p, e2, c0 * e1);
            const auto f3 = _mul_add<fused> (p, e3, c0 * e2);
            const auto f4 = _mul_add<fused> (w, e3, px4);
            const auto beside_u_old = _mul_add<fused> (_mul_add<fused> (_mul_add<fused> (c1, f1, f2), c1, f3), c1, f4);
            const auto rest = _mul_add<fused> (to_u_olds[i], u_old, c1_4_as[i]) + beside_u_old;

            float b, y4_next;

            if constexpr (linear)
            {
                b = y4;
                y4_next = _mul_add<fused> (y4, to_y4s[i], rest);
            }
            else
            {
                const auto num = _mul_add<fused> (y4, y4, num_1) * _mul_add<fused> (y4, y4, num_2);
                const auto den = _mul_add<fused> (y4, y4, den_1) * _mul_add<fused> (y4, y4, den_2);
                const auto q = num / den;
                const auto z = fd * y4;
                const bool beyond = std::abs (z) > 3.647f;
                const auto unit = z > 0.0f ? 1.0f : -1.0f;
                // The saturator once for the ladder input and once already scaled towards
                // the fourth stage, so that one multiply-add follows the division there.
                b = beyond ? unit : (y4 * fd_15) * q;
                y4_next = beyond ? _mul_add<fused> (unit, to_y4s[i], rest) : _mul_add<fused> (y4 * scaled_to_y4s[i], q, rest);
            }

            const auto u = _mul_add<fused> (b, feedbacks[i], a);
            const auto s1 = _mul_add<fused> (c1, u, x1);
            const auto s2 = _mul_add<fused> (c1, s1, x2);
            const auto s3 = _mul_add<fused> (c1, s2, x3);

            u_old = u;
            s1_old = s1;
            s2_old = s2;
            s3_old = s3;
            e1 = x1;
            e2 = _mul_add<fused> (c1, x1, x2);
            e3 = _mul_add<fused> (c1, e2, x3);
            x4_old = x4;
            y4 = y4_next;

            output (start + i, 1.2f * s2);
        }

        c1s[0] = c1s[count];
    }

    cutoff_ramp = p_ramp;
    resonance_ramp = k_ramp;
    state[0] = u_old;
    state[1] = s1_old;
    state[2] = s2_old;
    state[3] = s3_old;
    // The fourth stage as the steps compute it; without a sample run, unchanged.
    state[4] = n > 0 ? _mul_add<fused> (c1s[0], s3_old, x4_old) : y4;
}
} // namespace ormo
