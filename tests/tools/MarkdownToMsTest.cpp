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
    and spacing, the rules and macros of page breaks, the language's macros and
    hyphenation). */
juce::String full_body_of (const juce::String& markdown, const juce::String& language = "en")
{
    juce::StringArray lines;
    lines.addLines (MarkdownToMs::convert (markdown, language));
    int first = 0;
    while (first < lines.size() && (lines[first].startsWith (".\\\"") || lines[first].startsWith (".ds FAM")
                                    || lines[first].startsWith (".nr ") || lines[first].startsWith (".mso ")
                                    || lines[first].startsWith (".hw ")))
        ++first;
    while (lines[first].startsWith (".de kt*"))
        first = lines.indexOf ("..", false, first) + 1;
    lines.removeRange (0, first);
    lines.removeEmptyStrings();
    return lines.joinIntoString ("\n");
}

/** The same without what running text needs of a page: the unseen setting of each
    paragraph, item and heading, the heights taken from it and the need they make. */
juce::String body_of (const juce::String& markdown, const juce::String& language = "en")
{
    juce::StringArray lines;
    lines.addLines (full_body_of (markdown, language));
    juce::StringArray kept;
    for (int i = 0; i < lines.size(); ++i)
    {
        const bool text_probe = lines[i] == ".br" && lines[i + 1] == ".di kt*probe" && ! lines[i + 2].startsWith (".TS");
        if (text_probe)
        {
            i = lines.indexOf (".rm kt*probe", false, i);
            continue;
        }
        if (lines[i].startsWith (".nr kt*r") || lines[i].startsWith (".nr kt*lines") || lines[i].startsWith (".nr kt*four")
            || lines[i].startsWith (".ie \\n[kt*lines]") || lines[i].startsWith (".el .ne \\n[kt*kept]")
            || lines[i].startsWith (".kt*carry "))
            continue;
        kept.add (lines[i]);
    }
    return kept.joinIntoString ("\n");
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
          ".LP\nA \\%\\fBPunch\\ Protect\\fP button." },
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
        { "a paragraph with a name of half a line is set ragged, so that the line before the name does not gape",
          "Short `a/b c` and long `~/.local/share/Application Support/Quilmora`.",
          ".LP\n.ad l\nShort \\%\\f(CWa/b\\ c\\fP and long \\%\\f(CW\\[ti]/.local/share/Application\\ Support/Quilmora\\fP.\n.br\n.ad b" },
        { "italic and code: a path, its tilde printed as one", "*see* `~/.vst3`", ".LP\n\\fIsee\\fP \\%\\f(CW\\[ti]/.vst3\\fP" },
        { "a line that would be a request or a control line", ".Kettrima files\n\n' alone",
          ".LP\n\\&.Kettrima files\n.LP\n\\&' alone" },
        { "a backslash is printed, not an escape", "C:\\dir", ".LP\nC:\\edir" },
        { "an unclosed mark stays as it is", "2 * 3", ".LP\n2 * 3" },
        { "a table first in the document: the dashes share out the width, the header repeats on every page, and its "
          "rows are set once unseen for the room the header needs with them",
          "| Key | What |\n|-|---|\n| **M** | mutes |",
          ".LP\n.na\n"
          ".br\n.di kt*probe\n.TS\nallbox;\nlbw(1.35i) lbw(4.05i)\nlw(1.35i) lw(4.05i).\nT{\nKey\nT}\tT{\nWhat\nT}\n"
          "T{\n\\%\\fBM\\fP\nT}\tT{\nmutes\nT}\n.TE\n.br\n.di\n.nr kt*head-need \\n[dn]u\n.rm kt*probe\n"
          ".nr kt*head-need -\\n[DD]u\n"
          ".ne \\n[kt*head-need]u\n"
          ".TS H\nallbox;\nlbw(1.35i) lbw(4.05i)\nlw(1.35i) lw(4.05i).\nT{\nKey\nT}\tT{\nWhat\nT}\n.TH\n"
          "T{\n\\%\\fBM\\fP\nT}\tT{\nmutes\nT}\n.TE\n.ad b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (body_of (c.markdown), juce::String (c.ms));
    }
}

TEST (MarkdownToMs, ALongTableNeedsTheRoomOfItsHeaderWithTwoRowsAndOfItsLastTwoRows)
{
    juce::String markdown = "Text.\n\n| Key | What |\n|-|---|\n";
    for (int r = 1; r <= 5; ++r)
        markdown << "| R" << r << " | t |\n";
    const auto ms = body_of (markdown);

    // What each unseen setting holds: the header with the first two rows, then the last
    // two rows alone.
    const auto head_probe = ms.fromFirstOccurrenceOf (".di kt*probe\n", false, false).upToFirstOccurrenceOf (".di\n", false, false);
    const auto tail_probe = ms.fromLastOccurrenceOf (".di kt*probe\n", false, false).upToFirstOccurrenceOf (".di\n", false, false);
    for (const auto* cell : { "Key", "R1", "R2" })
        EXPECT_TRUE (head_probe.contains (juce::String ("T{\n") + cell + "\nT}")) << cell << "\n" << head_probe;
    for (const auto* cell : { "R3", "R4", "R5" })
        EXPECT_FALSE (head_probe.contains (juce::String ("T{\n") + cell + "\nT}")) << cell;
    EXPECT_TRUE (tail_probe.startsWith (".TS\nallbox;\nlw(1.35i) lw(4.05i).\nT{\nR4\nT}")) << tail_probe;
    EXPECT_TRUE (tail_probe.contains ("T{\nR5\nT}"));
    EXPECT_FALSE (tail_probe.contains ("Key"));
    EXPECT_TRUE (ms.contains (".nr kt*tail-need \\n[dn]u\n.rm kt*probe\n.nr kt*tail-need -(2*\\n[DD]u)\n"));

    // The table itself: the need of its head before it, that of its end before its
    // fourth row, met where tbl outputs the row it sets aside first.
    const auto table = ms.fromFirstOccurrenceOf (".ne \\n[kt*head-need]u\n.TS H\n", false, false);
    ASSERT_TRUE (table.isNotEmpty()) << ms;
    EXPECT_TRUE (table.contains ("T{\nR3\nT}\tT{\nt\nT}\n.ie '\\n[.z]'' .kt*table-need \\n[kt*tail-need]u\n"
                                 ".el \\!.kt*table-need \\n[kt*tail-need]u\nT{\nR4\nT}")) << table;
    EXPECT_TRUE (table.endsWith ("T{\nR5\nT}\tT{\nt\nT}\n.TE\n.ad b"));
}

TEST (MarkdownToMs, RunningTextIsSetUnseenFirstAndKeepsItsHeadingAndLeadInWithIt)
{
    // The first paragraph begins ms's page as it is. Then each item's height is taken
    // from an unseen setting; the heading (set unnumbered there, so that its number
    // is counted once) and the paragraph that leads in to the list need the room of the
    // first item with them; each item asks where the page may end in the list.
    const auto ms = full_body_of ("Intro.\n\n## Menu\n\nThe menu holds:\n\n- one\n- two\n");
    const juce::String expected = ".LP\nIntro.\n"
                                  ".br\n.di kt*probe\n.IP \"\\(bu\" 2\none\n.br\n.di\n.nr kt*h0 \\n[dn]u\n.rm kt*probe\n"
                                  ".br\n.di kt*probe\n.IP \"\\(bu\" 2\ntwo\n.br\n.di\n.nr kt*h1 \\n[dn]u\n.rm kt*probe\n"
                                  ".br\n.di kt*probe\n.SH\nMenu\n.LP\nThe menu holds:\n.br\n.di\n.nr kt*kept \\n[dn]u\n.rm kt*probe\n"
                                  ".nr kt*lines \\n[kt*h0]-\\n[PD]\n.nr kt*four 4*\\n[.v]\n"
                                  ".ie \\n[kt*lines]>\\n[kt*four] .ne \\n[kt*kept]u+\\n[PD]u+2v\n"
                                  ".el .ne \\n[kt*kept]u+\\n[kt*h0]u\n"
                                  ".NH 1\nMenu\n.pdfbookmark 1 \"1. Menu\"\n.LP\nThe menu holds:\n"
                                  ".IP \"\\(bu\" 2\n.kt*carry 0 2 1\none\n.IP \"\\(bu\" 2\n.kt*carry 1 2 0\ntwo";
    EXPECT_EQ (ms, expected);

    // A paragraph that does not lead in is not kept: the next heading comes after it.
    const auto plain = full_body_of ("Intro.\n\nText.\n\n## Next\n\nMore.\n");
    EXPECT_TRUE (plain.contains (".LP\n.kt*carry 0 1 0\nText.\n.br\n.di kt*probe\n.LP\nMore.\n")) << plain;
}

TEST (MarkdownToMs, NamesPathsAndQuotedTextsAreSetWholeAndQuotesTypographic)
{
    // groff hyphenates a word unless \% stands at its very start (further in it marks a
    // place to hyphenate), and breaks lines only at word spaces, never at the fixed
    // space "\ " that joins a name's words.
    struct Case
    {
        const char* what;
        const char* language;
        const char* markdown;
        const char* ms;
    };
    const Case cases[] = {
        { "a control's text of several words", "en", "**REVEAL RENDERED KICKS DIR** shows", "\\%\\fBREVEAL\\ RENDERED\\ KICKS\\ DIR\\fP shows" },
        { "a name after a bracket marks its word from the bracket", "en", "(**Punch Protect**)", "\\%(\\fBPunch\\ Protect\\fP)" },
        { "a name's word goes on after it", "de", "das **Kettrima**-Logo", "das \\%\\fBKettrima\\fP-Logo" },
        { "two names in one word mark it once", "en", "**M**/**S**", "\\%\\fBM\\fP/\\fBS\\fP" },
        { "a path with a blank, never broken after a slash", "en", "`~/.local/share/Application Support/x`",
          "\\%\\f(CW\\[ti]/.local/share/Application\\ Support/x\\fP" },
        { "code keeps its apostrophe straight", "en", "`it's`", "\\%\\f(CWit\\[aq]s\\fP" },
        { "English quotes", "en", "the folder \"User Patches\".", "the folder \\%\\[lq]User\\ Patches\\[rq]." },
        { "German quotes for straight ones", "de", "\"User Patches\"", "\\%\\[Bq]User\\ Patches\\[lq]" },
        { "German typographic quotes", "de", "Parameter \xe2\x80\x9e" "Mute Tail\xe2\x80\x9c.", "Parameter \\%\xe2\x80\x9e" "Mute\\ Tail\xe2\x80\x9c." },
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
    EXPECT_TRUE (german.contains ("\n.mso den.tmac\n")) << "the rules in use since 1996";
    EXPECT_FALSE (english.contains (".mso"));
    EXPECT_TRUE (german.contains ("\n.hw Layer Layern Layers\n")) << "an English word is not split by German rules";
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
