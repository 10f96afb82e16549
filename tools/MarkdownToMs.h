#pragma once

#include <juce_core/juce_core.h>

namespace ormo::factory
{
/** Turns a manual written in the small part of Markdown that the manuals use into
    the input of groff's ms macros (with tbl for the tables and gropdf's pdf macros for
    the document outline):

    - "# " the title (the first line), "## " and "### " numbered sections and their
      sub-sections, each also an entry of the PDF's outline;
    - paragraphs, separated by blank lines;
    - items of "- " and "1. " lists, continued by the lines that follow them;
    - tables of "|" rows: a header row, a row of dashes whose counts give the
      columns' shares of the width, then the body rows;
    - inline **bold**, *italic* and `code` (not nested), and quotes ("…", or the
      typographic „…“ and “…”).

    Bold (the editor's texts), code (paths, file and setting names) and what is quoted
    (the system's own texts) are names: each is set whole, never hyphenated and never
    broken across lines, its words joined by a space of fixed width. A paragraph with a
    path of half a line or more is set ragged right. Straight quotes become the
    language's typographic ones, and an apostrophe that opens a word an opening single
    quote.

    Where a page may end: each paragraph, list item, table head and table end is set
    once into a diversion that is never output, and the heights taken from it keep a
    heading and a paragraph that leads in with a colon with what follows them, a table's
    header with its first rows (a short table whole) and its last two rows together, and
    make a page end that splits running text leave two lines of a block at the foot,
    carry two to the next page, and carry at least three of its paragraph or list.

    Anything else is kept as plain text. The output is UTF-8, for groff's -K utf-8. */
struct MarkdownToMs
{
    /** The whole document. A language of "de" typesets with German hyphenation. */
    static juce::String convert (const juce::String& markdown, const juce::String& language);

    /** One line of running text in the language, with its inline marks turned into font
        changes, its names set whole and everything troff would read as a request or an
        escape made plain. */
    static juce::String text_line (const juce::String& text, const juce::String& language);

    /** A title for the PDF's outline, as a PDF string's content: letters beyond ASCII
        as octal escapes of their PDFDocEncoding (Latin-1) code, others left out. */
    static juce::String outline_text (const juce::String& text);
};
} // namespace ormo::factory
