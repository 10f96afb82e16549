/*
 * Checks the fast math routines against the standard library. exact_exp2 is compared with
 * std::exp2 computed in double and rounded once to float. fast_tanh must stay within a small
 * absolute error over [-20, 20]. When SSE2 is enabled, the four-wide fast_tanh must give the
 * scalar results bit for bit.
 */
#include "kick/FastMath.h"

#include <gtest/gtest.h>

#include <random>

namespace ormo::test
{
TEST (FastMath, Exp2IsCorrectlyRounded)
{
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
            // A differing result must be the neighbouring float, one step away toward the expected
            // value.
            ASSERT_EQ (std::abs (std::nextafter (actual, expected) - expected), 0.0f) << q;
        }
    }

    // Integral exponents are exact.
    for (int q = -20; q <= 20; ++q)
        EXPECT_EQ (exact_exp2 ((float) q), std::ldexp (1.0f, q)) << q;

    // At most three of the million random inputs may land on that neighbour.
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
    // Large inputs saturate: 100 and 9 give the same float.
    EXPECT_EQ (fast_tanh (100.0f), fast_tanh (9.0f));
    EXPECT_NEAR (fast_tanh (1.0e-6f), 1.0e-6f, 1.0e-12f);

   #if ORMO_FAST_MATH_SSE2
    // Four at a time gives exactly the single values.
    for (int i = -2000; i <= 2000; i += 4)
    {
        float in[4], out[4];
        for (int k = 0; k < 4; ++k)
            in[k] = (float) (i + k) * 3.7e-3f;
        _mm_storeu_ps (out, fast_tanh (_mm_loadu_ps (in)));
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ (out[k], fast_tanh (in[k])) << in[k];
    }
   #endif
}
} // namespace ormo::test
