#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define ORMO_FAST_MATH_SSE2 1
#endif

// Runs of samples also have forms for processors with AVX2, chosen while running: the
// same operations in the same order on four doubles (or eight floats) at once, so each
// lane gives exactly what the two-lane form gives. Only the serial loops of the ladder and
// of the crossover have forms with fused multiply-adds (which round once where a product
// and a sum round twice): their feedback paths are what a render waits for.
#if ORMO_FAST_MATH_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
 #define ORMO_FAST_MATH_AVX2 1
 #define ORMO_AVX2_FUNCTION __attribute__ ((target ("avx2")))
 #define ORMO_FAST_MATH_FMA 1
 #define ORMO_FMA_FUNCTION __attribute__ ((target ("avx2,fma")))
#endif

#if defined(__GNUC__) || defined(__clang__)
 #define ORMO_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
 #define ORMO_ALWAYS_INLINE inline
#endif

namespace ormo
{
/** e^x − 1 for x in about -87..88, within a few units in the last place also near 0,
    where e^x − 1 would cancel; branch-free and inline (no library call), so that loops
    keep their values in registers. */
inline float fast_expm1 (float x) noexcept
{
    // Rounds to the nearest integer by the float format itself: exact for |x| < 2^22.
    constexpr float round_magic = 12582912.0f; // 1.5 × 2^23
    const auto n = (x * 1.44269504088896341f + round_magic) - round_magic;
    auto r = x - n * 0.693359375f;
    r = r - n * -2.12194440e-4f;
    const auto r2 = r * r;
    const auto p = ((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                    + 1.6666665459e-1f) * r
                   + 5.0000001201e-1f;

    // e^r − 1 without the 1; 2^n as a float built from its exponent bits.
    const auto e_r_minus_1 = p * r2 + r;
    const auto bits = (std::uint32_t) ((std::int32_t) n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return scale * e_r_minus_1 + (scale - 1.0f);
}

/** tanh x as (e^2|x| − 1) / (e^2|x| + 1), branch-free, within a few units in the last
    place; 9 and beyond give the value of 9, where tanh already rounds to 1 in float. */
inline float fast_tanh (float x) noexcept
{
    const auto a = std::min (std::abs (x), 9.0f);
    const auto m = fast_expm1 (2.0f * a);
    return std::copysign (m / (m + 2.0f), x);
}

namespace detail
{
    /** 2^(j / 64) for j = 0 .. 63, each the nearest double. */
    alignas (64) constexpr double exp2_steps[64] = {
        0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
        0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
        0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
        0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
        0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
        0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
        0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
        0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
        0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
        0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
        0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
        0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
        0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
        0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
        0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
        0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
    };

    /** 1.5 × 2^52: added to a double below 2^51 in size, it rounds it to an integer that
        then stands in the low bits of the sum. */
    constexpr double round_magic = 6755399441055744.0;

    /** round_magic / 64: added to a double, it rounds it to a multiple of 1/64, whose
        64-fold then stands in the low bits of the sum. */
    constexpr double round_magic_64ths = 105553116266496.0;

    /** 2^r for |r| <= 1/128: its series to the fourth power, error below 5e-14. */
    constexpr double exp2_c1 = 0.6931471805599453, exp2_c2 = 0.24022650695910072, exp2_c3 = 0.05550410866482158,
                     exp2_c4 = 0.009618129107628477;
} // namespace detail

/** 2^q rounded to float, computed in double precision (2^(k/64) from a table times a
    short series for the rest, error below 1e-13), so it rounds to the same float as the
    library's exp2f and powf (2, q) for all but about one q in a million, which then
    differ by one unit in the last place. For q in about -126..127; inline, no library
    call. */
inline float exact_exp2 (double d) noexcept
{
    // k = round (64 q): q = k / 64 + r exactly, with |r| <= 1/128.
    const auto shifted = d * 64.0 + detail::round_magic;
    const auto k = shifted - detail::round_magic;
    const auto r = d - k * (1.0 / 64.0);
    const auto p = 1.0 + r * (detail::exp2_c1 + r * (detail::exp2_c2 + r * (detail::exp2_c3 + r * detail::exp2_c4)));

    // The low bits of the sum hold k: its lowest six pick the table entry, the rest give
    // the power of two, made from its exponent bits.
    std::uint64_t low_bits;
    std::memcpy (&low_bits, &shifted, sizeof low_bits);
    const auto bits = ((low_bits >> 6) + 1023) << 52; // only floor (k / 64) + 1023 survives the shift
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return (float) (detail::exp2_steps[low_bits & 63] * p * scale);
}

inline float exact_exp2 (float q) noexcept { return exact_exp2 ((double) q); }

/** 10^x rounded to float as `exact_exp2` rounds 2^q, so that, like it, it agrees with the
    library's powf (10, x) for all but rare x; for x in about -37..38. */
inline float exact_exp10 (float x) noexcept { return exact_exp2 ((double) x * 3.32192809488736234787); }

#if ORMO_FAST_MATH_SSE2
/** `fast_expm1` on four values at once, with the same operations in the same order, so
    each lane gives exactly what `fast_expm1` gives. */
inline __m128 fast_expm1 (__m128 x) noexcept
{
    const auto round_magic = _mm_set1_ps (12582912.0f);
    const auto n = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504088896341f)), round_magic), round_magic);
    auto r = _mm_sub_ps (x, _mm_mul_ps (n, _mm_set1_ps (0.693359375f)));
    r = _mm_sub_ps (r, _mm_mul_ps (n, _mm_set1_ps (-2.12194440e-4f)));
    const auto r2 = _mm_mul_ps (r, r);
    auto p = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.9875691500e-4f), r), _mm_set1_ps (1.3981999507e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (8.3334519073e-3f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (4.1665795894e-2f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (1.6666665459e-1f));
    p = _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (5.0000001201e-1f));

    const auto e_r_minus_1 = _mm_add_ps (_mm_mul_ps (p, r2), r);
    const auto bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23);
    const auto scale = _mm_castsi128_ps (bits);
    return _mm_add_ps (_mm_mul_ps (scale, e_r_minus_1), _mm_sub_ps (scale, _mm_set1_ps (1.0f)));
}

/** `exact_exp2` on two values at once, before the rounding to float: each lane, converted
    with _mm_cvtpd_ps, gives exactly what `exact_exp2` gives. */
inline __m128d exact_exp2 (__m128d d) noexcept
{
    // d + 1.5 × 2^46 rounds d to a multiple of 1/64 exactly as 64 d + 1.5 × 2^52 rounds
    // 64 d to an integer (the two sums differ by a power of two), with the same low bits:
    // two operations fewer on the path to the result.
    const auto round_magic = _mm_set1_pd (detail::round_magic_64ths);
    const auto shifted = _mm_add_pd (d, round_magic);
    const auto r = _mm_sub_pd (d, _mm_sub_pd (shifted, round_magic));

    auto p = _mm_add_pd (_mm_set1_pd (detail::exp2_c3), _mm_mul_pd (r, _mm_set1_pd (detail::exp2_c4)));
    p = _mm_add_pd (_mm_set1_pd (detail::exp2_c2), _mm_mul_pd (r, p));
    p = _mm_add_pd (_mm_set1_pd (detail::exp2_c1), _mm_mul_pd (r, p));
    p = _mm_add_pd (_mm_set1_pd (1.0), _mm_mul_pd (r, p));

    const auto low_bits = _mm_castpd_si128 (shifted);
    const auto steps = _mm_set_pd (detail::exp2_steps[_mm_cvtsi128_si32 (_mm_shuffle_epi32 (low_bits, _MM_SHUFFLE (2, 2, 2, 2))) & 63],
                                   detail::exp2_steps[_mm_cvtsi128_si32 (low_bits) & 63]);
    const auto bits = _mm_slli_epi64 (_mm_add_epi64 (_mm_srli_epi64 (low_bits, 6), _mm_set1_epi64x (1023)), 52);
    return _mm_mul_pd (_mm_mul_pd (steps, p), _mm_castsi128_pd (bits));
}

#if ORMO_FAST_MATH_AVX2
/** `exact_exp2` on four values at once, before the rounding to float: each lane, converted
    with _mm256_cvtpd_ps, gives exactly what `exact_exp2` gives. */
ORMO_AVX2_FUNCTION inline __m256d exact_exp2 (__m256d d) noexcept
{
    // Rounded as the two-lane form rounds.
    const auto round_magic = _mm256_set1_pd (detail::round_magic_64ths);
    const auto shifted = _mm256_add_pd (d, round_magic);
    const auto r = _mm256_sub_pd (d, _mm256_sub_pd (shifted, round_magic));

    auto p = _mm256_add_pd (_mm256_set1_pd (detail::exp2_c3), _mm256_mul_pd (r, _mm256_set1_pd (detail::exp2_c4)));
    p = _mm256_add_pd (_mm256_set1_pd (detail::exp2_c2), _mm256_mul_pd (r, p));
    p = _mm256_add_pd (_mm256_set1_pd (detail::exp2_c1), _mm256_mul_pd (r, p));
    p = _mm256_add_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (r, p));

    // The table entries by plain loads: a gather is slow on many processors.
    const auto low_bits = _mm256_castpd_si256 (shifted);
    alignas (32) std::int64_t index[4];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (index), _mm256_and_si256 (low_bits, _mm256_set1_epi64x (63)));
    const auto steps = _mm256_set_pd (detail::exp2_steps[index[3]], detail::exp2_steps[index[2]], detail::exp2_steps[index[1]],
                                      detail::exp2_steps[index[0]]);
    const auto bits = _mm256_slli_epi64 (_mm256_add_epi64 (_mm256_srli_epi64 (low_bits, 6), _mm256_set1_epi64x (1023)), 52);
    return _mm256_mul_pd (_mm256_mul_pd (steps, p), _mm256_castsi256_pd (bits));
}
#endif

/** `fast_tanh` on four values at once; each lane gives exactly what `fast_tanh` gives. */
inline __m128 fast_tanh (__m128 x) noexcept
{
    const auto sign_bit = _mm_set1_ps (-0.0f);
    // 9 first: a NaN passes, as it does through std::min in the one-sample form.
    const auto a = _mm_min_ps (_mm_set1_ps (9.0f), _mm_andnot_ps (sign_bit, x));
    const auto m = fast_expm1 (_mm_add_ps (a, a));
    const auto t = _mm_div_ps (m, _mm_add_ps (m, _mm_set1_ps (2.0f)));
    return _mm_or_ps (t, _mm_and_ps (sign_bit, x));
}
#endif

#if ORMO_FAST_MATH_AVX2
/** `fast_expm1` on eight values at once, each lane exactly what `fast_expm1` gives. */
ORMO_AVX2_FUNCTION inline __m256 fast_expm1 (__m256 x) noexcept
{
    const auto round_magic = _mm256_set1_ps (12582912.0f);
    const auto n = _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (x, _mm256_set1_ps (1.44269504088896341f)), round_magic), round_magic);
    auto r = _mm256_sub_ps (x, _mm256_mul_ps (n, _mm256_set1_ps (0.693359375f)));
    r = _mm256_sub_ps (r, _mm256_mul_ps (n, _mm256_set1_ps (-2.12194440e-4f)));
    const auto r2 = _mm256_mul_ps (r, r);
    auto p = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (1.9875691500e-4f), r), _mm256_set1_ps (1.3981999507e-3f));
    p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (8.3334519073e-3f));
    p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (4.1665795894e-2f));
    p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (1.6666665459e-1f));
    p = _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (5.0000001201e-1f));

    const auto e_r_minus_1 = _mm256_add_ps (_mm256_mul_ps (p, r2), r);
    const auto bits = _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvttps_epi32 (n), _mm256_set1_epi32 (127)), 23);
    const auto scale = _mm256_castsi256_ps (bits);
    return _mm256_add_ps (_mm256_mul_ps (scale, e_r_minus_1), _mm256_sub_ps (scale, _mm256_set1_ps (1.0f)));
}

/** `fast_tanh` on eight values at once; each lane gives exactly what `fast_tanh` gives. */
ORMO_AVX2_FUNCTION inline __m256 fast_tanh (__m256 x) noexcept
{
    const auto sign_bit = _mm256_set1_ps (-0.0f);
    const auto a = _mm256_min_ps (_mm256_set1_ps (9.0f), _mm256_andnot_ps (sign_bit, x));
    const auto m = fast_expm1 (_mm256_add_ps (a, a));
    const auto t = _mm256_div_ps (m, _mm256_add_ps (m, _mm256_set1_ps (2.0f)));
    return _mm256_or_ps (t, _mm256_and_ps (sign_bit, x));
}
#endif

/** Whether runs may take their AVX2 forms where the processor has them; tests switch
    them off to check the narrower forms too. Not changed while a render runs. */
inline bool& wide_vectors_allowed() noexcept
{
    static bool allowed = true;
    return allowed;
}

/** Whether runs take their AVX2 forms: the processor has them and they are allowed. */
inline bool use_wide_vectors() noexcept
{
   #if ORMO_FAST_MATH_AVX2
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return supported && wide_vectors_allowed();
   #else
    return false;
   #endif
}

/** Whether the ladder and the crossover take their forms with fused multiply-adds: the
    processor has them (with AVX2) and the wide forms are allowed. */
inline bool use_fused_multiply_add() noexcept
{
   #if ORMO_FAST_MATH_FMA
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
    }();
    return supported && wide_vectors_allowed();
   #else
    return false;
   #endif
}
} // namespace ormo
