/*
 * Checks LayoutReader::_preprocess, which turns layout text into numbered logical lines. It splits
 * physical lines, joins continued ones, cuts comments, expands SET text macros and DEF function
 * macros, replaces indentation by a depth marker, and splits each line into tokens. The preprocess
 * helper runs it on a given reader, or on one built with null arguments and -1, and returns a copy
 * of _lines. texts and to_vector convert results to std strings so gtest prints readable
 * mismatches.
 */
#include "ui/layout_reader/LayoutReader.h"
#include "ui/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace ormo
{
namespace
{
// Passing a reader lets a test inspect its error state afterwards; otherwise a local reader is
// used and discarded.
juce::Array<LayoutReader::Line> preprocess (const juce::String& text, LayoutReader* reader = nullptr)
{
    LayoutReader own (nullptr, nullptr, -1);
    auto& r = reader != nullptr ? *reader : own;
    juce::MemoryInputStream stream (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    r._preprocess (stream);
    return r._lines;
}

std::vector<std::string> to_vector (const juce::StringArray& array)
{
    std::vector<std::string> result;
    for (const auto& s : array)
        result.push_back (s.toStdString());
    return result;
}

std::vector<std::string> texts (const juce::Array<LayoutReader::Line>& lines)
{
    std::vector<std::string> result;
    for (const auto& line : lines)
        result.push_back (line.text.toStdString());
    return result;
}

using Strings = std::vector<std::string>;
} // namespace

// Indentation of 0, 4 and 8 spaces becomes the markers "_", "__" and "___", one underscore per
// level plus one. The marker is also the first token, "=" is a token of its own, and a quoted
// value stays one token with its quotes.
TEST (LayoutPreprocess, DropZoneLineBecomesDepthMarkerAndTokens)
{
    const auto lines = preprocess ("NL=plugin_ui\n    VL\n        NL=main_rows   text_clr=\"dialog_red\" "
                                   "text=\"DROP TO INSTALL PACK\" text_h=0.1 drop_zone_clr=\"shade2\"\n");
    ASSERT_EQ (lines.size(), 3);
    const auto& line = lines.getReference (2);
    EXPECT_EQ (line.number, 3);
    EXPECT_EQ (line.text, "___ NL=main_rows   text_clr=\"dialog_red\" text=\"DROP TO INSTALL PACK\" "
                          "text_h=0.1 drop_zone_clr=\"shade2\"");
    EXPECT_EQ (to_vector (line.tokens),
               (Strings { "___", "NL", "=", "main_rows", "text_clr", "=", "\"dialog_red\"", "text", "=",
                          "\"DROP TO INSTALL PACK\"", "text_h", "=", "0.1", "drop_zone_clr", "=", "\"shade2\"" }));
    EXPECT_EQ (to_vector (lines.getReference (0).tokens), (Strings { "_", "NL", "=", "plugin_ui" }));
    EXPECT_EQ (to_vector (lines.getReference (1).tokens), (Strings { "__", "VL" }));
}

// SET lines produce no output lines. The value of PUNCH_PROTECT contains text_btn_with_frame,
// which has already been expanded there, so the call site receives both values with their spacing
// as written.
TEST (LayoutPreprocess, MacroValueExpandsWithAnEarlierMacroBeforeItReplacesItsName)
{
    const auto lines = preprocess (
        "SET text_btn_with_frame A=0.1 draw_border=1 border_strength=2.0 text_h=0.8\n"
        "SET PUNCH_PROTECT text_btn_with_frame  B=0.2  T=0.05  on_clr=\"lila_soft\"  border_strength=1 "
        "sync_to=\"punch_protect_on\"\n"
        "TextButton      W=0.8 text=\"Punch Protect\"  PUNCH_PROTECT   tooltip=\"...\"\n");
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0].text,
               "_ TextButton      W=0.8 text=\"Punch Protect\"  A=0.1 draw_border=1 border_strength=2.0 "
               "text_h=0.8  B=0.2  T=0.05  on_clr=\"lila_soft\"  border_strength=1 sync_to=\"punch_protect_on\"   "
               "tooltip=\"...\"");
    EXPECT_EQ (lines[0].number, 1);
}

TEST (LayoutPreprocess, JoinsLinesAndCutsComments)
{
    struct Case
    {
        const char* text;
        Strings expected;
    };
    // A physical line ending in "&&" continues on the next one, and the blanks around each removed
    // ampersand remain, so "a=1 &&" joined with " b=2" gives "a=1  b=2".
    const Case cases[] = {
        // Every "&" of the joined line goes, a single one too.
        { "HL a=1 &&\n b=2 & c=3 &&\n d=4\nVL", { "_ HL a=1  b=2  c=3  d=4", "_ VL" } },
        // Comment markers cut inside quoted texts as well.
        { "Label text=\"No #1\" W=2", { "_ Label text=\"No " } },
        { "Label text=\"a//b\" # c", { "_ Label text=\"a" } },
        { "# only a comment\n   // indented comment\n\t \nVL", { "_ VL" } },
        // A join at the end of the text ends with what was read.
        { "VL &&", { "_ VL " } },
        // Lines are joined before comments are cut: a comment takes the joined line with it.
        { "VL && # joined\n W=2", { "_ VL  " } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (texts (preprocess (c.text)), c.expected) << c.text;
}

TEST (LayoutPreprocess, PhysicalLinesEndAtLineFeedCarriageReturnAndZeroByte)
{
    const char bytes[] = "VL\r\nHL\rLL\nFPL\0TL";
    LayoutReader reader (nullptr, nullptr, -1);
    // The size minus one leaves out the literal's terminating zero, so the text ends with "TL" and
    // the only zero byte is the separator inside it.
    juce::MemoryInputStream stream (bytes, sizeof (bytes) - 1, false);
    reader._preprocess (stream);
    EXPECT_EQ (texts (reader._lines), (Strings { "_ VL", "_ HL", "_ LL", "_ FPL", "_ TL" }));
}

// The reader first holds two lines, so the empty results show that a later _preprocess replaces
// _lines instead of adding to them. The third text holds only a SET and a DEF that is never
// called.
TEST (LayoutPreprocess, EmptyOrCommentOnlyTextLeavesNoLines)
{
    LayoutReader reader (nullptr, nullptr, -1);
    preprocess ("VL\nHL", &reader);
    ASSERT_EQ (reader._lines.size(), 2);
    for (const char* text : { "", "# nothing\n\n   \n// more", "SET a b\nDEF m(x)\nVL x\nEND" })
        EXPECT_TRUE (preprocess (text, &reader).isEmpty()) << text;
}

// Text macros act on lines above their SET as well, and an indented SET line still defines a
// macro.
TEST (LayoutPreprocess, TextMacrosApplyAboveTheirDefinitionAndFromIndentedLines)
{
    const auto lines = preprocess ("VL W=wide\n"
                                   "    Label clr=shade\n"
                                   "    SET shade \"shade2\"\n"
                                   "SET wide 3.5\n");
    EXPECT_EQ (texts (lines), (Strings { "_ VL W=3.5", "__ Label clr=\"shade2\"" }));
}

TEST (LayoutPreprocess, MacroValuesReferToEarlierAndLaterMacros)
{
    // A macro may be used in the value of one defined before it, and both expand at the call site.
    const auto lines = preprocess ("SET early W=2\n"
                                   "SET middle early later\n"
                                   "SET later H=3\n"
                                   "VL middle\n");
    // "early" expands inside the value of "middle"; "later" follows "middle" in the pass.
    EXPECT_EQ (texts (lines), (Strings { "_ VL W=2 H=3" }));
}

TEST (LayoutPreprocess, MacroReplacesOnlyOnLinesWhereItsNameStandsAsAWord)
{
    struct Case
    {
        const char* line;
        const char* expected;
    };
    // A line qualifies when the name stands at least once bounded by line start or end, blanks or
    // "=". Once it does, every occurrence is replaced, even inside frame_clr and inside quotes.
    const Case cases[] = {
        { "Label text=\"a clr\" W=2", "_ Label text=\"a clr\" W=2" },        // only inside quotes: unchanged
        { "Label frame_clr=clr text=\"clr\"", "_ Label frame_red=red text=\"red\"" }, // "=clr" qualifies: all go
        { "Label clr= 1 x", "_ Label red= 1 x" },                            // "clr=" qualifies
        { "Label a clr b", "_ Label a red b" },                              // blank on both sides
        { "Label a clr", "_ Label a red" },                                  // ends the line
        { "clr a", "_ red a" },                                              // begins the line
        { "  clr  ", "_ red  " },                                            // the whole trimmed line
        { "Label a_clr b", "_ Label a_clr b" },                              // inside a longer word only
    };
    for (const auto& c : cases)
    {
        const auto lines = preprocess (juce::String ("SET clr red\n") + c.line);
        ASSERT_EQ (lines.size(), 1) << c.line;
        EXPECT_EQ (lines[0].text, c.expected) << c.line;
    }
}

TEST (LayoutPreprocess, RedefinedMacroKeepsItsPlaceAndTakesTheLastValue)
{
    const auto lines = preprocess ("SET b x=a\n"
                                   "SET a 1\n"
                                   "SET b y=a\n"
                                   "VL b\n");
    // "b" stays before "a" in the pass, so the "a" of its value is replaced afterwards.
    EXPECT_EQ (texts (lines), (Strings { "_ VL y=1" }));
}

// A call may stand above its DEF, and text after END on its line is ignored. Parameter names in
// the body take the argument texts, quotes included, so caption becomes "a, b".
TEST (LayoutPreprocess, FunctionMacrosExpandWithIndentAndArguments)
{
    const auto lines = preprocess ("    frame(0.5, \"a, b\", extra)\n"
                                   "DEF frame(wid, caption)\n"
                                   "    VL W=wid\n"
                                   "        Label text=caption\n"
                                   "END of frame\n"
                                   "DEF pair(q)\n"
                                   "frame(q)\n"
                                   "END\n"
                                   "pair(2)\n"
                                   "VL\n");
    EXPECT_EQ (texts (lines),
               (Strings {
                   "___ VL W=0.5",                      // call indented 4 + body indented 4
                   "____ Label text=\"a, b\"",          // quoted comma kept, extra argument ignored
                   "__ VL W=2",                         // body of "pair" expanded with "frame" at once
                   "___ Label text=",                   // missing argument is empty
                   "_ VL",
               }));
}

// Parameters are replaced as plain substrings, so a one-letter parameter L turns "Label W=L" into
// "3abel W=3".
TEST (LayoutPreprocess, OneLetterParameterIsReplacedInsideLongerWords)
{
    const auto lines = preprocess ("DEF box(L)\n"
                                   "    Label W=L\n"
                                   "END\n"
                                   "box(3)\n");
    EXPECT_EQ (texts (lines), (Strings { "__ 3abel W=3" }));
}

// A DEF without END takes every following line into its body, so only the VL before it remains.
TEST (LayoutPreprocess, FunctionMacroWithoutEndTakesTheRest)
{
    const auto lines = preprocess ("VL\nDEF m()\nHL\nLL\n");
    EXPECT_EQ (texts (lines), (Strings { "_ VL" }));
}

// A line is expanded when, after leading blanks, it starts with a macro name and parentheses, with
// a blank allowed before "(". Macros are tried in list order. The tab before the call reaches each
// body line as one blank, "inner(1)" is not expanded again, and lines without parentheses stay as
// they are.
TEST (LayoutPreprocess, SubstituteFunctionsTriesMacrosInOrderAndDoesNotRescan)
{
    juce::Array<LayoutReader::FunctionMacro> macros;
    macros.add ({ "ab", { "p" }, { "first p", "inner(p)" } });
    macros.add ({ "b", {}, { "second" } });
    macros.add ({ "inner", {}, { "never" } });
    const auto result = LayoutReader::substitute_functions (
        macros, juce::StringArray { "\tab (1)", "b()", "ab no call", "inner" });
    EXPECT_EQ (to_vector (result), (Strings { " first 1", " inner(1)", "second", "ab no call", "inner" }));
}

TEST (LayoutPreprocess, EqualsSignsSplitTokens)
{
    struct Case
    {
        const char* line;
        Strings tokens;
    };
    // Each word is split at its first "=" only, so a=b=c yields a, "=", b=c. A quoted text stays
    // one token with its blanks, and tabs separate tokens like blanks.
    const Case cases[] = {
        { "h_just=just_left", { "_", "h_just", "=", "just_left" } },
        { "=x", { "_", "=", "x" } },
        { "x=", { "_", "x", "=" } },
        { "x = y", { "_", "x", "=", "y" } },
        { "a=b=c", { "_", "a", "=", "b=c" } },
        { "text=\"a = b\"", { "_", "text", "=", "\"a = b\"" } },
        { "a\t\tb", { "_", "a", "b" } },
    };
    for (const auto& c : cases)
    {
        const auto lines = preprocess (c.line);
        ASSERT_EQ (lines.size(), 1) << c.line;
        EXPECT_EQ (to_vector (lines[0].tokens), c.tokens) << c.line;
    }
}

TEST (LayoutPreprocess, IndentationNotAMultipleOfFourIsReportedAndRoundedDown)
{
    struct Case
    {
        const char* indent;
        const char* marker;
        bool reported;
    };
    // A tab does not count as a full level: tab and two spaces both round down to depth 0, and six
    // spaces to depth 1.
    const Case cases[] = {
        { "  ", "_", true }, { "\t", "_", true }, { "      ", "__", true }, { "        ", "___", false },
    };
    for (const auto& c : cases)
    {
        const auto word = "Indented" + juce::String (juce::Random::getSystemRandom().nextInt64());
        LayoutReader reader (nullptr, nullptr, -1);
        const auto lines = preprocess ("# comment\nVL\n\n" + juce::String (c.indent) + word, &reader);
        ASSERT_EQ (lines.size(), 2);
        EXPECT_EQ (lines[1].tokens[0], c.marker);
        EXPECT_EQ (lines[1].text, c.marker + juce::String (" ") + word);
        EXPECT_EQ (test::count_error_reports (2, "invalid indentation", lines[1].text), c.reported ? 1 : 0);
        EXPECT_EQ (reader._current_line_number, c.reported ? 2 : 0);
        EXPECT_EQ (reader._current_line_text, c.reported ? lines[1].text : juce::String());
    }
}

// Numbers count output lines: the joined A and B line is 1, the lines expanded from two() are 2
// and 3, and C is 4, whatever comments, SET, DEF and blank lines came before.
TEST (LayoutPreprocess, LineNumbersCountLinesNotPhysicalLines)
{
    const auto lines = preprocess ("# header\n"
                                   "SET w 2\n"
                                   "DEF two()\n"
                                   "VL\n"
                                   "HL\n"
                                   "END\n"
                                   "\n"
                                   "A && \n"
                                   "B\n"
                                   "two()\n"
                                   "C\n");
    ASSERT_EQ (lines.size(), 4);
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ (lines[i].number, i + 1);
    EXPECT_EQ (texts (lines), (Strings { "_ A  B", "_ VL", "_ HL", "_ C" }));
}

TEST (LayoutPreprocess, ErrorMessageNamesTheCurrentLine)
{
    LayoutReader reader (nullptr, nullptr, -1);
    const auto tag = "msg" + juce::String (juce::Random::getSystemRandom().nextInt64());
    reader._current_line_number = 17;
    reader._current_line_text = "__ Label " + tag;
    reader._output_error_msg ("bad " + tag);
    // _output_error_msg reports the message with the reader's current line number and text.
    EXPECT_EQ (test::count_error_reports (17, "bad " + tag, "__ Label " + tag), 1);
}
} // namespace ormo
