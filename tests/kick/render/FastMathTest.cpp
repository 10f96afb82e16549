/*
 * Checks the fast math routines against the standard library: `exact_exp2` must match `std::exp2`
 * in double precision rounded to float. It may differ by one unit in the last place on at most
 * three of a million random inputs, and not at all on integral exponents. `fast_tanh` must stay
 * within 2e-7 of `std::tanh`, and where vector forms are compiled in, its SSE2 and AVX2 forms must
 * give bit for bit the scalar result, including infinities, NaNs and denormals.
 */
#include "kick/render/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace ormo::test
{
#if ORMO_FAST_MATH_AVX2
namespace
{
    // The AVX2 loads and the call stay inside a function marked for AVX2. It is called only when
    // `use_wide_vectors()` is true.
    ORMO_AVX2_FUNCTION void eight_at_a_time (const float* x, float* out)
    {
        _mm256_storeu_ps (out, fast_tanh (_mm256_loadu_ps (x)));
    }
} // namespace
#endif

TEST (FastMath, Exp2IsCorrectlyRounded)
{
    // A fixed seed keeps the million samples, and so the differing count, the same on every run.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> u (-8.0f, 8.0f);
    int differing = 0;

    for (int i = 0; i < 1000000; ++i)
    {
        const auto q = u (rng);
        // The double-precision library value rounded once to float.
        const auto expected = (float) std::exp2 ((double) q);
        const auto actual = exact_exp2 (q);

        if (actual != expected)
        {
            ++differing;
            // If stepping `actual` one unit toward `expected` lands on it exactly, the two are
            // neighbouring floats.
            ASSERT_EQ (std::abs (std::nextafter (actual, expected) - expected), 0.0f) << q;
        }
    }

    // Integral exponents are exact.
    for (int q = -20; q <= 20; ++q)
        EXPECT_EQ (exact_exp2 ((float) q), std::ldexp (1.0f, q)) << q;

    EXPECT_LE (differing, 3);
}

TEST (FastMath, TanhStaysWithinAFewUnitsOfTheLibrary)
{
    float worst = 0.0f;

    for (int i = -200000; i <= 200000; ++i)
    {
        const auto x = (float) i * 1.0e-4f;
        worst = std::max (worst, std::abs (fast_tanh (x) - std::tanh (x)));
    }

    EXPECT_LT (worst, 2.0e-7f);
    EXPECT_EQ (fast_tanh (0.0f), 0.0f);
    // By 9 the result has reached its limit, so any larger input gives the same value.
    EXPECT_EQ (fast_tanh (100.0f), fast_tanh (9.0f));
    EXPECT_NEAR (fast_tanh (1.0e-6f), 1.0e-6f, 1.0e-12f);

   #if ORMO_FAST_MATH_SSE2
    // Four (and eight) at a time give exactly the single values, also beyond the range
    // where tanh rounds to 1 and for values that are not numbers.
    std::vector<float> in;
    for (int i = -2000; i <= 2000; ++i)
        in.push_back ((float) i * 3.7e-3f);
    for (float edge : { 9.0f, -9.0f, 8.999999f, 1.0e30f, -1.0e-30f, -0.0f, std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::nanf (""), -std::nanf (""),
                        std::numeric_limits<float>::denorm_min() })
        in.push_back (edge);
    // Pads to a multiple of 8, so that both the four-wide and the eight-wide loops read only whole
    // groups.
    while (in.size() % 8 != 0)
        in.push_back (0.5f);

    // Bitwise equality tells -0 from +0; any two NaNs count as the same, whatever their sign or
    // payload.
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b)); };

    for (size_t i = 0; i < in.size(); i += 4)
    {
        float out[4];
        _mm_storeu_ps (out, fast_tanh (_mm_loadu_ps (in.data() + i)));
        for (size_t k = 0; k < 4; ++k)
            ASSERT_TRUE (same (out[k], fast_tanh (in[i + k]))) << in[i + k];
    }

   #if ORMO_FAST_MATH_AVX2
    if (use_wide_vectors())
    {
        for (size_t i = 0; i < in.size(); i += 8)
        {
            float out[8];
            eight_at_a_time (in.data() + i, out);
            for (size_t k = 0; k < 8; ++k)
                ASSERT_TRUE (same (out[k], fast_tanh (in[i + k]))) << in[i + k];
        }
    }
   #endif
   #endif
}
} // namespace ormo::test
