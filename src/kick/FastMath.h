#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define ORMO_FAST_MATH_SSE2 1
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

/** 2^q rounded to float, computed in double precision (a tenth-degree series around the
    nearest integer, error below 1e-12), so it rounds to the same float as the library's
    exp2f and powf (2, q) for all but about one q in a million, which then differ by one
    unit in the last place. For q in about -126..127; inline, no library call. */
inline float exact_exp2 (float q) noexcept
{
    // Adding 1.5 × 2^52 rounds to an integer n and leaves n in the low bits of the sum.
    constexpr double round_magic = 6755399441055744.0;
    const auto d = (double) q;
    const auto shifted = d + round_magic;
    const auto n = shifted - round_magic;
    const auto r = d - n; // exact, within ±0.5

    constexpr double l1 = 0.69314718055994530942, l2 = 0.24022650695910071233, l3 = 0.05550410866482157995,
                     l4 = 0.00961812910762847716, l5 = 0.00133335581464284434, l6 = 1.5403530393381609954e-4,
                     l7 = 1.5252733804059840280e-5, l8 = 1.3215486790144309488e-6, l9 = 1.0178086009239699727e-7,
                     l10 = 7.0549116208011233298e-9;
    const auto p = 1.0 + r * (l1 + r * (l2 + r * (l3 + r * (l4 + r * (l5 + r * (l6 + r * (l7 + r * (l8 + r * (l9 + r * l10)))))))));

    std::uint64_t low_bits;
    std::memcpy (&low_bits, &shifted, sizeof low_bits);
    const auto bits = (low_bits + 1023) << 52; // only n + 1023 survives the shift
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return (float) (p * scale);
}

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

/** `fast_tanh` on four values at once; each lane gives exactly what `fast_tanh` gives. */
inline __m128 fast_tanh (__m128 x) noexcept
{
    const auto sign_bit = _mm_set1_ps (-0.0f);
    const auto a = _mm_min_ps (_mm_andnot_ps (sign_bit, x), _mm_set1_ps (9.0f));
    const auto m = fast_expm1 (_mm_add_ps (a, a));
    const auto t = _mm_div_ps (m, _mm_add_ps (m, _mm_set1_ps (2.0f)));
    return _mm_or_ps (t, _mm_and_ps (sign_bit, x));
}
#endif
} // namespace ormo
