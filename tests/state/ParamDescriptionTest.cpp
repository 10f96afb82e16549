/*
 * Checks ParamDescription rows on their own: how a row's centre becomes the skew of its range, how
 * default_01 maps to a plain default, which row the global table keeps for a repeated id, and how
 * the parameters a row creates turn values into text and text into values. The rows are file-scope
 * constants, so they exist before any test runs, and the table returned by
 * get_all_param_descriptions already holds them.
 */
#include "state/ParamDescription.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ormo;

namespace
{
// Rows that live only in this test executable; ids chosen so they never clash with product rows.
const ParamDescription linear_row ("zz_test_linear", "Lin", "Lin", -1, false, false, false, false, false, 0.0f, 10.0f, 0.005f, 5.0f, "");
// Centre 5 lies below the midpoint 5.005 of 0.01..10, so this range gets a real skew, while
// linear_row's centre 5 sits exactly in the middle of 0..10.
const ParamDescription skewed_row ("zz_test_skewed", "Skw", "Skw", -1, false, false, false, false, false, 0.01f, 10.0f, 0.5f, 5.0f, "");
// Both rows share one id; the table lookup below expects this first one, not the second, to answer
// for it.
const ParamDescription first_of_id ("zz_test_dup", "First", "First", -1, false, false, false, false, false, 0.0f, 1.0f, 0.1f, 0.5f, "");
const ParamDescription second_of_id ("zz_test_dup", "Second", "Second", -1, false, false, false, false, false, 0.0f, 2.0f, 0.9f, 1.0f, "");
} // namespace

TEST (ParamDescription, SkewFromCentreAndDefaults)
{
    auto lin = linear_row.get_range();
    // Centre 5 is the midpoint of 0..10, so the skew stays 1; default_01 0.005 of the span 10
    // gives the plain default 0.05.
    EXPECT_FLOAT_EQ (lin.skew, 1.0f);
    EXPECT_NEAR (linear_row.get_default_value(), 0.05f, 1e-6f);

    auto skw = skewed_row.get_range();
    // The expected skew is log(0.5) / log((centre - min) / (max - min)) = log 0.5 / log(4.99 /
    // 9.99), which makes the normalised midpoint map back onto the centre 5.
    EXPECT_NEAR (skw.skew, std::log (0.5) / std::log (4.99 / 9.99), 1e-5);
    EXPECT_NEAR (skw.convertFrom0to1 (0.5f), 5.0f, 1e-4f);

    // A copy is edited, so the shared constant stays intact for the other tests.
    ParamDescription out_of_range = linear_row;
    out_of_range.default_01 = 1.5f;
    // default_01 outside 0..1 is clamped: 1.5 gives the max 10, and -0.5 gives the min 0.
    EXPECT_FLOAT_EQ (out_of_range.get_default_value(), 10.0f);
    out_of_range.default_01 = -0.5f;
    EXPECT_FLOAT_EQ (out_of_range.get_default_value(), 0.0f);
}

TEST (ParamDescription, FirstRowOfAnIdWinsAndMissingIdsReadAsInvalid)
{
    const auto& table = ParamDescription::get_all_param_descriptions();
    EXPECT_EQ (table["zz_test_dup"].display_name, "First");
    EXPECT_FLOAT_EQ (table["zz_test_dup"].max, 1.0f);

    // operator[] on the table returns by value, and for an id it does not hold it gives a
    // default-constructed row, whose fields are the ones checked below.
    const auto missing = table["no_such_row"];
    EXPECT_EQ (missing.id, "*** INVALID ***");
    EXPECT_FLOAT_EQ (missing.min, 0.0f);
    EXPECT_FLOAT_EQ (missing.max, 1.0f);
    EXPECT_FLOAT_EQ (missing.default_01, 0.5f);
    EXPECT_EQ (missing.sort_order, -666);
}

TEST (ParamDescription, ValueTextsAndTextToValue)
{
    struct Case
    {
        int decimals;
        juce::String label;
        float value;
        juce::String text;
    };
    // Decimals 0 rounds half away from zero (-2.5 gives "-3", 2.5 gives "3"), a label follows
    // after one space, and decimals -1 gives up to six significant digits with trailing zeros
    // dropped.
    const Case cases[] = {
        { 0, "", -2.5f, "-3" },
        { 0, "", 2.5f, "3" },
        { 2, "dB", 1.234f, "1.23 dB" },
        { -1, "", 0.123456789f, "0.123457" }, // six significant digits
        { -1, "", 3.1063f, "3.1063" },
        { -1, "", 12.0f, "12" },
    };
    for (const auto& c : cases)
    {
        // Range -10..20 with centre 5 at its midpoint stays linear, so each value survives the
        // round trip through convertTo0to1.
        ParamDescription row = linear_row;
        row.min = -10.0f;
        row.max = 20.0f;
        row.centre = 5.0f;
        row.decimals = c.decimals;
        row.label = c.label;
        // nullptr passes no Value2StringAccessor, so only the row's own formatting produces the
        // text.
        auto param = row._create_ranged_audio_parameter (nullptr);
        EXPECT_EQ (param->getText (param->convertTo0to1 (c.value), 100), c.text) << c.value;
    }

    auto param = linear_row._create_ranged_audio_parameter (nullptr);
    // Text without a number reads as 0, the minimum of linear_row's 0..10, and a unit after the
    // number is ignored.
    EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getValueForText ("abc")), 0.0f);
    EXPECT_NEAR (param->convertFrom0to1 (param->getValueForText ("2.5 s")), 2.5f, 1e-5f);
}

TEST (ParamDescription, AccessorTextWinsWhenNotEmpty)
{
    struct Accessor : Value2StringAccessor
    {
        juce::String get_specific_conversion (juce::String id, float value) override
        {
            // An empty string means no special text and lets the row's numeric formatting through,
            // as the 2.0 case shows.
            return value > 5.0f ? id + " high" : juce::String();
        }
    } accessor;
    auto param = linear_row._create_ranged_audio_parameter (&accessor);
    EXPECT_EQ (param->getText (param->convertTo0to1 (8.0f), 100), "zz_test_linear high");
    EXPECT_EQ (param->getText (param->convertTo0to1 (2.0f), 100), "2");
}
