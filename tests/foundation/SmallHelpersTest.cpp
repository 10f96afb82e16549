/*
 * Table-driven tests for small foundation helpers: text joining and value-to-text, float arrays
 * stored in a juce::var and round-tripped through ValueTree XML, name ordering, scope-exit
 * callbacks, four-lane SIMD helpers, and the counting and logging of SIMD checks. Each table pairs
 * an actual result with the text or flag it must equal. The SIMD bookkeeping fixture points
 * XDG_STATE_HOME at a fresh temp folder and saves, then puts back, the process-wide SIMD counters,
 * so these tests leave no state behind.
 */
#include "foundation/ArrayHelper.h"
#include "foundation/Logging.h"
#include "foundation/SIMD.h"
#include "foundation/ScopedCallback.h"
#include "foundation/ScopedEnvironment.h"
#include "foundation/SortHelper.h"
#include "foundation/TextHelpers.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

using namespace ormo;

namespace
{
// Has only a `to_string` member, to check that the helper uses it.
struct WithOwnText
{
    juce::String to_string() const { return "works"; }
};

// Has only the framework-style `toString` member, to check the helper falls back to it.
struct WithFrameworkText
{
    juce::String toString() const { return "framework"; }
};
} // namespace

TEST (TextHelpers, MergeJoinsWithSingleBlanks)
{
    // One blank goes between each pair of parts even when a part is empty or already ends in a
    // blank, so { "a", "", "b" } gives "a" + " " + "" + " " + "b" = "a  b".
    const std::pair<juce::String, const char*> cases[] = {
        { __merge ({}), "" },
        { __merge ({ "" }), "" },
        { __merge ({ "one" }), "one" },
        { __merge ({ "a", "b", "c" }), "a b c" },
        { __merge ({ "a", "", "b" }), "a  b" },
        { __merge ({ "trailing ", "x" }), "trailing  x" },
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual, expected);
}

TEST (TextHelpers, DebugTextsOfValues)
{
    const float pi = 3.14f;
    // A plain float prints with up to six decimals (1/3 gives "0.333333"), a second argument fixes
    // the decimals (3.14 with 10 gives "3.1400000000"), and SHOW gives "name = value".
    const std::pair<juce::String, const char*> cases[] = {
        { to_string (0.1f), "0.1" },
        { to_string (0.1), "0.1" },
        { to_string (1111), "1111" },
        { to_string (-42L), "-42" },
        { to_string (4000000000u), "4000000000" },
        { to_string (juce::String ("a string")), "a string" },
        { to_string ("literal"), "literal" },
        { to_string (WithOwnText {}), "works" },
        { to_string (WithFrameworkText {}), "framework" },
        { to_string (3.14, 10), "3.1400000000" },
        { to_string (1.0f / 3.0f), "0.333333" },
        { merge (1.1, 2, to_string (3.14, 10)), "1.1 2 3.1400000000" },
        { merge(), "" },
        { SHOW (pi), "pi = 3.14" },
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual, expected);
}

TEST (ArrayHelper, FloatArraysRoundTripThroughVarAndTreeXml)
{
    const juce::Array<float> small { 3.0f, 4.0f, 5.0f };
    const auto back = ArrayHelper::from_var (ArrayHelper::to_var (small));
    ASSERT_EQ (back.size(), 3);
    EXPECT_EQ (back, small);
    // The var holds the raw float bytes: 3 floats times 4 bytes = 12.
    EXPECT_EQ (ArrayHelper::to_var (small).getBinaryData()->getSize(), 12u);

    juce::Array<float> big;
    for (int i = 0; i < 10000; ++i)
        big.add (std::sin ((float) i * 0.01f) * (float) i);
    juce::ValueTree tree ("test");
    tree.setProperty ("array", ArrayHelper::to_var (big), nullptr);

    const auto xml = tree.createXml();
    ASSERT_NE (xml, nullptr);
    // The ValueTree writes binary data as a "base64:" attribute, and parsing that XML back gives
    // the exact same 10000 floats.
    EXPECT_TRUE (xml->hasAttribute ("base64:array"));
    EXPECT_TRUE (xml->toString().contains ("base64:array"));

    const auto read = juce::ValueTree::fromXml (*juce::parseXML (xml->toString()));
    EXPECT_EQ (ArrayHelper::from_var (read.getProperty ("array")), big);
}

TEST (ArrayHelper, AnythingButWholeFloatsGivesAnEmptyArray)
{
    // from_var gives an empty array for 7 or 1 bytes (not whole floats), a void var, a number,
    // text and an empty array.
    const juce::var cases[] = {
        juce::var (juce::MemoryBlock (7)),
        juce::var (juce::MemoryBlock (1)),
        juce::var(),
        juce::var (3.0f),
        juce::var ("text"),
        ArrayHelper::to_var ({}),
    };
    for (const auto& value : cases)
        EXPECT_TRUE (ArrayHelper::from_var (value).isEmpty());
    // Eight zeroed bytes decode as two 0.0f floats.
    EXPECT_EQ (ArrayHelper::from_var (juce::var (juce::MemoryBlock (8, true))), juce::Array<float> ({ 0.0f, 0.0f }));
}

TEST (SortHelper, PatchNameOrder)
{
    struct Case
    {
        const char *first, *second;
        bool before;
    };
    // Each row gives the expected result of compare_names (true when first sorts before second);
    // rows cover trailing blanks, runs of blanks before digits, case ("kick 3" vs "KICK 2" is
    // false), leading blanks and numbers too long for an int.
    const Case cases[] = {
        { "Syn", "Syn ", false },
        { "Sxn", "Syn", true },
        { "Syn", "Syn 1", true },
        { "Syn", "Syn1", true },
        { "Syn", "Syn   1", true },
        { "Syn1", "Syn2", true },
        { "Syn 1", "Syn2", true },
        { "Syn  1", "Syn2", true },
        { "Syn1", "Syn 2", true },
        { "Syn 1", "Syn 2", true },
        { "Syn  1", "Syn 2", true },
        { "Syn1", "Syn  2", true },
        { "Syn 1", "Syn  2", true },
        { "Syn  1", "Syn  2", true },
        { "Syn 2", "Syn 11", true },
        { "Syn 1", "Syn(2)", true },
        { "Syn2", "Syn 3", true },
        { "Syn 2", "Syn String 1", true },
        { "Arper 1", "BBBBB", true },
        { "Kick 25", "Kick 100", false },
        { "Kick 100", "Kick 25", true },
        { "kick 3", "KICK 2", false },
        { "  Kick 2 ", "kick 3", true },
        { "Kick-2", "Kick-3", true },
        { "Kick 99999999999999999999", "Kick 99999999999999999998", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SortHelper::compare_names (c.first, c.second), c.before) << c.first << " | " << c.second;
}

TEST (ScopedCallback, RunsOnEveryWayOutAndEmptyDoesNothing)
{
    int calls = 0;
    {
        // The callback runs once at scope exit and not before.
        ScopedCallback guard ([&] { ++calls; });
        EXPECT_EQ (calls, 0);
    }
    EXPECT_EQ (calls, 1);

    // It also runs when the scope is left by an exception.
    EXPECT_THROW (
        {
            ScopedLambda guard ([&] { ++calls; });
            throw std::runtime_error ("out");
        },
        std::runtime_error);
    EXPECT_EQ (calls, 2);

    {
        // Null and empty callables are accepted and run nothing, so calls stays 2.
        ScopedCallback empty (nullptr);
        ScopedLambda also_empty (std::function<void()> {});
    }
    EXPECT_EQ (calls, 2);
}

TEST (SIMD, FourLaneHelpersGiveTheDocumentedLanes)
{
    // Rounding goes to nearest (2.7 to 3, 1.9 to 2), and simd_trunc goes toward zero (-0.3 to 0,
    // -2.3 to -2).
    EXPECT_EQ (simd_lanes (simd_round_to_int (simd_set (2.0f, 2.7f, 1.9f, 11.2f))), (std::array<int, 4> { 2, 3, 2, 11 }));
    EXPECT_EQ (simd_lanes (simd_trunc (simd_set (1.7f, 1.3f, -0.3f, -2.3f))), (std::array<float, 4> { 1.0f, 1.0f, 0.0f, -2.0f }));
    // simd_limit clamps each lane to [-3, 3]; simd_iff picks 10 where the lane is above 4 (5 and
    // 7) and 20 elsewhere.
    EXPECT_EQ (simd_lanes (simd_limit (simd_set (-7.0f, -2.0f, 3.0f, 4.0f), simd_set (-3.0f), simd_set (3.0f))),
               (std::array<float, 4> { -3.0f, -2.0f, 3.0f, 3.0f }));
    EXPECT_EQ (simd_lanes (simd_iff (simd_gt (simd_set (1, 5, 3, 7), simd_set (4)), simd_set (10), simd_set (20))),
               (std::array<float, 4> { 20, 10, 20, 10 }));

    // x runs from -1 to 0.99 in steps of 0.01; fast_hann_pm1 must match the rational formula
    // within 1e-5 and the cos-squared window within 0.012.
    for (int i = 0; i < 200; ++i)
    {
        const float x = -1.0f + 0.01f * (float) i;
        const auto exact = (1.0f - x * x) * (1.0f - x * x) / (1.0f + 0.41894633f * x * x);
        const auto hann = std::pow (std::cos (x * juce::MathConstants<float>::halfPi), 2.0f);
        const auto approx = simd_lanes (fast_hann_pm1 (simd_set (x)))[0];
        EXPECT_NEAR (approx, exact, 1.0e-5f) << x;
        EXPECT_NEAR (approx, hann, 0.012f) << x;
    }
}

class SIMDBookkeeping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // env restores the variable when the fixture is destroyed.
        env.set ("XDG_STATE_HOME", test::make_temp_folder ("simd-log").getFullPathName().toStdString());
        // The SIMD counters are process-wide, so they are saved here and put back in TearDown; the
        // error flag is cleared so each test starts clean.
        saved_count = SIMD::_nbr_checks_performed;
        saved_errors = SIMD::_has_errors;
        SIMD::_has_errors = false;
    }

    void TearDown() override
    {
        SIMD::_nbr_checks_performed = saved_count;
        SIMD::_has_errors = saved_errors;
    }

    test::ScopedEnvironment env;
    int saved_count = 0;
    bool saved_errors = false;
};

TEST_F (SIMDBookkeeping, PassingCheckOnlyCountsFailingOneLogsAndMarks)
{
    Logging processor (Logging::open_new_instance);
    // Comparing the log file size before and after shows whether a check wrote anything.
    const auto size_before = TheLog::get_log_file().getSize();
    const int before = SIMD::_nbr_checks_performed;

    SIMD::check_condition (true, "fine");
    EXPECT_EQ (SIMD::_nbr_checks_performed, before + 1);
    EXPECT_FALSE (SIMD::_has_errors);
    EXPECT_EQ (TheLog::get_log_file().getSize(), size_before);

    // A failing check still counts, sets the error flag and appends an ERROR line that ends with
    // the message and a fixed run of '#'.
    SIMD::check_condition (false, "max test");
    EXPECT_EQ (SIMD::_nbr_checks_performed, before + 2);
    EXPECT_TRUE (SIMD::_has_errors);
    juce::StringArray lines;
    lines.addLines (TheLog::get_log_file().loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_TRUE (lines[lines.size() - 1].endsWith (" [ STATIC ] (-) ERROR: error when running SIMD check: max test " + juce::String::repeatedString ("#", 52)))
        << lines[lines.size() - 1];
}

TEST_F (SIMDBookkeeping, SelfTestRunsTwentyThreeChecksThatPassOnThisMachine)
{
    Logging processor (Logging::open_new_instance);
    const auto size_before = TheLog::get_log_file().getSize();
    const int before = SIMD::_nbr_checks_performed;

    SIMD::run_self_test_checks();
    // The self-test adds exactly 23 checks, and on this machine none fail or write to the log.
    EXPECT_EQ (SIMD::_nbr_checks_performed, before + 23);
    EXPECT_FALSE (SIMD::_has_errors);
    EXPECT_EQ (TheLog::get_log_file().getSize(), size_before);
    EXPECT_FALSE (SIMD::_has_performed_checks) << "marking the once-per-process run is the caller's";
}
