/*
 * Tests widget keywords on the fixture's reader. An id after a keyword names the widget, while a
 * line without one gets an automatic, anonymous id. It also covers repeated or empty registrations
 * and a line naming a code-made component.
 */
#include "ui/LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
using WidgetKeywords = test::LayoutFixture;
using test::TestLabel;

/** A test label that says which factory made it. */
struct MadeBy : TestLabel
{
    explicit MadeBy (int n) : maker (n) {}
    int maker;
};
} // namespace

TEST_F (WidgetKeywords, ExplicitIdsAreNamedAndAutomaticIdsAnonymous)
{
    read ("NL=test_ui\n"
          "    TestLabel=bpm text=\"BPM\"\n"
          "    TestLabel text_h=2\n");
    auto* named = find<TestLabel> ("bpm");
    auto* anonymous = find<TestLabel> ("TestLabel_3_");
    ASSERT_NE (named, nullptr);
    ASSERT_NE (anonymous, nullptr);
    EXPECT_EQ (named->text, "BPM");
    EXPECT_FLOAT_EQ (anonymous->text_h, 2.0f);
    EXPECT_EQ (UiKitTestAccess::named_ids (kit), juce::StringArray ("bpm"));
    EXPECT_FALSE (is_anonymous ("bpm"));
    EXPECT_TRUE (is_anonymous ("TestLabel_3_"));
    EXPECT_EQ (child_ids (root), (juce::StringArray { "bpm", "TestLabel_3_" }));
}

// A second add_keyword for the same word leaves the first factory in place, so maker is 1.
TEST_F (WidgetKeywords, FirstRegistrationOfAKeywordWins)
{
    reader.add_keyword ("Twice", [] { return new MadeBy (1); });
    reader.add_keyword ("Twice", [] { return new MadeBy (2); });
    read ("NL=test_ui\n"
          "    Twice=made\n");
    auto* made = find<MadeBy> ("made");
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->maker, 1);
}

// An empty factory is refused and logged, keeping the keyword and factory lists the same length.
// Factories returning nullptr or a plain juce::Component make no widget, so those lines, like the
// lowercase "label", fall back to an id lookup that fails.
TEST_F (WidgetKeywords, KeywordsThatMakeNothingLeaveTheLineToTheIdLookup)
{
    const int before_refusal = test::count_in_log ("keyword 'Empty' without a factory");
    reader.add_keyword ("Empty", {});
    EXPECT_EQ (test::count_in_log ("keyword 'Empty' without a factory") - before_refusal, 1);
    EXPECT_FALSE (reader._extra_keywords.contains ("Empty"));
    EXPECT_EQ ((size_t) reader._extra_keywords.size(), reader._extra_factories.size());

    reader.add_keyword ("Nothing", [] { return nullptr; });
    reader.add_keyword ("Plain", [] { return new juce::Component(); });

    for (const char* keyword : { "Empty", "Nothing", "Plain", "label" })
    {
        const int lookups = test::count_failed_lookups (keyword);
        read (juce::String ("NL=test_ui\n    ") + keyword + " text=\"x\"\n");
        EXPECT_EQ (test::count_failed_lookups (keyword) - lookups, 1) << keyword;
        EXPECT_EQ (root.getNumChildComponents(), 0) << keyword;
        EXPECT_TRUE (UiKitTestAccess::anonymous_components (kit).empty()) << keyword;
    }
}

// The line creates a new widget but configures the code-made one, which is then placed under the
// anonymous VL_2_.
TEST_F (WidgetKeywords, LineNamingAComponentMadeInCodeConfiguresIt)
{
    TestLabel made_in_code;
    kit.add_initial_component ("tempo", &made_in_code, false);
    const int live = TestLabel::live;
    read ("NL=test_ui\n"
          "    VL\n"
          "        TestLabel=tempo text=\"120\"\n");
    EXPECT_EQ (TestLabel::live, live); // the new widget was deleted at once
    EXPECT_EQ (find<TestLabel> ("tempo"), &made_in_code);
    EXPECT_EQ (made_in_code.text, "120");
    EXPECT_EQ (made_in_code.getParentComponent(), find<juce::Component> ("VL_2_"));
}
} // namespace ormo
