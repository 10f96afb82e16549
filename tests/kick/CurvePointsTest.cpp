/*
 * Tests the curve point helpers: building a time-sorted point list from a value tree, and
 * CurveTimeIterator's value over time, both for single times and for blocks. A local helper builds
 * a "Gain_Curve" tree whose points may lack a time or a value. The tests cover sorting with
 * unreadable numbers read as zero, a table of cases with offset and clamp, finite results when two
 * times nearly coincide, and whether values_at over 32-sample blocks matches value_at sample by
 * sample on random curves.
 */
#include "kick/CurvePoints.h"

#include <gtest/gtest.h>

#include <random>

namespace ormo::test
{
namespace
{
    juce::ValueTree curve_tree (std::initializer_list<std::pair<juce::var, juce::var>> points)
    {
        juce::ValueTree tree ("Gain_Curve");
        for (const auto& p : points)
        {
            juce::ValueTree point (CurvePointIds::point);
            // A void entry leaves the property out entirely, so the point tests a missing property
            // rather than a stored empty value.
            if (! p.first.isVoid())
                point.setProperty (CurvePointIds::time, p.first, nullptr);
            if (! p.second.isVoid())
                point.setProperty (CurvePointIds::value, p.second, nullptr);
            tree.appendChild (point, nullptr);
        }
        return tree;
    }
} // namespace

TEST (CurvePoints, PointsAreSortedByTimeAndUnreadableNumbersReadAsZero)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const auto sorted = make_sorted_curve_points (curve_tree ({ { 0.3, 0.3 },
                                                                 { 0.1, 0.1 },
                                                                 { 0.2, 0.2 },
                                                                 { nan, 0.5 },
                                                                 { 0.4, inf },
                                                                 { juce::var(), juce::var() } }));

    ASSERT_EQ (sorted->size(), 6);
    // The NaN time and the missing time both read as 0 and sort first, the NaN point listed
    // earlier staying ahead; the infinite value reads as 0.
    const float expected[][2] = { { 0.0f, 0.5f }, { 0.0f, 0.0f }, { 0.1f, 0.1f }, { 0.2f, 0.2f }, { 0.3f, 0.3f }, { 0.4f, 0.0f } };

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ ((*sorted)[i].t, expected[i][0]) << i;
        EXPECT_EQ ((*sorted)[i].v, expected[i][1]) << i;
    }
}

TEST (CurvePoints, IteratorAnswersTheCurveOverTime)
{
    struct Case
    {
        const char* name;
        std::vector<CurvePoint> points;
        float offset;
        bool clamp;
        std::vector<std::pair<float, float>> time_and_value;
    };

    std::vector<CurvePoint> many;
    for (int i = 0; i < 150; ++i)
        many.push_back ({ 0.01f * (float) (i + 1), 0.001f * (float) i });

    // The offset is added to each point and clamped before interpolating. In "offset clamped", 0.2
    // becomes 0.7 and 0.8 becomes 1.3, clamped to 1.0, so t = 0.5 gives the midpoint 0.85, not
    // 1.0. The lead-in value and the value after the last point are limited to [-1, 1], as
    // "lead-in limited" (-3 gives -1 at t = 0) and "last value limited" (1.5 gives 1.0) show. In
    // "150 points", t = 0.5 is point i = 49 with value 0.049.
    const Case cases[] = {
        { "empty with offset", {}, 0.3f, true, { { 0.0f, 0.3f }, { 1.0f, 0.3f }, { 2000.0f, 0.3f } } },
        { "one point", { { 0.5f, 0.2f } }, 0.0f, true, { { 0.0f, 0.2f }, { 0.25f, 0.2f }, { 2.0f, 0.2f }, { 2000.0f, 0.2f } } },
        { "two segments", { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 2.0f, 0.0f } }, 0.0f, false, { { 0.5f, 0.5f }, { 1.0f, 1.0f }, { 1.5f, 0.5f } } },
        { "jump at an equal time", { { 0.0f, 0.0f }, { 1.0f, 0.2f }, { 1.0f, 0.8f }, { 2.0f, 0.8f } }, 0.0f, false, { { 0.5f, 0.1f }, { 1.5f, 0.8f } } },
        // A single point at 0 leaves only the last segment: its end value from the start.
        { "last value limited at the end", { { 0.0f, 1.5f } }, 0.0f, false, { { 0.0f, 1.0f }, { 2000.0f, 1.0f } } },
        { "offset clamped", { { 0.0f, 0.2f }, { 1.0f, 0.8f } }, 0.5f, true, { { 0.0f, 0.7f }, { 0.5f, 0.85f }, { 1.0f, 1.0f }, { 5.0f, 1.0f } } },
        { "lead-in limited", { { 1.0f, -3.0f } }, 0.0f, false, { { 0.0f, -1.0f }, { 1.0f, -3.0f } } },
        // The lead-in and the first 99 points; past the 99th the value stays at its value.
        { "150 points", many, 0.0f, false, { { 0.5f, 0.049f }, { 0.99f, 0.098f }, { 1.2f, 0.098f }, { 5.0f, 0.098f } } },
    };

    for (const auto& c : cases)
    {
        CurvePointArray array;
        for (auto p : c.points)
            array.add (p);

        CurveTimeIterator it (&array, c.offset, c.clamp);
        for (const auto& [time, value] : c.time_and_value)
            EXPECT_NEAR (it.value_at (time), value, 1e-6f) << c.name << " at " << time;
    }

    CurvePointArray array;
    for (auto p : many)
        array.add (p);
    CurveTimeIterator it (&array, 0.0f, false);
    // Entry 0 is the lead-in at time 0, which shifts each point up one index, so 100 entries hold
    // the first 99 points.
    EXPECT_EQ (it.get_count(), 100);
    EXPECT_EQ (it.get_entry (0).t, 0.0f);
    EXPECT_EQ (it.get_entry (99).t, many[98].t);
}

TEST (CurvePoints, EqualTimesNeverDivideByZero)
{
    // Distinct times closer than a normal float: flushed to zero in a render.
    CurvePointArray array;
    array.add ({ 0.0f, 0.0f });
    array.add ({ 1e-39f, 1.0f });
    array.add ({ 1.0f, 1.0f });

    CurveTimeIterator it (&array, 0.0f, true);
    // Times at and between the two near-equal points and past the last point must all give finite
    // values.
    for (float t : { 0.0f, 1e-39f, 0.5f, 2.0f })
        EXPECT_TRUE (std::isfinite (it.value_at (t))) << t;
}

TEST (CurvePoints, BlockValuesEqualSingleValues)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);

    for (int round = 0; round < 50; ++round)
    {
        CurvePointArray array;
        const auto count = (int) (u (rng) * 120.0f);
        for (int i = 0; i < count; ++i)
        {
            // Some points share a time to make jumps.
            const auto t = u (rng) < 0.1f && ! array.isEmpty() ? array.getLast().t : u (rng) * 2.0f - 0.1f;
            // The insertion keeps the array sorted by time, which the iterators are given here.
            insert_curve_point_sorted (array, { t, u (rng) * 3.0f - 1.5f });
        }

        const auto offset = u (rng) - 0.5f;
        const bool clamp = round % 2 == 0;
        // Two iterators with the same setup, so the block path and the single path each advance
        // their own state.
        CurveTimeIterator single (&array, offset, clamp);
        CurveTimeIterator block (&array, offset, clamp);

        float times[32], values[32];
        // Three seconds at 48 kHz in 32-sample blocks: 4500 blocks with steadily rising times.
        for (int j0 = 0; j0 < 48000 * 3; j0 += 32)
        {
            for (int k = 0; k < 32; ++k)
                times[k] = (float) ((double) (j0 + k) / 48000.0);

            block.values_at (times, values, 32);

            for (int k = 0; k < 32; ++k)
                ASSERT_EQ (values[k], single.value_at (times[k])) << round << " " << j0 + k;
        }
    }
}
} // namespace ormo::test
