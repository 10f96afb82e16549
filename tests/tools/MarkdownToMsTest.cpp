// The manuals' Markdown as groff's ms macros read it: what each construct of the
// manuals becomes, the names it sets whole, and the text that troff would otherwise
// take for a request or an escape.

#include "MarkdownToMs.h"

#include <gtest/gtest.h>

namespace ormo::factory
{
namespace
{
/** The converted document without its fixed head (a comment, the font family, sizes
    and spacing, and the language's macros). */
juce::String body_of (const juce::String& markdown, const juce::String& language = "en")
{
    juce::StringArray lines;
    lines.addLines (MarkdownToMs::convert (markdown, language));
    int first = 0;
    while (first < lines.size() && (lines[first].startsWith (".\\\"") || lines[first].startsWith (".ds FAM")
                                    || lines[first].startsWith (".nr ") || lines[first].startsWith (".mso ")))
        ++first;
    lines.removeRange (0, first);
    lines.removeEmptyStrings();
    return lines.joinIntoString ("\n");
}
} // namespace

TEST (MarkdownToMs, EachConstructOfTheManualsBecomesItsMacros)
{
    struct Case
    {
        const char* what;
        const char* markdown;
        const char* ms;
    };
    const Case cases[] = {
        { "the title, also the document's title and the pages' header", "# Kettrima Manual",
          ".pdfinfo /Title \"Kettrima Manual\"\n.ds LH Kettrima Manual\n.ds CH\n.ds RH \\\\n(PN\n.TL\nKettrima Manual" },
        { "a paragraph of two lines, a mark spanning both", "A **Punch\nProtect** button.",
          ".LP\nA \\%\\fBPunch\\~Protect\\fP button." },
        { "two paragraphs", "One.\n\nTwo.", ".LP\nOne.\n.LP\nTwo." },
        { "numbered sections and sub-sections, each in the outline", "## A\n### B\n### C\n## D",
          ".NH 1\nA\n.pdfbookmark 1 \"1. A\"\n.NH 2\nB\n.pdfbookmark 2 \"1.1 B\"\n.NH 2\nC\n.pdfbookmark 2 \"1.2 C\"\n"
          ".NH 1\nD\n.pdfbookmark 1 \"2. D\"" },
        { "bullet items with a continued line", "- one\n  more\n- two",
          ".IP \"\\(bu\" 2\none more\n.IP \"\\(bu\" 2\ntwo" },
        { "numbered items", "1. first\n2. second", ".IP \"1.\" 3\nfirst\n.IP \"2.\" 3\nsecond" },
        { "a paragraph's line that begins with a number and a point goes on with it",
          "Note 60 with velocity\n127. The first", ".LP\nNote 60 with velocity 127. The first" },
        { "a list's first item ends a paragraph", "Steps:\n1. first", ".LP\nSteps:\n.IP \"1.\" 3\nfirst" },
        { "italic and code: a path, its tilde printed as one", "*see* `~/.vst3`", ".LP\n\\fIsee\\fP \\%\\f(CW\\[ti]/.vst3\\fP" },
        { "a line that would be a request or a control line", ".Kettrima files\n\n' alone",
          ".LP\n\\&.Kettrima files\n.LP\n\\&' alone" },
        { "a backslash is printed, not an escape", "C:\\dir", ".LP\nC:\\edir" },
        { "an unclosed mark stays as it is", "2 * 3", ".LP\n2 * 3" },
        { "a table: the dashes share out the width, the header repeats on every page",
          "| Key | What |\n|-|---|\n| **M** | mutes |",
          ".na\n.TS H\nallbox;\nlbw(1.35i) lbw(4.05i)\nlw(1.35i) lw(4.05i).\nT{\nKey\nT}\tT{\nWhat\nT}\n.TH\n"
          "T{\n\\%\\fBM\\fP\nT}\tT{\nmutes\nT}\n.TE\n.ad b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (body_of (c.markdown), juce::String (c.ms));
    }
}

TEST (MarkdownToMs, NamesPathsAndQuotedTextsAreSetWholeAndQuotesTypographic)
{
    // groff hyphenates a word unless \% stands at its very start (further in it marks a
    // place to hyphenate), and breaks lines only at word spaces, never at \~.
    struct Case
    {
        const char* what;
        const char* language;
        const char* markdown;
        const char* ms;
    };
    const Case cases[] = {
        { "a control's text of several words", "en", "**REVEAL RENDERED KICKS DIR** shows", "\\%\\fBREVEAL\\~RENDERED\\~KICKS\\~DIR\\fP shows" },
        { "a name after a bracket marks its word from the bracket", "en", "(**Punch Protect**)", "\\%(\\fBPunch\\~Protect\\fP)" },
        { "a name's word goes on after it", "de", "das **Kettrima**-Logo", "das \\%\\fBKettrima\\fP-Logo" },
        { "two names in one word mark it once", "en", "**M**/**S**", "\\%\\fBM\\fP/\\fBS\\fP" },
        { "a path with a blank, never broken after a slash", "en", "`~/.local/share/Application Support/x`",
          "\\%\\f(CW\\[ti]/.local/share/Application\\~Support/x\\fP" },
        { "code keeps its apostrophe straight", "en", "`it's`", "\\%\\f(CWit\\[aq]s\\fP" },
        { "English quotes", "en", "the folder \"User Patches\".", "the folder \\%\\[lq]User\\~Patches\\[rq]." },
        { "German quotes for straight ones", "de", "\"User Patches\"", "\\%\\[Bq]User\\~Patches\\[lq]" },
        { "German typographic quotes", "de", "Parameter \xe2\x80\x9e" "Mute Tail\xe2\x80\x9c.", "Parameter \\%\xe2\x80\x9e" "Mute\\~Tail\xe2\x80\x9c." },
        { "English typographic quotes", "en", "(\xe2\x80\x9c" "Bypass\xe2\x80\x9d)", "\\%(\xe2\x80\x9c" "Bypass\xe2\x80\x9d)" },
        { "a straight quote inside a word is no quote", "en", "a 3.5\" disk, \"open", "a 3.5\" disk, \"open" },
        { "an apostrophe that opens a word opens a quote; others stay", "en", "the kick's 'tail'", "the kick's \\[oq]tail'" },
        { "italic, a reference, may break", "en", "see *Host automation*", "see \\fIHost automation\\fP" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (MarkdownToMs::text_line (juce::CharPointer_UTF8 (c.markdown), c.language), juce::String (juce::CharPointer_UTF8 (c.ms)));
    }
}

TEST (MarkdownToMs, TheGermanManualHyphenatesInGermanAndKeepsItsLettersAsUtf8)
{
    const auto german = MarkdownToMs::convert (juce::CharPointer_UTF8 ("# Kettrima Handbuch\n\n\xc3\x9c" "ber die Gr\xc3\xb6\xc3\x9f" "e"), "de");
    const auto english = MarkdownToMs::convert ("# Kettrima Manual", "en");
    EXPECT_TRUE (german.contains ("\n.mso de.tmac\n"));
    EXPECT_FALSE (english.contains ("de.tmac"));
    EXPECT_TRUE (german.contains (juce::CharPointer_UTF8 ("\n\xc3\x9c" "ber die Gr\xc3\xb6\xc3\x9f" "e\n")));
    // Written out as UTF-8 the letters are two bytes each, as groff's -K utf-8 reads them.
    EXPECT_NE (german.toStdString().find ("\xc3\x9c"), std::string::npos);
}

TEST (MarkdownToMs, OutlineTitlesEscapeLettersBeyondAsciiAndDropWhatWouldEndTheirString)
{
    EXPECT_EQ (MarkdownToMs::outline_text (juce::CharPointer_UTF8 ("R\xc3\xbc" "ckg\xc3\xa4ngig")), "R\\e374ckg\\e344ngig");
    EXPECT_EQ (MarkdownToMs::outline_text ("Zoom (and \"skew\") \\ **bold** `code`"), "Zoom and skew  bold code");
    EXPECT_EQ (MarkdownToMs::outline_text (juce::CharPointer_UTF8 ("\xe2\x80\x9eQuote\xe2\x80\x9c")), "Quote");
}
} // namespace ormo::factory
