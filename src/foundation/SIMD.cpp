/*
 * Runs the four-lane helpers on fixed inputs whose results are exact or bounded, and sends each
 * outcome to check_condition, which counts it and, on failure, writes a static error line and sets
 * the process-wide error flag. The 23 checks run in source order and do not stop at a failure.
 * lanes_equal compares all four lanes at once. as_ones turns a comparison mask into 1.0 and 0.0,
 * so that masks can be checked as ordinary floats.
 */
#include "foundation/SIMD.h"

#include "foundation/TheLog.h"

#include <cmath>

namespace ormo
{
namespace
{
bool lanes_equal (__m128 v, std::array<float, 4> expected)
{
    // Exact equality per lane through std::array's operator==. Float comparison treats -0.0 and
    // 0.0 as equal, so a sign-of-zero difference never fails a check.
    return simd_lanes (v) == expected;
}

bool lanes_equal (__m128i v, std::array<int, 4> expected)
{
    return simd_lanes (v) == expected;
}

/** A comparison as 1.0 where it holds and 0.0 elsewhere. */
__m128 as_ones (__m128 mask)
{
    // A set lane has all bits on, so the AND keeps simd_one's bits there. A clear lane takes the
    // zero vector.
    return simd_iff (mask, simd_one, _mm_setzero_ps());
}
} // namespace

void SIMD::check_condition (bool ok, const juce::String& what)
{
    ++_nbr_checks_performed;
    if (! ok)
    {
        TheLog::log_static_error ("error when running SIMD check: " + what);
        _has_errors = true;
    }
}

void SIMD::run_self_test_checks()
{
    // Every input is an exact square, such as 1.0e6 with root 1000, so the correctly rounded root
    // must match exactly.
    const auto roots = simd_lanes (simd_sqrt (simd_set (4.0f, 9.0f, 0.25f, 1.0e6f)));
    const float expected_roots[] = { 2.0f, 3.0f, 0.5f, 1000.0f };
    for (int i = 0; i < 4; ++i)
        check_condition (roots[(size_t) i] == expected_roots[i], "sqrt test " + juce::String (i));

    check_condition (lanes_equal (simd_div (simd_set (1.0f, -6.0f, 0.0f, 7.5f), simd_set (4.0f, 3.0f, 2.0f, -0.5f)), { 0.25f, -2.0f, 0.0f, -15.0f }),
                     "div test 1");

    const auto ints = simd_lanes (simd_int (100, 101, 102, -7));
    for (int i = 0; i < 3; ++i)
        check_condition (ints[(size_t) i] == 100 + i, "int init check " + juce::String (i));
    check_condition (ints[3] == -7, "int init check 3");

    // No input lies on a half, so the halves-to-even rule is not exercised here: 2.7 rounds to 3
    // and 1.9 rounds to 2.
    check_condition (lanes_equal (simd_round_to_int (simd_set (2.0f, 2.7f, 1.9f, 11.2f)), { 2, 3, 2, 11 }), "float to int conversion");

    const auto a = simd_set (1.0f, 2.0f, 3.0f, 4.0f), b = simd_set (1.0f, 3.0f, 2.0f, 4.0f);
    // Lanes 0 and 3 are equal, lane 1 has a < b (2 < 3), and lane 2 has a > b (3 > 2). The six
    // masks below follow from these three cases.
    check_condition (lanes_equal (as_ones (simd_eq (a, b)), { 1, 0, 0, 1 }), "iff EQ test");
    check_condition (lanes_equal (as_ones (simd_neq (a, b)), { 0, 1, 1, 0 }), "iff NEQ test");
    check_condition (lanes_equal (as_ones (simd_gt (a, b)), { 0, 0, 1, 0 }), "iff GT test");
    check_condition (lanes_equal (as_ones (simd_lt (a, b)), { 0, 1, 0, 0 }), "iff LT test");
    check_condition (lanes_equal (as_ones (simd_gteq (a, b)), { 1, 0, 1, 1 }), "iff GTEQ test");
    check_condition (lanes_equal (as_ones (simd_lteq (a, b)), { 1, 1, 0, 1 }), "iff LTEQ test");

    const auto p = simd_set (1.0f, 2.0f, 2.5f, 3.0f), q = simd_set (3.0f, 2.0f, 2.4f, 1.0f);
    check_condition (lanes_equal (simd_max (p, q), { 3.0f, 2.0f, 2.5f, 3.0f }), "max test");
    check_condition (lanes_equal (simd_min (p, q), { 1.0f, 2.0f, 2.4f, 1.0f }), "min test");

    check_condition (lanes_equal (simd_abs (simd_set (-1.5f, 2.0f, -0.0f, -3.0f)), { 1.5f, 2.0f, 0.0f, 3.0f }), "abs test");
    check_condition (lanes_equal (simd_minus (simd_set (1.0f, -2.0f, 0.5f, 0.0f)), { -1.0f, 2.0f, -0.5f, 0.0f }), "minus test");
    // -0.3 truncates through the integer 0 and comes back as +0.0; -2.3 becomes -2.
    check_condition (lanes_equal (simd_trunc (simd_set (1.7f, 1.3f, -0.3f, -2.3f)), { 1.0f, 1.0f, 0.0f, -2.0f }), "trunc test");
    check_condition (lanes_equal (simd_limit (simd_set (-7.0f, -2.0f, 3.0f, 4.0f), simd_set (-3.0f), simd_set (3.0f)), { -3.0f, -2.0f, 3.0f, 3.0f }),
                     "limits 1 test ");

    // Samples x = -1.00, -0.99, ..., 0.99 (200 points, four per call) and keeps the largest
    // absolute error against cos²(π·x/2). x = 1 itself is not sampled.
    float worst = 0.0f;
    for (int i = 0; i < 200; i += 4)
    {
        const auto x = [i] (int k) { return -1.0f + 0.01f * (float) (i + k); };
        const auto approx = simd_lanes (fast_hann_pm1 (simd_set (x (0), x (1), x (2), x (3))));
        for (int k = 0; k < 4; ++k)
        {
            const auto c = std::cos (x (k) * juce::MathConstants<float>::halfPi);
            worst = juce::jmax (worst, std::abs (approx[(size_t) k] - c * c));
        }
    }
    check_condition (worst <= 0.012f, "fast_hann_pm1");
}
} // namespace ormo
