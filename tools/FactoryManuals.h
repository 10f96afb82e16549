#pragma once

#include <juce_core/juce_core.h>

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
    the paper is A4 whatever the machine's default, and the input is read as UTF-8. */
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
        line breaking. */
    static juce::StringArray groff_command (const juce::File& input, const juce::File& output, bool intermediate = false);

    /** groff's warning of a line it could not break within its length. */
    static constexpr const char* overrun_warning = "can't break line";

    /** Each manual in the folder is a PDF document of at least `min_pages` pages whose
        title is the source's; the reason when one is not. */
    static juce::String check (const juce::File& folder);

    /** The page objects of a PDF document as groff writes it (no object streams). */
    static int count_pages (const juce::MemoryBlock& pdf);

    /** The document's title as its information dictionary holds it; empty if none. */
    static juce::String title_of (const juce::MemoryBlock& pdf);

    static constexpr int min_pages = 5;

    /** The creation date every manual carries (seconds since 1970): a fixed one, so
        that two runs write the same bytes. */
    static constexpr const char* creation_date = "1735689600";
};
} // namespace ormo::factory
