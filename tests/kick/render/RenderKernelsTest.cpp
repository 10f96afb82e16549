#include "kick/render/RenderKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace ormo::test
{
namespace
{
    bool same_bits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }

    /** Runs a check with the wide (AVX2) forms of the runs where the processor has them,
        then with the narrower forms alone. */
    template <typename Check>
    void with_each_vector_width (Check&& check)
    {
        for (bool wide : { true, false })
        {
            SCOPED_TRACE (wide ? "wide forms where the processor has them" : "narrow forms");
            wide_vectors_allowed() = wide;
            check();
            wide_vectors_allowed() = true;

            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
} // namespace

// The runs work eight, four (or two) samples at a time: each must give to the last bit what the
// one-sample forms give, also in the lanes of a run's end and for values at the edges, in
// their wide forms and in their narrow ones.
TEST (RenderKernels, LayerReadsOfARunMatchSingleReads)
{
    with_each_vector_width ([] {
        std::mt19937 rng (21);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        std::vector<float> data (1000 + 4, 0.0f);
        for (int i = 0; i < 1000; ++i)
            data[(size_t) i] = u (rng);

        render_kernels::LayerReader reader;
        reader.data = data.data();
        reader.length = 1000.0;
        reader.gain = 0.7f;

        // Inside, on both edges, just past them, far outside and not a number.
        std::vector<double> positions;
        for (int i = 0; i < 200; ++i)
            positions.push_back (1000.0 * (0.5 + 0.5 * (double) u (rng)));
        for (double edge : { 0.0, 1000.0, std::nextafter (1000.0, 0.0), std::nextafter (0.0, -1.0), std::nextafter (1000.0, 2000.0),
                             -5.0, 1.0e12, -1.0e12, std::nan (""), 999.5, 0.25 })
            positions.push_back (edge);

        for (int n : { (int) positions.size(), 1, 2, 3, 5, 7 })
        {
            std::vector<float> run ((size_t) n);
            reader.read (positions.data() + positions.size() - (size_t) n, run.data(), n);

            for (int k = 0; k < n; ++k)
            {
                const auto pos = positions[positions.size() - (size_t) n + (size_t) k];
                ASSERT_TRUE (same_bits (run[(size_t) k], reader.read (pos))) << "position " << pos;
            }
        }

        // Outside reads as exactly 0.
        EXPECT_TRUE (same_bits (reader.read (-5.0), 0.0f));
        EXPECT_TRUE (same_bits (reader.read (std::nan ("")), 0.0f));
    });
}

TEST (RenderKernels, FadePairsOfARunMatchSinglePairs)
{
    with_each_vector_width ([] {
        struct Case
        {
            float centre, length;
        };

        const Case cases[] = { { 0.01f, 0.005f }, { 0.005f, 0.0f }, { 0.02f, 0.03f }, { 0.0f, 0.0f }, { 0.01f, -1.0f },
                               { std::nanf (""), 0.01f } };
        const double rate = 48000.0;

        for (const auto& c : cases)
        {
            const render_kernels::Fade fade (c.centre, c.length, rate);

            // Runs before, across and after the fade, with odd lengths.
            for (int j0 = 0; j0 < 2400; j0 += 37)
            {
                const int n = 1 + j0 % 70;
                std::vector<double> t ((size_t) n);
                std::vector<float> tf ((size_t) n), a ((size_t) n), b ((size_t) n);
                render_kernels::times (j0, rate, t.data(), tf.data(), n);
                fade.pairs (j0, t.data(), n, a.data(), b.data());

                for (int k = 0; k < n; ++k)
                {
                    ASSERT_EQ (t[(size_t) k], (double) (j0 + k) / rate);
                    ASSERT_EQ (tf[(size_t) k], (float) t[(size_t) k]);
                    float a1, b1;
                    fade.pair (t[(size_t) k], a1, b1);
                    ASSERT_TRUE (same_bits (a[(size_t) k], a1) && same_bits (b[(size_t) k], b1))
                        << c.centre << " " << c.length << " sample " << j0 + k;
                }
            }
        }
    });
}

TEST (RenderKernels, PowersOfARunMatchSinglePowers)
{
    with_each_vector_width ([] {
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> u (-3.0f, 3.0f);
        std::vector<float> q (1001), out (1001), drive (1001), level (1001), glue (1001);

        for (size_t i = 0; i < q.size(); ++i)
        {
            q[i] = u (rng);
            glue[i] = std::abs (u (rng)) / 3.0f;
        }

        render_kernels::exp2_of_sums (0.41666668f, q.data(), out.data(), (int) q.size());
        render_kernels::glue_factors (glue.data(), drive.data(), level.data(), (int) glue.size());

        int off_library = 0;
        for (size_t i = 0; i < q.size(); ++i)
        {
            ASSERT_TRUE (same_bits (out[i], exact_exp2 (0.41666668f + q[i]))) << q[i];
            ASSERT_TRUE (same_bits (drive[i], exact_exp10 (glue[i]))) << glue[i];
            ASSERT_EQ (level[i], 1.0f - 0.2f * std::sqrt (glue[i]));

            // 10^x as the library rounds it, but for the rare last-place difference.
            const auto library = std::pow (10.0f, glue[i]);
            if (drive[i] != library)
            {
                ++off_library;
                ASSERT_EQ (std::nextafter (drive[i], library), library) << glue[i];
            }
        }
        EXPECT_LE (off_library, 3);

        // Several exponents on one run, side by side, give what each gives alone.
        for (int count : { 1, 2, 3 })
        {
            for (int n : { (int) q.size(), 3, 4, 7, 13 })
            {
                const float exponents[] = { 0.41666668f, -0.5833333f, 1.25f };
                std::vector<float> outs[3] = { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n),
                                               std::vector<float> ((size_t) n) };
                float* to[] = { outs[0].data(), outs[1].data(), outs[2].data() };
                render_kernels::exp2_of_sums (exponents, to, count, q.data(), n);

                for (int i = 0; i < count; ++i)
                    for (size_t k = 0; k < (size_t) n; ++k)
                        ASSERT_TRUE (same_bits (outs[i][k], exact_exp2 (exponents[i] + q[k]))) << count << " " << i << " " << q[k];
            }
        }

        // Exponents on the 128ths where the rounding to 64ths ties, the ends of the range,
        // beyond it and not numbers: wherever the result is a number, the same bits.
        {
            const float inf = std::numeric_limits<float>::infinity();
            std::vector<float> edges { 0.0f, -0.0f, 1.0f / 128.0f, -1.0f / 128.0f, 3.0f / 128.0f, -5.0f / 128.0f, 0.5f + 1.0f / 128.0f,
                                       126.9f, -125.9f, -149.0f, 200.0f, -300.0f, 1.0e30f, -1.0e30f, inf, -inf, std::nanf (""),
                                       std::numeric_limits<float>::denorm_min(), 37.9f, -37.9f };
            const auto same = [] (float a, float b) { return same_bits (a, b) || (std::isnan (a) && std::isnan (b)); };

            for (int n : { (int) edges.size(), 1, 3, 5, 7, 9 })
            {
                std::vector<float> e_out ((size_t) n), e_drive ((size_t) n), e_level ((size_t) n);
                const auto* e = edges.data() + edges.size() - (size_t) n;
                render_kernels::exp2_of_sums (0.0f, e, e_out.data(), n);
                render_kernels::glue_factors (e, e_drive.data(), e_level.data(), n);

                for (size_t i = 0; i < (size_t) n; ++i)
                {
                    ASSERT_TRUE (same (e_out[i], exact_exp2 (0.0f + e[i]))) << e[i];
                    ASSERT_TRUE (same (e_drive[i], exact_exp10 (e[i]))) << e[i];
                }
            }
        }

        // A held glue value is computed once and gives the same.
        std::fill (glue.begin(), glue.end(), 0.37f);
        render_kernels::glue_factors (glue.data(), drive.data(), level.data(), (int) glue.size());
        EXPECT_TRUE (same_bits (drive.back(), exact_exp10 (0.37f)));
        EXPECT_EQ (level.back(), 1.0f - 0.2f * std::sqrt (0.37f));
    });
}
TEST (RenderKernels, GlueOfARunMatchesSingleSamples)
{
    with_each_vector_width ([] {
        // Glue off, in its blend range (on both sides of 0.1), fully on and not a number;
        // signals small, driven into saturation, beyond the clip and not numbers.
        const float inf = std::numeric_limits<float>::infinity();
        const float glues[] = { 0.0f, 0.0f, 0.03f, 0.099999994f, 0.1f, 0.1000001f, 0.4f, 1.0f, 0.0f, std::nanf (""), 0.7f };
        const float signals[] = { 0.01f, -0.3f, 0.9f, -1.7f, 4.0f, -25.0f, 0.0f, -0.0f, inf, -inf, std::nanf (""), 3.0e-39f, 0.2f };
        constexpr int count = 97;

        std::mt19937 rng (17);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        float y[count], glue[count], drive[count], level[count], fade[count];

        for (int k = 0; k < count; ++k)
        {
            y[k] = signals[(size_t) k % std::size (signals)] * (0.5f + u (rng));
            glue[k] = glues[(size_t) (k / 3) % std::size (glues)];
            level[k] = 1.0f - 0.2f * std::sqrt (glue[k]) * u (rng);
            fade[k] = u (rng);
        }
        for (int k = 0; k < count; ++k)
            drive[k] = exact_exp10 (glue[k]);

        for (bool clip : { false, true })
        {
            // A run of glue entirely 0 takes its own path.
            for (bool dry : { false, true })
            {
                float g[count];
                for (int k = 0; k < count; ++k)
                    g[k] = dry ? 0.0f : glue[k];

                for (int start : { 0, 1, 5 })
                {
                    for (int n : { count - start, 1, 3, 7, 8, 9, 15, 17, 33 })
                    {
                        float out[count];
                        render_kernels::glue (y + start, g + start, drive + start, level + start, fade + start, clip, out, n);

                        // Each sample alone, into a slot of a whole run: into a lone float, GCC's
                        // -O3 bounds check takes the kernel's four-wide store for reachable.
                        float singles[count];
                        for (int k = 0; k < n; ++k)
                        {
                            const auto j = start + k;
                            auto& single = singles[k];
                            render_kernels::glue (y + j, g + j, drive + j, level + j, fade + j, clip, &single, 1);

                            ASSERT_TRUE (same_bits (out[k], single) || (std::isnan (out[k]) && std::isnan (single)))
                                << "glue " << g[j] << ", signal " << y[j] << ", clip " << clip << ", run " << start << " + " << n;

                            if (clip)
                            {
                                ASSERT_TRUE (std::isnan (out[k]) || std::abs (out[k]) <= 1.0f) << out[k];
                            }
                        }
                    }
                }
            }
        }
    });
}

TEST (RenderKernels, ValuesThatAreNotFiniteBecomeZeroAndNoOtherChanges)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    const float values[] = { 1.0f, -inf, std::nanf (""), largest, -largest, inf, -0.0f, std::numeric_limits<float>::denorm_min(),
                             -std::nanf (""), 0.5f, -3.0f };
    const int count = (int) (sizeof values / sizeof values[0]);

    // Every start and length, so that each value lands in each lane and in a run's tail.
    for (int start = 0; start < count; ++start)
    {
        for (int n = 0; start + n <= count; ++n)
        {
            float x[count];
            std::copy (values, values + count, x);
            render_kernels::zero_non_finite (x + start, n);

            for (int k = 0; k < count; ++k)
            {
                const bool inside = k >= start && k < start + n;
                const auto expected = inside && ! std::isfinite (values[k]) ? 0.0f : values[k];
                ASSERT_TRUE (same_bits (x[k], expected)) << "value " << k << ", run " << start << " + " << n;
            }
        }
    }
}
} // namespace ormo::test
