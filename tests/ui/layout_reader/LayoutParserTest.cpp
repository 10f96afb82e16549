/*
 * Drives the layout reader end to end through the LayoutFixture. Each test feeds layout text
 * either to read or to reader._preprocess followed by reader.add on its own kit. It then checks
 * which components exist, their classes, ids, parents and size hints, and the log lines counted by
 * the test helpers. Elements are found by id with find and child_ids, and kit bookkeeping is
 * inspected through UiKitTestAccess. Log counts are taken as differences from a count read before
 * parsing, or are tied to unique words, so that earlier log lines do not disturb them.
 */
#include "ui/layouts/ArcLayout.h"
#include "ui/layouts/FixedPosLayout.h"
#include "ui/layouts/H_Layout.h"
#include "ui/layouts/Layered_Layout.h"
#include "ui/layouts/TabbedLayout.h"
#include "ui/LayoutTestSupport.h"
#include "ui/SelectableLayout.h"

#include <gtest/gtest.h>

#include <functional>

namespace ormo
{
namespace
{
using Parser = test::LayoutFixture;
using test::TestLabel;
using test::TestStyled;

// Expected values for the eleven size-hint fields in the order W, H, L, R, S, V, A, T, B, X, Y, so
// a case can list them as one brace list.
struct Hints
{
    float W, H, L, R, S, V, A, T, B, X, Y;
};

// Compares every hint with EXPECT_FLOAT_EQ rather than ASSERT, so all mismatching fields of one
// element are reported, not only the first.
void expect_hints (const Layoutable& element, const Hints& h)
{
    const auto& s = element._size_hints;
    EXPECT_FLOAT_EQ (s.W, h.W);
    EXPECT_FLOAT_EQ (s.H, h.H);
    EXPECT_FLOAT_EQ (s.L, h.L);
    EXPECT_FLOAT_EQ (s.R, h.R);
    EXPECT_FLOAT_EQ (s.S, h.S);
    EXPECT_FLOAT_EQ (s.V, h.V);
    EXPECT_FLOAT_EQ (s.A, h.A);
    EXPECT_FLOAT_EQ (s.T, h.T);
    EXPECT_FLOAT_EQ (s.B, h.B);
    EXPECT_FLOAT_EQ (s.X, h.X);
    EXPECT_FLOAT_EQ (s.Y, h.Y);
}

/** A unique word, so that log lines of one test are told from the others'. */
juce::String unique (const char* stem)
{
    // Appends a random 64-bit value in hex to the stem, so ids and log searches built from it
    // match only lines written by this run of the test.
    return stem + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
}
} // namespace

TEST_F (Parser, LayoutKeywordsMakeAnonymousLayoutsWithAutomaticIds)
{
    read ("NL=test_ui\n"
          "    HL=top_row H=0.7\n"
          "    TL\n"
          "    SVL\n"
          "    SHL\n"
          "    LL\n"
          "    FPL\n"
          "    VL W=3.5 T=0.07  B=0.1\n"
          "    ArcLayout\n");

    // Pairs each expected id with a check of the concrete class its keyword makes; SVL and SHL
    // make SelectableLayout wrappers around V_Layout and H_Layout.
    const struct
    {
        const char* id;
        std::function<bool (juce::Component*)> is_class;
    } cases[] = {
        { "top_row", [] (auto* c) { return dynamic_cast<H_Layout*> (c) != nullptr; } },
        { "TL_3_", [] (auto* c) { return dynamic_cast<TabbedLayout*> (c) != nullptr; } },
        { "SVL_4_", [] (auto* c) { return dynamic_cast<SelectableLayout<V_Layout>*> (c) != nullptr; } },
        { "SHL_5_", [] (auto* c) { return dynamic_cast<SelectableLayout<H_Layout>*> (c) != nullptr; } },
        { "LL_6_", [] (auto* c) { return dynamic_cast<Layered_Layout*> (c) != nullptr; } },
        { "FPL_7_", [] (auto* c) { return dynamic_cast<FixedPosLayout*> (c) != nullptr; } },
        { "VL_8_", [] (auto* c) { return dynamic_cast<V_Layout*> (c) != nullptr; } },
        { "ArcLayout_9_", [] (auto* c) { return dynamic_cast<ArcLayout*> (c) != nullptr; } },
    };
    for (const auto& c : cases)
    {
        auto* component = kit._get_as_component (c.id);
        ASSERT_NE (component, nullptr) << c.id;
        EXPECT_TRUE (c.is_class (component)) << c.id;
        EXPECT_TRUE (is_anonymous (c.id)) << c.id;
        // All eight sit directly under the root because each is indented one level below the NL
        // line of the kit.
        EXPECT_EQ (component->getParentComponent(), &root) << c.id;
    }
    EXPECT_EQ (child_ids (root),
               (juce::StringArray { "top_row", "TL_3_", "SVL_4_", "SHL_5_", "LL_6_", "FPL_7_", "VL_8_", "ArcLayout_9_" }));
    // Hints not given on a line read back as W=1 and H=1 with the rest 0; VL_8_ overrides W, T and
    // B, and top_row only H.
    expect_hints (*find ("VL_8_"), { 3.5f, 1, 0, 0, 0, 0, 0, 0.07f, 0.1f, 0, 0 });
    expect_hints (*find ("top_row"), { 1, 0.7f, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    EXPECT_TRUE (UiKitTestAccess::named_ids (kit).isEmpty());
}

// ASPECT_RATIO is matched regardless of case and reads its value from token 2, with exponent
// notation accepted. It acts only at depth 0; indented, the word is looked up as an id and the
// default ratio 1.0 stays.
TEST_F (Parser, AspectRatioLines)
{
    const struct
    {
        const char* line;
        float ratio;
        bool looked_up;
    } cases[] = {
        { "ASPECT_RATIO 1.4", 1.4f, false },
        { "aspect_ratio 1.4", 1.4f, false },
        { "Aspect_Ratio 2.5e-1", 0.25f, false },
        { "ASPECT_RATIO = 1.4", 0.0f, false }, // token 2 is then "="
        { "    ASPECT_RATIO 1.4", 1.0f, true }, // indented: an id the kit does not hold
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh kit and root, so a ratio set by one case cannot carry over into
        // the next.
        UiKit fresh ("test_ui");
        V_Layout fresh_root (nullptr);
        fresh.add_initial_component ("test_ui", &fresh_root, false);
        const int lookups = test::count_failed_lookups ("ASPECT_RATIO");
        const auto text = juce::String ("NL=test_ui\n") + c.line + "\n";
        juce::MemoryInputStream stream (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
        // _preprocess fills the reader's lines from the text, then add parses them into the given
        // kit only.
        reader._preprocess (stream);
        reader.add (fresh);
        EXPECT_FLOAT_EQ (fresh._aspect_ratio, c.ratio) << c.line;
        EXPECT_EQ (test::count_failed_lookups ("ASPECT_RATIO") - lookups, c.looked_up ? 1 : 0) << c.line;
        // An aspect ratio line never creates a component, whether it is applied or looked up.
        EXPECT_EQ (fresh_root.getNumChildComponents(), 0) << c.line;
    }
}

// Keywords match case-sensitively, so "vl" falls through to an id lookup that fails once. The
// quoted word and the "W-2" line create nothing and write no "while parsing dynamic layout" log
// line.
TEST_F (Parser, KeywordsAreCaseSensitiveAndOddLinesAreIgnored)
{
    const int vl_lookups = test::count_failed_lookups ("vl");
    const int report = test::count_in_log ("while parsing dynamic layout");
    read ("NL=test_ui\n"
          "    vl W=2\n"
          "    \"quoted\" W=2\n"
          "    W-2\n");
    EXPECT_EQ (test::count_failed_lookups ("vl") - vl_lookups, 1);
    EXPECT_EQ (test::count_in_log ("while parsing dynamic layout") - report, 0);
    EXPECT_EQ (root.getNumChildComponents(), 0);
    EXPECT_TRUE (UiKitTestAccess::anonymous_components (kit).empty());
}

// Parameters after the keyword and id are read as name, "=", value triples. Numeric parameters
// reject quoted values, text rejects unquoted ones, a trailing "f" and exponents are accepted, and
// a repeated name keeps its last value. X=abc and an empty W= leave the defaults without a report.
// Each case is placed on its own line with its own id so the reports can be told apart.
TEST_F (Parser, ParameterTriples)
{
    const auto tag = unique ("p");
    const struct
    {
        const char* parameters;
        float text_h;
        const char* text;
        Hints hints;
        juce::StringArray invalid;
    } cases[] = {
        { "text_h=1.2f W=-2", 1.2f, "", { -2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, {} },
        { "text=\"a \"\"b\" text_h=\"3\" W=\"2\" text=5", 0, "a b", { 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { "text_h", "W", "text" } },
        // A stray word takes the token two places on as its value; reading goes on three further.
        { "text_h=2 stray W=3 H=4", 2, "", { 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { "stray", "3", "4" } },
        { "A=0.1 A=0.2 X=abc Y=1e1 W=", 0, "", { 0, 1, 0, 0, 0, 0, 0.2f, 0, 0, 0, 10 }, {} },
        { "nope=1 text_h = 7", 7, "", { 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { "nope" } },
    };
    int line = 1;
    juce::String description = "NL=test_ui\n";
    for (const auto& c : cases)
        description << "    TestLabel=" << tag << "_" << line++ << " " << c.parameters << "\n";
    read (description);

    line = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameters);
        const auto id = tag + "_" + juce::String (line++);
        auto* label = find<TestLabel> (id);
        ASSERT_NE (label, nullptr);
        EXPECT_FLOAT_EQ (label->text_h, c.text_h);
        EXPECT_EQ (label->text, c.text);
        expect_hints (*label, c.hints);
        const auto text = "__ TestLabel=" + id + " " + c.parameters;
        for (const auto& name : c.invalid)
            EXPECT_EQ (test::count_error_reports (line, "invalid parameter: '" + name + "'", text), 1) << name;
        // Each invalid parameter logs exactly one line containing the element's line text, so the
        // number of such lines equals the length of the invalid list, and valid cases log none.
        EXPECT_EQ (test::count_in_log ("TestLabel=" + id + " "), c.invalid.size());
    }
}

// A parameter takes effect as soon as it is read, so a later parameter on the same line sees the
// element already changed by an earlier one.
TEST_F (Parser, TextParametersUpdateTheElementAtOnce)
{
    const auto tag = unique ("styled");
    read ("NL=test_ui\n"
          "    TestStyled=" + tag + " size=2 style=\"big\" size=3\n"
          "    TestLabel=lbl text=\"a\" text_h=1 text=\"b\"\n");
    auto* styled = find<TestStyled> (tag);
    ASSERT_NE (styled, nullptr);
    // "size" exists only once the style is set: reported before it, stored after it.
    EXPECT_FLOAT_EQ (styled->size, 3.0f);
    EXPECT_EQ (test::count_error_reports (2, "invalid parameter: 'size'", "__ TestStyled=" + tag + " size=2 style=\"big\" size=3"), 1);

    auto* label = find<TestLabel> ("lbl");
    ASSERT_NE (label, nullptr);
    // The first entry "a" shows that the label was updated before text="b" on the same line had
    // been read.
    EXPECT_EQ (label->updates, (juce::StringArray { "a", "b", "b" }));
    // A widget's parameters are stored before it is attached.
    EXPECT_FALSE (label->attached_at_update);
    EXPECT_EQ (label->getParentComponent(), &root);
}

// A component added in code and named on a line has all its hints replaced: H=2 comes from the
// line, and every other field returns to W=1 or 0 instead of the values set in code.
TEST_F (Parser, HintsComeFromTheLineOnlyAlsoForComponentsMadeInCode)
{
    TestLabel made_in_code;
    made_in_code._size_hints = { 5, 6, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f };
    kit.add_initial_component ("code_made", &made_in_code, false);
    read ("NL=test_ui\n"
          "    code_made H=2\n");
    expect_hints (made_in_code, { 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    EXPECT_EQ (made_in_code.getParentComponent(), &root);
    // The parse configures the code-made label exactly once.
    EXPECT_EQ (made_in_code.updates.size(), 1);
}

// Each four-space step is one level. A line attaches to the nearest shallower layout line, so a
// skipped level still lands on "outer". Lines below a widget or a code-made leaf go to that
// element's parent and follow it in child order.
TEST_F (Parser, IndentationChoosesTheParent)
{
    TestLabel code_made;
    kit.add_initial_component ("code_made", &code_made, false);
    read ("NL=test_ui\n"
          "    VL=outer\n"
          "            TestLabel=deep\n"  // two levels below "outer": attaches to it
          "        TestLabel=widget\n"
          "            TestLabel=below_widget\n" // below a widget: to the widget's parent
          "        code_made\n"
          "            TestLabel=below_leaf\n"
          "    HL=second\n"
          "        TestLabel=in_second\n");
    auto* outer = find<juce::Component> ("outer");
    auto* second = find<juce::Component> ("second");
    ASSERT_NE (outer, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (child_ids (root), (juce::StringArray { "outer", "second" }));
    EXPECT_EQ (child_ids (*outer), (juce::StringArray { "deep", "widget", "below_widget", "code_made", "below_leaf" }));
    EXPECT_EQ (child_ids (*second), juce::StringArray ("in_second"));
    // _parent_id holds the id of the layout the element was attached to.
    EXPECT_EQ (find ("deep")->_parent_id, "outer");
}

// A layout line at depth 0 starts a separate tree: the layout is created with no parent and
// collects the lines indented below it, while the kit's root keeps only its own block.
TEST_F (Parser, DepthZeroLayoutIsANewUnattachedRoot)
{
    read ("NL=test_ui\n"
          "    VL=placed\n"
          "HL=floating\n"
          "    TestLabel=on_floating\n");
    auto* floating = find<juce::Component> ("floating");
    ASSERT_NE (floating, nullptr);
    EXPECT_EQ (floating->getParentComponent(), nullptr);
    EXPECT_EQ (child_ids (*floating), juce::StringArray ("on_floating"));
    EXPECT_EQ (child_ids (root), juce::StringArray ("placed"));
}

// Only lines under a depth-0 NL naming the kit are read, up to the next depth-0 NL with another
// name. Two blocks with the kit's name are read in order, and lines before any NL are ignored. The
// indented NL line is looked up as an id and fails once.
TEST_F (Parser, OnlyTheKitsOwnBlockIsRead)
{
    const auto tag = unique ("block");
    const auto other = "other_" + tag;
    read ("TestLabel=before_" + tag + "\n"
          "NL=" + other + "\n"
          "    TestLabel=in_other_" + tag + "\n"
          "NL=test_ui\n"
          "    TestLabel=first_" + tag + "\n"
          "NL=test_ui\n"
          "    TestLabel=again_" + tag + "\n"
          "    NL=" + other + "\n" // not at depth 0: an existing component used as a layout
          "NL=next\n"
          "    TestLabel=after_" + tag + "\n");
    EXPECT_EQ (find ("before_" + tag), nullptr);
    EXPECT_EQ (find ("in_other_" + tag), nullptr);
    EXPECT_EQ (find ("after_" + tag), nullptr);
    EXPECT_EQ (child_ids (root), (juce::StringArray { "first_" + tag, "again_" + tag }));
    EXPECT_EQ (test::count_failed_lookups (other), 1);
}

TEST_F (Parser, MissingBlockIsReportedAndStillAnnounced)
{
    UiKit nameless ("nope");
    Receiver r;
    juce::StringArray events;
    nameless._on_parse_started.connect (&r, [&] { events.add ("started"); });
    nameless._on_layout_parsed.connect (&r, [&] { events.add ("parsed"); });
    reader._current_line_number = 0;
    reader._current_line_text = {};
    const int before = test::count_error_reports (0, "Did not found definition of 'nope'", "");
    const juce::String text ("NL=test_ui\n    VL\n");
    juce::MemoryInputStream stream (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    reader._preprocess (stream);
    reader.add (nameless);
    EXPECT_EQ (test::count_error_reports (0, "Did not found definition of 'nope'", "") - before, 1);
    EXPECT_EQ (events, (juce::StringArray { "started", "parsed" }));
    EXPECT_TRUE (UiKitTestAccess::anonymous_components (nameless).empty());
}

TEST_F (Parser, DebugFlagsAreSetByTheirLinesAndClearedForTheEditorsKit)
{
    read ("NL=test_ui\n"
          "FLAG_OUTER_RECT\n"
          "flag_inner_rect\n");
    // The flag lines match regardless of case and set static flags shared by every Layoutable.
    EXPECT_TRUE (Layoutable::_debug_draw_outer_borders);
    EXPECT_TRUE (Layoutable::_debug_draw_inner_borders);

    // Another kit leaves them; the editor's own kit (its name is the editor's id) clears them.
    UiKit dialog ("dialog");
    // Parsing a kit with another name leaves the static flags as they are.
    reader.add (dialog);
    EXPECT_TRUE (Layoutable::_debug_draw_outer_borders);
    // Reading the editor kit's block again, now without flag lines, leaves both flags cleared.
    read ("NL=test_ui\n");
    EXPECT_FALSE (Layoutable::_debug_draw_outer_borders);
    EXPECT_FALSE (Layoutable::_debug_draw_inner_borders);
}

// A second add on the same kit deletes the anonymous elements of the first parse, including the
// layout "rows" despite its explicit id, and builds new ones with the same automatic ids. The
// named label and the code-made label are kept and re-attached.
TEST_F (Parser, SecondParseRebuildsAnonymousElementsAndKeepsNamedWidgets)
{
    TestLabel code_made;
    kit.add_initial_component ("code_made", &code_made, false);
    const juce::String description ("NL=test_ui\n"
                                    "    VL=rows\n"
                                    "        TestLabel=named text=\"n\"\n"
                                    "        TestLabel text=\"anonymous\"\n"
                                    "        HL\n"
                                    "            code_made\n");
    read (description);
    const int live = TestLabel::live;
    auto* named = find<TestLabel> ("named");
    ASSERT_NE (named, nullptr);
    // SafePointer becomes null once its component is deleted, so the checks after the second parse
    // show the old objects are gone.
    juce::Component::SafePointer<juce::Component> old_rows (find<juce::Component> ("rows"));
    juce::Component::SafePointer<juce::Component> old_anonymous (find<juce::Component> ("TestLabel_4_"));
    juce::Component::SafePointer<juce::Component> old_hl (find<juce::Component> ("HL_5_"));
    ASSERT_NE (old_anonymous, nullptr);
    ASSERT_NE (old_hl, nullptr);

    reader.add (kit);

    EXPECT_EQ (old_rows, nullptr);
    EXPECT_EQ (old_anonymous, nullptr);
    EXPECT_EQ (old_hl, nullptr);
    EXPECT_EQ (TestLabel::live, live); // the duplicate of "named" was deleted at once
    EXPECT_EQ (find<TestLabel> ("named"), named);
    EXPECT_EQ (named->text, "n");
    auto* rows = find<juce::Component> ("rows");
    ASSERT_NE (rows, nullptr);
    EXPECT_EQ (child_ids (*rows), (juce::StringArray { "named", "TestLabel_4_", "HL_5_" }));
    EXPECT_EQ (code_made.getParentComponent(), find<juce::Component> ("HL_5_"));
    // Three anonymous elements after the rebuild: rows, TestLabel_4_ and HL_5_; only "named" is a
    // named id.
    EXPECT_EQ (UiKitTestAccess::anonymous_components (kit).size(), 3u);
    EXPECT_EQ (UiKitTestAccess::named_ids (kit), juce::StringArray ("named"));
}

// A line naming an unknown id is skipped. Children of a skipped layout find no parent and stay
// detached, as l2 shows. An indented NL naming an existing component re-attaches it, while the one
// that would put the root under its own child leaves the root with no parent.
TEST_F (Parser, MissingComponentsAreSkippedAndTheTreeStaysWhole)
{
    const auto leaf = unique ("leaf");
    const auto layout = unique ("layout");
    const int empty_lookups = test::count_failed_lookups ("");
    read ("NL=test_ui\n"
          "    VL=a\n"
          "        " + leaf + " W=2\n"
          "        TestLabel=l1\n"
          "    NL=" + layout + " W=2\n"
          "        TestLabel=l2\n"
          "        code_free W=3\n"
          "    TestLabel=l3\n"
          "TestLabel=top\n"
          "    NL=test_ui\n"
          "        NL=a\n"            // moves "a" behind "l3"
          "            NL=test_ui\n"); // a wrong id: the root would go under its own child
    EXPECT_EQ (test::count_failed_lookups (leaf), 1);
    EXPECT_EQ (test::count_failed_lookups (layout), 2); // its line, then its child looking for a parent
    EXPECT_GE (test::count_failed_lookups ("") - empty_lookups, 1);
    // NL=a re-attaches "a" to the root after l3, so the order becomes l3, a.
    EXPECT_EQ (child_ids (root), (juce::StringArray { "l3", "a" }));
    EXPECT_EQ (child_ids (*find<juce::Component> ("a")), juce::StringArray ("l1"));
    ASSERT_NE (find ("l2"), nullptr);
    EXPECT_EQ (find<juce::Component> ("l2")->getParentComponent(), nullptr);
    EXPECT_EQ (find<juce::Component> ("top")->getParentComponent(), nullptr);
    EXPECT_EQ (root.getParentComponent(), nullptr);
}

// A layout line whose id names a code-made component configures that component instead of the
// newly made layout. W=2 lands on the V_Layout although the keyword is HL, and the indented line
// attaches to it.
TEST_F (Parser, LayoutLineNamingAComponentMadeInCodeUsesIt)
{
    V_Layout made_in_code (nullptr);
    kit.add_initial_component ("main_rows", &made_in_code, false);
    read ("NL=test_ui\n"
          "    HL=main_rows W=2\n"
          "        TestLabel=inside\n");
    EXPECT_EQ (find<juce::Component> ("main_rows"), &made_in_code);
    EXPECT_TRUE (UiKitTestAccess::anonymous_components (kit).empty()); // the new layout was deleted at once
    EXPECT_FLOAT_EQ (made_in_code._size_hints.W, 2.0f);
    EXPECT_EQ (made_in_code.getParentComponent(), &root);
    EXPECT_EQ (child_ids (made_in_code), juce::StringArray ("inside"));
}

TEST_F (Parser, KitsAreServedUntilTheyGo)
{
    auto dialog = std::make_unique<UiKit> ("dialog");
    reader.add (*dialog);
    reader.add (kit);
    reader.add (*dialog);
    // One entry per add call, duplicates included: dialog, kit, dialog.
    EXPECT_EQ (reader._kits.size(), 3);
    dialog.reset();
    // Destroying dialog removes both of its entries and leaves only the fixture's kit.
    EXPECT_EQ (reader._kits, juce::Array<UiKit*> { &kit });
}
} // namespace ormo
