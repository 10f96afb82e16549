#pragma once

#include "kick/render/FastMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ormo
{
/** The kick render's work on runs of samples, eight, four (or two) at a time where the
    processor allows, each giving to the last bit what the one-sample form beside it gives. None of
    them allocates or calls out of line. */
namespace render_kernels
{
    inline float limit (float x, float bound) noexcept { return std::min (std::max (x, -bound), bound); }

   #if ORMO_FAST_MATH_AVX2
    /** The AVX2 forms of the runs below: each makes the samples of a run four (or eight)
        at a time and returns how many it made; the run makes the rest. */
    namespace wide
    {
        ORMO_AVX2_FUNCTION inline int times (int j0, double rate, double* t, float* tf, int n) noexcept
        {
            int k = 0;
            const auto r = _mm256_set1_pd (rate);
            auto j = _mm256_set_pd ((double) j0 + 3.0, (double) j0 + 2.0, (double) j0 + 1.0, (double) j0);

            for (; k + 4 <= n; k += 4)
            {
                const auto v = _mm256_div_pd (j, r);
                _mm256_storeu_pd (t + k, v);
                _mm_storeu_ps (tf + k, _mm256_cvtpd_ps (v));
                j = _mm256_add_pd (j, _mm256_set1_pd (4.0));
            }

            return k;
        }
    } // namespace wide
   #endif

    /** t = j / rate in double and as a float, for the samples j0 .. j0 + n − 1. */
    inline void times (int j0, double rate, double* t, float* tf, int n) noexcept
    {
        int k = 0;
       #if ORMO_FAST_MATH_AVX2
        if (use_wide_vectors())
            k = wide::times (j0, rate, t, tf, n);
       #endif
       #if ORMO_FAST_MATH_SSE2
        const auto r = _mm_set1_pd (rate);
        for (; k + 2 <= n; k += 2)
        {
            const auto j = _mm_set_pd ((double) (j0 + k + 1), (double) (j0 + k));
            const auto v = _mm_div_pd (j, r);
            _mm_storeu_pd (t + k, v);
            const auto f = _mm_cvtpd_ps (v);
            tf[k] = _mm_cvtss_f32 (f);
            tf[k + 1] = _mm_cvtss_f32 (_mm_shuffle_ps (f, f, _MM_SHUFFLE (1, 1, 1, 1)));
        }
       #endif
        for (; k < n; ++k)
        {
            t[k] = (double) (j0 + k) / rate;
            tf[k] = (float) t[k];
        }
    }

   #if ORMO_FAST_MATH_AVX2
    namespace wide
    {
        ORMO_AVX2_FUNCTION inline int exp2_of_sums (float exponent, const float* q, float* out, int n) noexcept
        {
            int k = 0;
            const auto e = _mm_set1_ps (exponent);

            for (; k + 4 <= n; k += 4)
            {
                const auto sums = _mm_add_ps (e, _mm_loadu_ps (q + k));
                _mm_storeu_ps (out + k, _mm256_cvtpd_ps (exact_exp2 (_mm256_cvtps_pd (sums))));
            }

            return k;
        }

        /** `exp2_of_sums` for two or three exponents on the same run, side by side;
            returns how many samples of each it made. */
        template <int count>
        ORMO_AVX2_FUNCTION inline int exp2_of_sums (const float* exponents, const float* q, float* const* out, int n) noexcept
        {
            static_assert (count == 2 || count == 3);
            int k = 0;
            __m128 e[(size_t) count];
            for (int i = 0; i < count; ++i)
                e[i] = _mm_set1_ps (exponents[i]);

            for (; k + 4 <= n; k += 4)
            {
                const auto values = _mm_loadu_ps (q + k);
                __m256d powers[(size_t) count];
                for (int i = 0; i < count; ++i)
                    powers[i] = exact_exp2 (_mm256_cvtps_pd (_mm_add_ps (e[i], values)));
                for (int i = 0; i < count; ++i)
                    _mm_storeu_ps (out[i] + k, _mm256_cvtpd_ps (powers[i]));
            }

            return k;
        }

        ORMO_AVX2_FUNCTION inline int glue_factors (const float* glue, float* drive, float* level, int n) noexcept
        {
            int k = 0;
            const auto log2_10 = _mm256_set1_pd (3.32192809488736234787);

            for (; k + 4 <= n; k += 4)
            {
                const auto s_v = _mm_loadu_ps (glue + k);
                _mm_storeu_ps (drive + k, _mm256_cvtpd_ps (exact_exp2 (_mm256_mul_pd (_mm256_cvtps_pd (s_v), log2_10))));
                _mm_storeu_ps (level + k, _mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_set1_ps (0.2f), _mm_sqrt_ps (s_v))));
            }

            return k;
        }
    } // namespace wide
   #endif

    /** out[k] = 2^(exponent + q[k]), the sum rounded to float, the power once to float. */
    inline void exp2_of_sums (float exponent, const float* q, float* out, int n) noexcept
    {
        int k = 0;
       #if ORMO_FAST_MATH_AVX2
        if (use_wide_vectors())
            k = wide::exp2_of_sums (exponent, q, out, n);
       #endif
       #if ORMO_FAST_MATH_SSE2
        const auto e = _mm_set1_ps (exponent);
        for (; k + 4 <= n; k += 4)
        {
            const auto sums = _mm_add_ps (e, _mm_loadu_ps (q + k));
            const auto low = _mm_cvtpd_ps (exact_exp2 (_mm_cvtps_pd (sums)));
            const auto high = _mm_cvtpd_ps (exact_exp2 (_mm_cvtps_pd (_mm_movehl_ps (sums, sums))));
            _mm_storeu_ps (out + k, _mm_movelh_ps (low, high));
        }
       #endif
        for (; k < n; ++k)
            out[k] = exact_exp2 (exponent + q[k]);
    }

    /** `exp2_of_sums` for each of `count` exponents on the same run, into out[0 .. count − 1]:
        the same results, the powers of up to three worked out side by side. */
    inline void exp2_of_sums (const float* exponents, float* const* out, int count, const float* q, int n) noexcept
    {
        int k = 0;
       #if ORMO_FAST_MATH_AVX2
        if (use_wide_vectors() && count == 3)
            k = wide::exp2_of_sums<3> (exponents, q, out, n);
        else if (use_wide_vectors() && count == 2)
            k = wide::exp2_of_sums<2> (exponents, q, out, n);
       #endif
        for (int i = 0; i < count; ++i)
            exp2_of_sums (exponents[i], q + k, out[i] + k, n - k);
    }

    /** The glue's drive 10^s_v and its level factor 1 − 0.2 √s_v for each glue value. */
    inline void glue_factors (const float* glue, float* drive, float* level, int n) noexcept
    {
        // A glue that holds its value costs one power.
        if (n > 0 && std::all_of (glue, glue + n, [first = glue[0]] (float v) { return v == first; }))
        {
            std::fill (drive, drive + n, exact_exp10 (glue[0]));
            std::fill (level, level + n, 1.0f - 0.2f * std::sqrt (glue[0]));
            return;
        }

        int k = 0;
       #if ORMO_FAST_MATH_AVX2
        if (use_wide_vectors())
            k = wide::glue_factors (glue, drive, level, n);
       #endif
       #if ORMO_FAST_MATH_SSE2
        const auto log2_10 = _mm_set1_pd (3.32192809488736234787);
        for (; k + 4 <= n; k += 4)
        {
            const auto s_v = _mm_loadu_ps (glue + k);
            const auto low = _mm_cvtpd_ps (exact_exp2 (_mm_mul_pd (_mm_cvtps_pd (s_v), log2_10)));
            const auto high = _mm_cvtpd_ps (exact_exp2 (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (s_v, s_v)), log2_10)));
            _mm_storeu_ps (drive + k, _mm_movelh_ps (low, high));
            _mm_storeu_ps (level + k, _mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_set1_ps (0.2f), _mm_sqrt_ps (s_v))));
        }
       #endif
        for (; k < n; ++k)
        {
            drive[k] = exact_exp10 (glue[k]);
            level[k] = 1.0f - 0.2f * std::sqrt (glue[k]);
        }
    }

   #if ORMO_FAST_MATH_AVX2
    namespace wide
    {
        /** A moving fade's pairs, four at a time; returns how many it made. */
        ORMO_AVX2_FUNCTION inline int fade_pairs (double centre, double scale, const double* t, int n, float* a, float* b) noexcept
        {
            int k = 0;
            const auto c = _mm256_set1_pd (centre);
            const auto s = _mm256_set1_pd (scale);
            const auto half = _mm256_set1_pd (0.5);
            const auto zero = _mm256_setzero_pd();
            const auto one = _mm256_set1_pd (1.0);

            // 0.5 ∓ 0.5 x reaches 1 or 0 exactly at x = ∓1 and only goes on beyond: held
            // within 0 .. 1 it gives the settled values there. The bounds first, so that a
            // NaN passes as it does in `pair`.
            for (; k + 4 <= n; k += 4)
            {
                const auto x = _mm256_mul_pd (_mm256_sub_pd (_mm256_loadu_pd (t + k), c), s);
                const auto h = _mm256_mul_pd (half, x);
                const auto va = _mm256_min_pd (one, _mm256_max_pd (zero, _mm256_sub_pd (half, h)));
                const auto vb = _mm256_min_pd (one, _mm256_max_pd (zero, _mm256_add_pd (half, h)));
                _mm_storeu_ps (a + k, _mm256_cvtpd_ps (va));
                _mm_storeu_ps (b + k, _mm256_cvtpd_ps (vb));
            }

            return k;
        }

        /** Eight layer reads at a time as `LayerReader::read` makes them (the cubic's
            coefficients for all eight in one register each); returns how many it made. */
        ORMO_AVX2_FUNCTION inline int layer_reads (const float* data, double length, float gain, const double* positions,
                                                   float* out, int n) noexcept
        {
            int k = 0;
            const auto zero = _mm256_setzero_pd();
            const auto end = _mm256_set1_pd (length);
            const auto gains = _mm_set1_ps (gain);

            for (; k + 8 <= n; k += 8)
            {
                // Positions outside read at 0 (the data always has four samples there) and
                // are masked out afterwards; a NaN position is outside.
                const auto pos_a = _mm256_loadu_pd (positions + k);
                const auto pos_b = _mm256_loadu_pd (positions + k + 4);
                const auto mask_a = _mm256_and_pd (_mm256_cmp_pd (pos_a, zero, _CMP_GE_OS), _mm256_cmp_pd (pos_a, end, _CMP_LE_OS));
                const auto mask_b = _mm256_and_pd (_mm256_cmp_pd (pos_b, zero, _CMP_GE_OS), _mm256_cmp_pd (pos_b, end, _CMP_LE_OS));
                const auto inside_a = _mm256_and_pd (pos_a, mask_a);
                const auto inside_b = _mm256_and_pd (pos_b, mask_b);
                const auto index_a = _mm256_cvttpd_epi32 (inside_a);
                const auto index_b = _mm256_cvttpd_epi32 (inside_b);
                const auto f_a = _mm256_sub_pd (inside_a, _mm256_cvtepi32_pd (index_a));
                const auto f_b = _mm256_sub_pd (inside_b, _mm256_cvtepi32_pd (index_b));

                // Each sample's four neighbours in one load, samples k .. k + 3 in the low
                // halves and k + 4 .. k + 7 in the high ones; then one register per neighbour.
                const auto row = [data] (int low, int high) ORMO_AVX2_FUNCTION {
                    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (data + low)), _mm_loadu_ps (data + high), 1);
                };
                const auto r0 = row (_mm_cvtsi128_si32 (index_a), _mm_cvtsi128_si32 (index_b));
                const auto r1 = row (_mm_extract_epi32 (index_a, 1), _mm_extract_epi32 (index_b, 1));
                const auto r2 = row (_mm_extract_epi32 (index_a, 2), _mm_extract_epi32 (index_b, 2));
                const auto r3 = row (_mm_extract_epi32 (index_a, 3), _mm_extract_epi32 (index_b, 3));
                const auto t0 = _mm256_castps_pd (_mm256_unpacklo_ps (r0, r1));
                const auto t1 = _mm256_castps_pd (_mm256_unpacklo_ps (r2, r3));
                const auto t2 = _mm256_castps_pd (_mm256_unpackhi_ps (r0, r1));
                const auto t3 = _mm256_castps_pd (_mm256_unpackhi_ps (r2, r3));
                const auto x0 = _mm256_castpd_ps (_mm256_unpacklo_pd (t0, t1));
                const auto x1 = _mm256_castpd_ps (_mm256_unpackhi_pd (t0, t1));
                const auto x2 = _mm256_castpd_ps (_mm256_unpacklo_pd (t2, t3));
                const auto x3 = _mm256_castpd_ps (_mm256_unpackhi_pd (t2, t3));

                const auto c1 = _mm256_mul_ps (_mm256_set1_ps (0.5f), _mm256_sub_ps (x2, x0));
                const auto c2 = _mm256_sub_ps (
                    _mm256_add_ps (_mm256_sub_ps (x0, _mm256_mul_ps (_mm256_set1_ps (2.5f), x1)), _mm256_mul_ps (_mm256_set1_ps (2.0f), x2)),
                    _mm256_mul_ps (_mm256_set1_ps (0.5f), x3));
                const auto c3 = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (1.5f), _mm256_sub_ps (x1, x2)),
                                               _mm256_mul_ps (_mm256_set1_ps (0.5f), _mm256_sub_ps (x3, x0)));

                // The cubic in double, four samples at a time; outside positions give 0.
                const auto read_half = [] (__m128 v1, __m128 k1, __m128 k2, __m128 k3, __m256d f, __m256d mask, __m128 g,
                                           float* to) ORMO_AVX2_FUNCTION {
                    const auto p = _mm256_add_pd (_mm256_cvtps_pd (k2), _mm256_mul_pd (f, _mm256_cvtps_pd (k3)));
                    const auto q = _mm256_add_pd (_mm256_cvtps_pd (k1), _mm256_mul_pd (f, p));
                    const auto v = _mm256_cvtpd_ps (_mm256_add_pd (_mm256_cvtps_pd (v1), _mm256_mul_pd (f, q)));

                    // The low half of each lane's 64-bit mask, in order.
                    const auto wide_mask = _mm256_castpd_ps (mask);
                    const auto mask4 = _mm_shuffle_ps (_mm256_castps256_ps128 (wide_mask), _mm256_extractf128_ps (wide_mask, 1),
                                                       _MM_SHUFFLE (2, 0, 2, 0));
                    _mm_storeu_ps (to, _mm_and_ps (mask4, _mm_mul_ps (v, g)));
                };
                const auto low = [] (__m256 v) ORMO_AVX2_FUNCTION { return _mm256_castps256_ps128 (v); };
                const auto high = [] (__m256 v) ORMO_AVX2_FUNCTION { return _mm256_extractf128_ps (v, 1); };
                read_half (low (x1), low (c1), low (c2), low (c3), f_a, mask_a, gains, out + k);
                read_half (high (x1), high (c1), high (c2), high (c3), f_b, mask_b, gains, out + k + 4);
            }

            return k;
        }
    } // namespace wide
   #endif

    /** A cross-fade of a length centred on a time. */
    struct Fade
    {
        Fade (float centre_, float length_, double rate) noexcept
            : centre ((double) centre_), hard (length_ == 0.0f), scale (2.0 / (double) length_)
        {
            // Samples before `first_moving` are surely before the fade, those after
            // `last_moving` surely past it (a sample of margin for the rounding of t).
            const auto half = 0.5 * (double) length_;
            const auto from = std::floor ((centre - half) * rate) - 1.0;
            const auto to = std::ceil ((centre + half) * rate) + 1.0;
            first_moving = from > 0.0 ? (from < 2.0e9 ? (int) from : 2000000000) : 0;
            last_moving = to > 0.0 ? (to < 2.0e9 ? (int) to : 2000000000) : 0;

            // A length that is negative or not a number leaves nothing settled.
            if (! (std::isfinite (centre) && std::isfinite ((double) length_) && length_ >= 0.0f))
            {
                first_moving = 0;
                last_moving = 2000000000;
            }
        }

        /** The pair of gains at time t. */
        inline void pair (double t, float& a, float& b) const noexcept
        {
            if (hard)
            {
                const bool before = t <= centre;
                a = before ? 1.0f : 0.0f;
                b = before ? 0.0f : 1.0f;
                return;
            }

            const auto x = (t - centre) * scale;

            if (x <= -1.0)
            {
                a = 1.0f;
                b = 0.0f;
            }
            else if (x >= 1.0)
            {
                a = 0.0f;
                b = 1.0f;
            }
            else
            {
                a = (float) (0.5 - 0.5 * x);
                b = (float) (0.5 + 0.5 * x);
            }
        }

        /** The pairs for a run of increasing times from sample j0 on; a fade is monotonic in
            time, so a run whose two ends agree on a settled side is settled throughout. */
        inline void pairs (int j0, const double* t, int n, float* a, float* b) const noexcept
        {
            if (j0 + n - 1 < first_moving || j0 > last_moving)
            {
                const bool before = j0 + n - 1 < first_moving;
                std::fill (a, a + n, before ? 1.0f : 0.0f);
                std::fill (b, b + n, before ? 0.0f : 1.0f);
                return;
            }

            float a_first, b_first, a_last, b_last;
            pair (t[0], a_first, b_first);
            pair (t[n - 1], a_last, b_last);

            const bool settled_first = (a_first == 1.0f && b_first == 0.0f) || (a_first == 0.0f && b_first == 1.0f);

            if (settled_first && a_first == a_last && b_first == b_last)
            {
                std::fill (a, a + n, a_first);
                std::fill (b, b + n, b_first);
                return;
            }

            int k = 0;
           #if ORMO_FAST_MATH_AVX2
            if (! hard && use_wide_vectors())
                k = wide::fade_pairs (centre, scale, t, n, a, b);
           #endif
           #if ORMO_FAST_MATH_SSE2
            if (! hard)
            {
                const auto c = _mm_set1_pd (centre);
                const auto s = _mm_set1_pd (scale);
                const auto half = _mm_set1_pd (0.5);
                const auto one = _mm_set1_pd (1.0);
                const auto minus_one = _mm_set1_pd (-1.0);

                for (; k + 2 <= n; k += 2)
                {
                    const auto x = _mm_mul_pd (_mm_sub_pd (_mm_loadu_pd (t + k), c), s);
                    const auto before = _mm_cmple_pd (x, minus_one);
                    const auto after = _mm_andnot_pd (before, _mm_cmpge_pd (x, one));
                    const auto moving = _mm_andnot_pd (_mm_or_pd (before, after), _mm_castsi128_pd (_mm_set1_epi32 (-1)));
                    const auto va = _mm_or_pd (_mm_and_pd (moving, _mm_sub_pd (half, _mm_mul_pd (half, x))), _mm_and_pd (before, one));
                    const auto vb = _mm_or_pd (_mm_and_pd (moving, _mm_add_pd (half, _mm_mul_pd (half, x))), _mm_and_pd (after, one));
                    const auto fa = _mm_cvtpd_ps (va);
                    const auto fb = _mm_cvtpd_ps (vb);
                    _mm_storel_pi (reinterpret_cast<__m64*> (a + k), fa);
                    _mm_storel_pi (reinterpret_cast<__m64*> (b + k), fb);
                }
            }
           #endif
            for (; k < n; ++k)
                pair (t[k], a[k], b[k]);
        }

        double centre;
        bool hard;
        double scale;
        int first_moving = 0;
        int last_moving = 0;
    };

    /** One layer as the render reads it. */
    struct LayerReader
    {
        const float* data = nullptr;
        double length = 0.0;
        double position_at_zero = 0.0; // (offset + phase) × rate − start
        double position_per_step = 0.0; // the layer's rate / the render's rate
        float gain = 0.0f;
        float pitch_exponent = 0.0f;
        bool active = false;

        /** The layer's value at a play position, times its gain; 0 outside the stored
            samples: the cubic between the samples at n + 1 and n + 2, its coefficients in
            float, the cubic itself in double. */
        inline float read (double pos) const noexcept
        {
            // Written so that a NaN position reads as outside.
            if (! (pos >= 0.0 && pos <= length))
                return 0.0f;

            const auto n = (int) pos;
            const auto f = pos - (double) n;
            const auto* s = data + n;
            const auto x0 = s[0];
            const auto x1 = s[1];
            const auto x2 = s[2];
            const auto x3 = s[3];
            const auto c1 = 0.5f * (x2 - x0);
            const auto c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
            const auto c3 = 1.5f * (x1 - x2) + 0.5f * (x3 - x0);
            return (float) ((double) x1 + f * ((double) c1 + f * ((double) c2 + f * (double) c3))) * gain;
        }

        /** `read` for n positions. */
        inline void read (const double* positions, float* out, int n) const noexcept
        {
            int k = 0;
           #if ORMO_FAST_MATH_AVX2
            if (use_wide_vectors())
                k = wide::layer_reads (data, length, gain, positions, out, n);
           #endif
           #if ORMO_FAST_MATH_SSE2
            const auto zero = _mm_setzero_pd();
            const auto end = _mm_set1_pd (length);

            // Positions outside read at 0 (the data always has four samples there) and are
            // masked out afterwards; a NaN position is outside.
            const auto place = [&] (__m128d pos, __m128d& mask, __m128i& index, __m128d& fraction) {
                mask = _mm_and_pd (_mm_cmpge_pd (pos, zero), _mm_cmple_pd (pos, end));
                const auto inside = _mm_and_pd (pos, mask);
                index = _mm_cvttpd_epi32 (inside);
                fraction = _mm_sub_pd (inside, _mm_cvtepi32_pd (index));
            };

            for (; k + 4 <= n; k += 4)
            {
                __m128d mask_01, mask_23, f_01, f_23;
                __m128i i_01, i_23;
                place (_mm_loadu_pd (positions + k), mask_01, i_01, f_01);
                place (_mm_loadu_pd (positions + k + 2), mask_23, i_23, f_23);

                // Each sample's four neighbours in one load, then one register per neighbour.
                auto x0 = _mm_loadu_ps (data + _mm_cvtsi128_si32 (i_01));
                auto x1 = _mm_loadu_ps (data + _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i_01, _MM_SHUFFLE (1, 1, 1, 1))));
                auto x2 = _mm_loadu_ps (data + _mm_cvtsi128_si32 (i_23));
                auto x3 = _mm_loadu_ps (data + _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i_23, _MM_SHUFFLE (1, 1, 1, 1))));
                _MM_TRANSPOSE4_PS (x0, x1, x2, x3);

                const auto c1 = _mm_mul_ps (_mm_set1_ps (0.5f), _mm_sub_ps (x2, x0));
                const auto c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (x0, _mm_mul_ps (_mm_set1_ps (2.5f), x1)), _mm_mul_ps (_mm_set1_ps (2.0f), x2)),
                                            _mm_mul_ps (_mm_set1_ps (0.5f), x3));
                const auto c3 = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (x1, x2)), _mm_mul_ps (_mm_set1_ps (0.5f), _mm_sub_ps (x3, x0)));

                const auto cubic = [] (__m128 v1, __m128 k1, __m128 k2, __m128 k3, __m128d f) {
                    const auto p = _mm_add_pd (_mm_cvtps_pd (k2), _mm_mul_pd (f, _mm_cvtps_pd (k3)));
                    const auto q = _mm_add_pd (_mm_cvtps_pd (k1), _mm_mul_pd (f, p));
                    return _mm_cvtpd_ps (_mm_add_pd (_mm_cvtps_pd (v1), _mm_mul_pd (f, q)));
                };
                const auto high = [] (__m128 v) { return _mm_movehl_ps (v, v); };

                const auto v = _mm_movelh_ps (cubic (x1, c1, c2, c3, f_01), cubic (high (x1), high (c1), high (c2), high (c3), f_23));
                const auto mask = _mm_shuffle_ps (_mm_castpd_ps (mask_01), _mm_castpd_ps (mask_23), _MM_SHUFFLE (2, 0, 2, 0));
                _mm_storeu_ps (out + k, _mm_and_ps (mask, _mm_mul_ps (v, _mm_set1_ps (gain))));
            }
           #endif
            for (; k < n; ++k)
                out[k] = read (positions[k]);
        }
    };

   #if ORMO_FAST_MATH_AVX2
    namespace wide
    {
        /** `glue` eight samples at a time, the same operations as its four-lane form;
            returns how many it made. */
        ORMO_AVX2_FUNCTION inline int glue (const float* y, const float* glue, const float* glue_drive, const float* level,
                                            const float* fade, bool clip, float* out, int n) noexcept
        {
            int k = 0;
            const auto zero = _mm256_setzero_ps();
            const auto tenth = _mm256_set1_ps (0.1f);
            const auto ten = _mm256_set1_ps (10.0f);
            const auto five = _mm256_set1_ps (5.0f);
            const auto one = _mm256_set1_ps (1.0f);
            const auto minus_one = _mm256_set1_ps (-1.0f);

            for (; k + 8 <= n; k += 8)
            {
                const auto dry = _mm256_loadu_ps (y + k);
                const auto s_v = _mm256_loadu_ps (glue + k);
                const auto wet = fast_tanh (_mm256_mul_ps (_mm256_loadu_ps (glue_drive + k), dry));
                const auto blend = _mm256_add_ps (dry, _mm256_mul_ps (_mm256_mul_ps (ten, s_v), _mm256_sub_ps (wet, dry)));

                auto s = _mm256_blendv_ps (wet, blend, _mm256_cmp_ps (s_v, tenth, _CMP_LT_OS));
                s = _mm256_blendv_ps (s, dry, _mm256_cmp_ps (s_v, zero, _CMP_EQ_OQ));

                auto value = _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (_mm256_loadu_ps (level + k), s), _mm256_loadu_ps (fade + k)), five);

                if (clip)
                    value = _mm256_min_ps (one, _mm256_max_ps (minus_one, value));

                _mm256_storeu_ps (out + k, value);
            }

            return k;
        }
    } // namespace wide
   #endif

    /** Glue, output level, fade-out and clip for a run of samples: with glue s_v the
        signal y becomes tanh (10^s_v · y), blended with the dry signal below s_v = 0.1
        (s_v = 0 is the dry signal itself); then level × that × fade × 5, limited to ±1
        with the clip. */
    inline void glue (const float* y, const float* glue, const float* glue_drive, const float* level,
                      const float* fade, bool clip, float* out, int n) noexcept
    {
        int k = 0;

        if (std::all_of (glue, glue + n, [] (float v) { return v == 0.0f; }))
        {
            for (; k < n; ++k)
            {
                const auto value = level[k] * y[k] * fade[k] * 5.0f;
                out[k] = clip ? limit (value, 1.0f) : value;
            }

            return;
        }

       #if ORMO_FAST_MATH_AVX2
        if (use_wide_vectors())
            k = wide::glue (y, glue, glue_drive, level, fade, clip, out, n);
       #endif
       #if ORMO_FAST_MATH_SSE2
        const auto zero = _mm_setzero_ps();
        const auto tenth = _mm_set1_ps (0.1f); // (double) s_v < 0.1 exactly when s_v < 0.1f
        const auto ten = _mm_set1_ps (10.0f);
        const auto five = _mm_set1_ps (5.0f);
        const auto one = _mm_set1_ps (1.0f);
        const auto minus_one = _mm_set1_ps (-1.0f);

        for (; k + 4 <= n; k += 4)
        {
            const auto dry = _mm_loadu_ps (y + k);
            const auto s_v = _mm_loadu_ps (glue + k);
            const auto wet = fast_tanh (_mm_mul_ps (_mm_loadu_ps (glue_drive + k), dry));
            const auto blend = _mm_add_ps (dry, _mm_mul_ps (_mm_mul_ps (ten, s_v), _mm_sub_ps (wet, dry)));

            const auto below_tenth = _mm_cmplt_ps (s_v, tenth);
            auto s = _mm_or_ps (_mm_and_ps (below_tenth, blend), _mm_andnot_ps (below_tenth, wet));
            const auto is_dry = _mm_cmpeq_ps (s_v, zero);
            s = _mm_or_ps (_mm_and_ps (is_dry, dry), _mm_andnot_ps (is_dry, s));

            auto value = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (level + k), s), _mm_loadu_ps (fade + k)), five);

            // The bounds first: a NaN passes, as it does through `limit`, and the guard
            // after the glue makes it 0 (it must not become full scale here).
            if (clip)
                value = _mm_min_ps (one, _mm_max_ps (minus_one, value));

            _mm_storeu_ps (out + k, value);
        }
       #endif

        for (; k < n; ++k)
        {
            const auto s_v = glue[k];
            const auto dry = y[k];
            auto s = dry;

            if (s_v != 0.0f)
            {
                s = fast_tanh (glue_drive[k] * dry);

                if ((double) s_v < 0.1)
                    s = dry + 10.0f * s_v * (s - dry);
            }

            auto value = level[k] * s * fade[k] * 5.0f;

            if (clip)
                value = limit (value, 1.0f);

            out[k] = value;
        }
    }
    /** Sets every value that is not a finite number to 0; four at a time where it can. */
    inline void zero_non_finite (float* x, int n) noexcept
    {
        int k = 0;
       #if ORMO_FAST_MATH_SSE2
        // |x| <= the largest float is false for infinities and NaN.
        const auto largest = _mm_set1_ps (std::numeric_limits<float>::max());
        const auto sign_bit = _mm_set1_ps (-0.0f);

        for (; k + 4 <= n; k += 4)
        {
            const auto v = _mm_loadu_ps (x + k);
            _mm_storeu_ps (x + k, _mm_and_ps (v, _mm_cmple_ps (_mm_andnot_ps (sign_bit, v), largest)));
        }
       #endif
        for (; k < n; ++k)
            if (! std::isfinite (x[k]))
                x[k] = 0.0f;
    }
} // namespace render_kernels
} // namespace ormo
