#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

#if ! (defined(__SSE2__) || defined(_M_X64))
 #error "the four-lane helpers need SSE2"
#endif
#include <emmintrin.h>

namespace ormo
{
/** The process-wide record of the SIMD self-test. */
class SIMD
{
public:
    SIMD() = delete;

    static inline std::atomic<int> _nbr_checks_performed { 0 };
    static inline std::atomic<bool> _has_errors { false };
    static inline std::atomic<bool> _has_performed_checks { false };

    /** Counts one check; a failed one writes a static error line and marks the test failed. */
    static void check_condition (bool ok, const juce::String& what);

    /** The 23 checks of the four-lane helpers, in their fixed order, each through
        check_condition. Running them once per process and reporting is the caller's. */
    static void run_self_test_checks();
};

// Four lanes of single-precision floats or 32-bit integers in one SSE register.
// Pure, allocation-free and lock-free: fine on any thread, the audio thread included.

static const __m128 simd_one = _mm_set1_ps (1.0f);
static const __m128 simd_two = _mm_set1_ps (2.0f);
static const __m128 simd_0418946 = _mm_set1_ps (0.41894633f);

inline __m128 simd_set (float l0, float l1, float l2, float l3) noexcept { return _mm_setr_ps (l0, l1, l2, l3); }
inline __m128 simd_set (float all) noexcept { return _mm_set1_ps (all); }
inline __m128i simd_int (int l0, int l1, int l2, int l3) noexcept { return _mm_setr_epi32 (l0, l1, l2, l3); }

inline std::array<float, 4> simd_lanes (__m128 v) noexcept
{
    alignas (16) std::array<float, 4> lanes;
    _mm_store_ps (lanes.data(), v);
    return lanes;
}

inline std::array<int, 4> simd_lanes (__m128i v) noexcept
{
    alignas (16) std::array<int, 4> lanes;
    _mm_store_si128 (reinterpret_cast<__m128i*> (lanes.data()), v);
    return lanes;
}

inline __m128 simd_sqrt (__m128 x) noexcept { return _mm_sqrt_ps (x); }
inline __m128 simd_div (__m128 n, __m128 d) noexcept { return _mm_div_ps (n, d); }

/** To the nearest integer (the processor's default rounding, halves to even). */
inline __m128i simd_round_to_int (__m128 x) noexcept { return _mm_cvtps_epi32 (x); }

/** Toward zero; valid for |x| below 2^31. */
inline __m128 simd_trunc (__m128 x) noexcept { return _mm_cvtepi32_ps (_mm_cvttps_epi32 (x)); }

// Lane masks: all bits set where the comparison holds.
inline __m128 simd_eq (__m128 a, __m128 b) noexcept { return _mm_cmpeq_ps (a, b); }
inline __m128 simd_neq (__m128 a, __m128 b) noexcept { return _mm_cmpneq_ps (a, b); }
inline __m128 simd_gt (__m128 a, __m128 b) noexcept { return _mm_cmpgt_ps (a, b); }
inline __m128 simd_lt (__m128 a, __m128 b) noexcept { return _mm_cmplt_ps (a, b); }
inline __m128 simd_gteq (__m128 a, __m128 b) noexcept { return _mm_cmpge_ps (a, b); }
inline __m128 simd_lteq (__m128 a, __m128 b) noexcept { return _mm_cmple_ps (a, b); }

/** Per lane: if_true where the mask is set, else if_false. */
inline __m128 simd_iff (__m128 mask, __m128 if_true, __m128 if_false) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, if_true), _mm_andnot_ps (mask, if_false));
}

inline __m128 simd_max (__m128 a, __m128 b) noexcept { return _mm_max_ps (a, b); }
inline __m128 simd_min (__m128 a, __m128 b) noexcept { return _mm_min_ps (a, b); }
inline __m128 simd_abs (__m128 x) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
inline __m128 simd_minus (__m128 x) noexcept { return _mm_xor_ps (_mm_set1_ps (-0.0f), x); }
inline __m128 simd_limit (__m128 x, __m128 low, __m128 high) noexcept { return _mm_min_ps (_mm_max_ps (x, low), high); }

/** (1 - x²)² / (1 + 0.41894633·x²) for x in -1..1, close to cos²(π·x/2). The division
    uses the reciprocal estimate refined by one Newton step. */
inline __m128 fast_hann_pm1 (__m128 x) noexcept
{
    const auto x2 = _mm_mul_ps (x, x);
    const auto n = _mm_add_ps (_mm_mul_ps (x2, _mm_sub_ps (x2, simd_two)), simd_one);
    const auto d = _mm_add_ps (simd_one, _mm_mul_ps (simd_0418946, x2));
    const auto r = _mm_rcp_ps (d);
    const auto q = _mm_mul_ps (n, r);
    return _mm_add_ps (q, _mm_mul_ps (_mm_sub_ps (n, _mm_mul_ps (d, q)), r));
}
} // namespace ormo
