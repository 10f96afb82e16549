// The manuals as groff sets them on their pages: no name, control text or path is
// hyphenated or broken across lines, nor widened by a justified line; a name too wide
// for its place stops the typesetting instead of running over it; a table's header
// never stands alone at a page's foot; German hyphenates by its current rules.
// groff's page description (its -Z output) holds the very lines and spaces the PDF
// device draws, as text.

#include "FactoryManuals.h"
#include "MarkdownToMs.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace ormo::factory
{
namespace
{
/** One output line: its text, and the widths of its spaces in groff's units. */
struct TypesetLine
{
    juce::String text;
    int page = 0;
    /** The spaces between words, which a justified line widens. */
    std::vector<int> word_spaces;
    /** The spaces inside words: those that join a name's words. */
    std::vector<int> inner_spaces;
};

struct Typeset
{
    /** The text of each output line, page by page. */
    juce::StringArray lines;
    std::vector<TypesetLine> typeset_lines;
    /** The text of each page, its lines one to a line. */
    juce::StringArray pages;
    /** What groff said on the way. */
    juce::String messages;
    int exit_code = -1;
};

/** The glyphs the manuals' names and their neighbours are set with, by groff's names. */
juce::String glyph_text (const juce::String& name)
{
    static const std::pair<const char*, const char*> glyphs[] = {
        { "hy", "-" }, { "ti", "~" }, { "aq", "'" }, { "dq", "\"" }, { "lq", "\xe2\x80\x9c" }, { "rq", "\xe2\x80\x9d" },
        { "Bq", "\xe2\x80\x9e" }, { "oq", "\xe2\x80\x98" }, { "cq", "\xe2\x80\x99" }, { "bu", "*" },
    };
    for (const auto& [glyph, text] : glyphs)
        if (name == glyph)
            return juce::String::fromUTF8 (text);
    if (name.startsWith ("u") && name.length() >= 5 && name.substring (1).containsOnly ("0123456789ABCDEF_"))
        return juce::String::charToString ((juce::juce_wchar) name.substring (1, 5).getHexValue32());
    return "?";
}

/** Converts the Markdown and has groff set it as the manuals are set, reading back the
    lines of its page description: text words, word spaces and named glyphs, a new
    line at each line break and page. */
Typeset typeset (const juce::String& markdown, const juce::String& language)
{
    const auto folder = test::make_temp_folder ("typeset");
    const auto input = folder.getChildFile ("manual.ms");
    const auto output = folder.getChildFile ("manual.z");
    EXPECT_TRUE (input.replaceWithText (MarkdownToMs::convert (markdown, language), false, false, "\n"));

    Typeset result;
    juce::ChildProcess groff;
    if (! groff.start (FactoryManuals::groff_command (input, output, folder.getChildFile ("fonts"), true)))
        return result;
    result.messages = groff.readAllProcessOutput();
    result.exit_code = (int) groff.getExitCode();

    juce::StringArray description;
    description.addLines (output.loadFileAsString());
    TypesetLine line;
    int page = 0;
    // A word space is a 'w' and the motion that follows it, maybe after a font change.
    bool after_word_space = false;
    const auto end_line = [&] {
        if (line.text.isNotEmpty())
        {
            result.lines.add (line.text);
            if (page > 0)
                result.pages.getReference (page - 1) << line.text << "\n";
            result.typeset_lines.push_back (line);
        }
        line = { {}, page, {}, {} };
        after_word_space = false;
    };
    for (const auto& command : description)
    {
        const auto glyphs = [&] (const juce::String& text) {
            line.text << text;
            after_word_space = false;
        };
        switch (command[0])
        {
            case 't': glyphs (command.substring (1)); break;
            case 'u': glyphs (command.fromFirstOccurrenceOf (" ", false, false)); break;
            case 'c': glyphs (command.substring (1, 2)); break;
            case 'C': glyphs (glyph_text (command.substring (1).upToFirstOccurrenceOf (" ", false, false))); break;
            case 'w':
                line.text << " ";
                after_word_space = true;
                if (command[1] == 'h')
                {
                    line.word_spaces.push_back (command.substring (2).getIntValue());
                    after_word_space = false;
                }
                break;
            case 'h':
                (after_word_space ? line.word_spaces : line.inner_spaces).push_back (command.substring (1).getIntValue());
                after_word_space = false;
                break;
            case 'p':
                end_line();
                result.pages.add ({});
                line.page = ++page;
                break;
            case 'n': end_line(); break;
            default: break;
        }
    }
    end_line();
    folder.deleteRecursively();
    return result;
}

/** What the converter sets whole: the texts of bold, code and quoted spans. */
juce::StringArray names_in (const juce::String& markdown)
{
    const std::pair<juce::String, juce::String> marks[] = {
        { "**", "**" }, { "`", "`" }, { "\"", "\"" }, { juce::String::fromUTF8 ("\xe2\x80\x9e"), juce::String::fromUTF8 ("\xe2\x80\x9c") },
    };
    juce::StringArray names;
    juce::StringArray paragraphs;
    paragraphs.addTokens (markdown.replace ("\n\n", "\x01"), "\x01", "");
    for (auto paragraph : paragraphs)
    {
        paragraph = paragraph.replace ("\n", " ");
        for (const auto& [open, close] : marks)
            for (int at = paragraph.indexOf (open); at >= 0;)
            {
                const int from = at + open.length();
                const int to = paragraph.indexOf (from, close);
                if (to < 0)
                    break;
                names.addIfNotAlreadyThere (paragraph.substring (from, to));
                at = paragraph.indexOf (to + close.length(), open);
            }
    }
    return names;
}

/** The lines run together without their blanks, with where each line ended; a hyphen
    that ends a line is dropped or kept, as hyphenation adds one and a name may hold one. */
struct RunTogether
{
    RunTogether (const juce::StringArray& lines, bool drop_line_end_hyphens)
    {
        for (const auto& line : lines)
        {
            auto compact = line.removeCharacters (" \t");
            if (drop_line_end_hyphens && compact.endsWithChar ('-'))
                compact = compact.dropLastCharacters (1);
            text << compact;
            line_ends.push_back (text.length());
        }
    }

    /** Whether a line ends inside the run of `length` characters from `start`. */
    bool broken (int start, int length) const
    {
        for (const auto end : line_ends)
            if (end > start && end < start + length)
                return true;
        return false;
    }

    juce::String text;
    std::vector<int> line_ends;
};

/** Each name whose characters run on over a line's end, with where. A line's end next
    to a point or a comma that begins or ends the name (".Kettrima") is left out: there
    it cannot be told from the end of a sentence. */
juce::StringArray names_broken_across_lines (const juce::StringArray& lines, const juce::StringArray& names)
{
    juce::StringArray broken;
    for (const bool drop : { true, false })
    {
        const RunTogether run (lines, drop);
        for (const auto& name : names)
        {
            const auto compact = name.removeCharacters (" \t");
            int first = 0;
            int last = compact.length() - 1;
            const juce::String sentence_marks (".,;:!?");
            while (first < last && sentence_marks.containsChar (compact[first]))
                ++first;
            while (last > first && sentence_marks.containsChar (compact[last]))
                --last;
            if (last <= first)
                continue;
            for (int at = run.text.indexOf (compact); at >= 0; at = run.text.indexOf (at + 1, compact))
                if (run.broken (at + first, last - first + 1))
                    broken.addIfNotAlreadyThere ("\"" + name + "\" at " + run.text.substring (juce::jmax (0, at - 20), at + compact.length() + 20));
        }
    }
    return broken;
}
} // namespace

TEST (ManualTypesetting, NoNameOfEitherManualIsHyphenatedOrBrokenAcrossLines)
{
    for (const auto& manual : FactoryManuals::all())
    {
        SCOPED_TRACE (manual.file_name);
        const auto names = names_in (manual.source);
        ASSERT_TRUE (names.contains ("REVEAL RENDERED KICKS DIR")) << names.joinIntoString (", ");
        ASSERT_TRUE (names.contains ("Mute Tail"));
        ASSERT_TRUE (names.contains ("~/.local/share/Application Support/Quilmora/Kettrima"));

        const auto typeset_manual = typeset (manual.source, manual.language);
        ASSERT_EQ (typeset_manual.exit_code, 0) << typeset_manual.messages;
        EXPECT_FALSE (typeset_manual.messages.contains (FactoryManuals::overrun_warning)) << typeset_manual.messages;
        ASSERT_GT (typeset_manual.lines.size(), 300) << "the pages were read as lines";
        // An unbreakable space is a motion, not a word space: the words run together.
        EXPECT_TRUE (typeset_manual.lines.contains ("REVEALRENDEREDKICKSDIR", true) || typeset_manual.lines.joinIntoString ("\n").contains ("REVEALRENDEREDKICKSDIR"));

        // The pages' running head (the title and the page number) follows the last line
        // of the page before, which may end in a name's first character.
        const auto title = manual.source.upToFirstOccurrenceOf ("\n", false, false).fromFirstOccurrenceOf ("# ", false, false);
        juce::StringArray text;
        for (const auto& line : typeset_manual.lines)
            if (! (line.startsWith (title) && line.fromFirstOccurrenceOf (title, false, false).trim().containsOnly ("0123456789")))
                text.add (line);
        ASSERT_GT (typeset_manual.lines.size() - text.size(), 5) << "every page has its head";

        const auto broken = names_broken_across_lines (text, names);
        EXPECT_TRUE (broken.isEmpty()) << broken.joinIntoString ("\n");
    }
}

TEST (ManualTypesetting, TheCheckSeesAPlainTextNameBrokenByTheNarrowColumnItStandsIn)
{
    // The same names, once plain and once marked, in a column too narrow for them:
    // groff breaks the plain name and hyphenates the plain word, and only those.
    const juce::String markdown = "| Parameters | What |\n|-|-----------|\n"
                                  "| Solo Transient Stummschaltungsknopf | plain |\n"
                                  "| `Solo Transient` `Stummschaltungsknopf` | marked |\n";
    const auto result = typeset (markdown, "de");
    ASSERT_EQ (result.exit_code, 0) << result.messages;
    const auto broken = names_broken_across_lines (result.lines, { "Solo Transient", "Stummschaltungsknopf" });
    EXPECT_EQ (broken.size(), 2) << broken.joinIntoString ("\n") << "\n" << result.lines.joinIntoString ("\n");
}

TEST (ManualTypesetting, ANameWiderThanItsColumnIsReportedAsAnOverrun)
{
    const auto result = typeset ("| Key | What |\n|-|------------------|\n| **REVEAL RENDERED KICKS DIR** | reveals |\n", "en");
    ASSERT_EQ (result.exit_code, 0) << result.messages;
    EXPECT_TRUE (result.messages.contains (FactoryManuals::overrun_warning)) << result.messages;

    const auto fitting = typeset ("| Key | What |\n|------------|------|\n| **REVEAL RENDERED KICKS DIR** | reveals |\n", "en");
    EXPECT_FALSE (fitting.messages.contains (FactoryManuals::overrun_warning)) << fitting.messages;
}

TEST (ManualTypesetting, ASpaceInsideANameKeepsItsWidthOnAJustifiedLine)
{
    // A name too long to share a line leaves the line before it short, and justification
    // widens that line's word spaces to fill it; the same name ends the paragraph, on a
    // line that is not justified. (A path that long would set its paragraph ragged.)
    const juce::String markdown = "A **Mute Tail** b **REVEAL RENDERED KICKS DIR, REVEAL USER PATCH DIR, OPEN MANUAL, INIT PATCH** "
                                  "and **Mute Tail** last.";
    const auto result = typeset (markdown, "en");
    ASSERT_EQ (result.exit_code, 0) << result.messages;
    EXPECT_FALSE (result.messages.contains (FactoryManuals::overrun_warning)) << result.messages;

    std::vector<const TypesetLine*> with_name;
    for (const auto& line : result.typeset_lines)
        if (line.text.contains ("MuteTail"))
            with_name.push_back (&line);
    ASSERT_EQ (with_name.size(), 2u) << result.lines.joinIntoString ("\n");
    const auto& justified = *with_name.front();
    const auto& last = *with_name.back();
    ASSERT_EQ (justified.inner_spaces.size(), 1u) << justified.text;
    ASSERT_EQ (last.inner_spaces.size(), 1u) << last.text;
    ASSERT_FALSE (justified.word_spaces.empty());

    for (const auto word_space : justified.word_spaces)
        EXPECT_GT (word_space, 3 * justified.inner_spaces[0]) << "the line is widened: " << justified.text;
    EXPECT_EQ (justified.inner_spaces[0], last.inner_spaces[0]) << "the name's space keeps its width";
}

namespace
{
/** A table's header and rows, each row's first cell a name that marks it. */
juce::String table_of (const juce::String& name, int rows)
{
    juce::String markdown = "| **" + name + "Head** | What |\n|------|---------------|\n";
    for (int r = 1; r <= rows; ++r)
        markdown << "| **" << name << "Row" << r << "** | the row's text, long enough to take two or three lines in its column, "
                 << "as the rows of the manuals' tables do |\n";
    return markdown;
}
} // namespace

TEST (ManualTypesetting, ATablesHeaderNeverStandsAloneAtAPagesFootAndAShortTableIsNeverSplit)
{
    // The tables start lower and lower on the page until one meets every place a page
    // can end: each page that shows the long table's header (on every page it reaches)
    // shows two of its rows, the heading and the paragraph that lead in to it stand with
    // it, its last two rows stand together, and the short table stands whole on one page.
    constexpr int long_rows = 7;
    constexpr int short_rows = 4;
    int split = 0;
    for (int filler = 0; filler < 60; filler += 2)
    {
        juce::String markdown;
        for (int line = 0; line < filler; ++line)
            markdown << "A line of text before the tables, number " << line << ".\n\n";
        markdown << "## Tables\n\nThe rows of the long table:\n\n" << table_of ("Long", long_rows)
                 << "\nA paragraph between the tables.\n\n" << table_of ("Short", short_rows);

        const auto result = typeset (markdown, "en");
        ASSERT_EQ (result.exit_code, 0) << result.messages;
        SCOPED_TRACE ("after " + juce::String (filler) + " lines of text");

        const auto rows_on = [] (const juce::String& page, const juce::String& name, int rows) {
            std::vector<int> on;
            for (int r = 1; r <= rows; ++r)
                if (page.contains (name + "Row" + juce::String (r)))
                    on.push_back (r);
            return on;
        };
        int pages_of_long = 0;
        int pages_of_short = 0;
        for (const auto& page : result.pages)
        {
            const auto long_on = rows_on (page, "Long", long_rows);
            const auto short_on = rows_on (page, "Short", short_rows);
            if (page.contains ("LongHead"))
            {
                ++pages_of_long;
                EXPECT_GE (long_on.size(), 2u) << page;
            }
            if (page.contains ("The rows of the long table:"))
            {
                EXPECT_TRUE (page.contains ("Tables") && long_on.size() >= 2u) << "the heading and the lead-in stand with the table\n"
                                                                               << page;
            }
            if (page.contains ("LongRow" + juce::String (long_rows)))
            {
                EXPECT_TRUE (page.contains ("LongRow" + juce::String (long_rows - 1))) << page;
            }
            if (! short_on.empty())
            {
                ++pages_of_short;
                EXPECT_TRUE (page.contains ("ShortHead")) << page;
                EXPECT_EQ (short_on.size(), (size_t) short_rows) << page;
            }
        }
        EXPECT_EQ (pages_of_short, 1);
        if (pages_of_long > 1)
            ++split;
    }
    EXPECT_GT (split, 0) << "the long table met a page's end";
}

namespace
{
/** A paragraph or list item of `words` words that are all `word`: each of its lines
    holds only that word, so that the lines of a block are told apart on the page. */
juce::String words_of (const juce::String& word, int words)
{
    juce::StringArray text;
    for (int i = 0; i < words; ++i)
        text.add (word);
    return text.joinIntoString (" ");
}

/** How many lines at the start (or the end) of `lines` hold `word`, one after another. */
int run_of (const juce::StringArray& lines, const juce::String& word, bool from_start)
{
    int count = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[from_start ? i : lines.size() - 1 - i];
        if (! line.contains (word))
            break;
        ++count;
    }
    return count;
}
} // namespace

TEST (ManualTypesetting, ABlockThatAPageEndSplitsLeavesTwoLinesAndCarriesTwoAndItsRunCarriesThree)
{
    // About 31 words make a line. The blocks start lower and lower on the page, until
    // each page end has fallen into each of them. The words of a list's items are the
    // list's word with the item's number.
    struct Run
    {
        const char* word;
        std::vector<int> blocks; // words of each paragraph, or of each item of a list
        bool list;
    };
    const Run runs[] = {
        { "pa", { 200 }, false },         { "la", { 50, 20, 100, 20, 20, 20 }, true }, { "pb", { 110 }, false },
        { "pc", { 150 }, false },         { "lb", { 20, 20, 20 }, true },      { "pd", { 60 }, false },
    };
    const auto block_word = [] (const Run& run, size_t block) {
        return juce::String (run.word) + (run.list ? juce::String ((int) block + 1) : juce::String());
    };
    std::map<juce::String, int> splits;
    for (int filler = 0; filler < 50; ++filler)
    {
        juce::String markdown;
        for (int line = 0; line < filler; ++line)
            markdown << "Filler " << line << ".\n\n";
        for (const auto& run : runs)
        {
            if (juce::String (run.word) == "pc")
                markdown << "## Heading\n\n### Sub-heading\n\n";
            for (size_t b = 0; b < run.blocks.size(); ++b)
                markdown << (run.list ? "- " : "") << words_of (block_word (run, b), run.blocks[b]) << "\n" << (run.list ? "" : "\n");
            markdown << "\n";
        }

        const auto result = typeset (markdown, "en");
        ASSERT_EQ (result.exit_code, 0) << result.messages;
        SCOPED_TRACE ("after " + juce::String (filler) + " lines of text");

        std::vector<juce::StringArray> pages;
        for (const auto& page : result.pages)
        {
            juce::StringArray lines;
            lines.addLines (page);
            lines.removeEmptyStrings();
            lines.remove (0); // the running head
            pages.push_back (lines);
        }
        for (size_t p = 0; p + 1 < pages.size(); ++p)
        {
            const auto last = pages[p].size() > 0 ? pages[p][pages[p].size() - 1] : juce::String();
            EXPECT_FALSE (last.contains ("Heading") || last.contains ("Sub-heading")) << "a heading ends page " << p + 1;
            for (const auto& run : runs)
            {
                if (run_of (pages[p], run.word, false) == 0 || run_of (pages[p + 1], run.word, true) == 0)
                    continue;
                ++splits[run.word];
                EXPECT_GE (run_of (pages[p + 1], run.word, true), 3) << run.word << " carried to page " << p + 2 << ":\n"
                                                                      << pages[p + 1].joinIntoString ("\n");
                for (size_t b = 0; b < run.blocks.size(); ++b)
                {
                    const auto word = block_word (run, b);
                    const auto at_foot = run_of (pages[p], word, false);
                    const auto at_top = run_of (pages[p + 1], word, true);
                    if (at_foot == 0 || at_top == 0)
                        continue;
                    EXPECT_GE (at_foot, 2) << word << " left at the foot of page " << p + 1;
                    EXPECT_GE (at_top, 2) << word << " carried to page " << p + 2;
                }
            }
        }
    }
    for (const auto* word : { "pa", "la", "pc" })
        EXPECT_GT (splits[word], 0) << "a page end fell into " << word;
}

TEST (ManualTypesetting, GermanHyphenatesByTheRulesInUseSince1996)
{
    // A column just wide enough for "ers-": the rules before 1996 allowed only "er-sten".
    const auto result = typeset (juce::CharPointer_UTF8 ("| Wort | x |\n|-|--------------------|\n| ersten | x |\n"), "de");
    ASSERT_EQ (result.exit_code, 0) << result.messages;
    EXPECT_TRUE (result.lines.contains ("ers-")) << result.lines.joinIntoString ("\n");
    EXPECT_TRUE (result.lines.contains ("ten")) << result.lines.joinIntoString ("\n");
}
} // namespace ormo::factory
