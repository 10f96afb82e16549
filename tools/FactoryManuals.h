#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace ormo::factory
{
/** One manual: its language code, its Markdown source (compiled into the tool) and the
    name of its PDF, the one the editor's OPEN MANUAL looks for. */
struct FactoryManual
{
    juce::String language;
    juce::String source;
    juce::String file_name;
};

/** The manuals of the factory content, typeset by groff (Debian's package groff) into
    PDF documents that are the same bytes on every run: the creation date is fixed,
    the paper is A4 whatever the machine's default, and the input is read as UTF-8.
    Every font is embedded, so a reader without the base fonts shows the widths the
    lines were set with. */
struct FactoryManuals
{
    /** English, then German. */
    static std::vector<FactoryManual> all();

    /** Typesets every manual into the folder; the reason on failure, also when a line
        or a table column is too narrow for a name that may not be broken. */
    static juce::String write (const juce::File& folder);

    /** The command that typesets an ms file (groff with tbl and the ms and pdf macros,
        reading UTF-8, writing A4 whatever the machine's default paper) into `output`,
        as a PDF document or, `intermediate`, as groff's page description for that
        device: the same lines, as text. Of groff's warnings it gives only those of
        line breaking. `fonts` is a folder that `write_font_list` filled: groff looks
        there first for the files of the fonts it embeds. */
    static juce::StringArray groff_command (const juce::File& input, const juce::File& output, const juce::File& fonts,
                                            bool intermediate = false);

    /** Writes into `fonts` the list that makes groff's PDF device embed each base font
        the manuals may use, from the files of Debian's package fonts-urw-base35 (the
        metric twins of the base fonts groff sets them with). groff's own list marks
        those fonts as not to be embedded and names no file at all for Helvetica's
        oblique styles. The reason on failure, also when a font file is missing. */
    static juce::String write_font_list (const juce::File& fonts);

    /** The base fonts and the files `write_font_list` names for them. */
    static constexpr const char* font_files_folder = "/usr/share/fonts/type1/urw-base35";
    static const std::vector<std::pair<const char*, const char*>>& font_files();

    /** groff's warning of a line it could not break within its length. */
    static constexpr const char* overrun_warning = "can't break line";

    /** Each manual in the folder is a PDF document of at least `min_pages` pages whose
        title is the source's and which embeds every font it uses; the reason when one
        is not. */
    static juce::String check (const juce::File& folder);

    /** The page objects of a PDF document as groff writes it (no object streams). */
    static int count_pages (const juce::MemoryBlock& pdf);

    /** The fonts the document uses (its /BaseFont names) that it does not embed: a
        font dictionary of groff's PDF device holds a file only when it embeds it. */
    static juce::StringArray fonts_not_embedded (const juce::MemoryBlock& pdf);

    /** The document's title as its information dictionary holds it; empty if none. */
    static juce::String title_of (const juce::MemoryBlock& pdf);

    static constexpr int min_pages = 5;

    /** The creation date every manual carries (seconds since 1970): a fixed one, so
        that two runs write the same bytes. */
    static constexpr const char* creation_date = "1735689600";
};
} // namespace ormo::factory
