/*
 * Typesets the Markdown manuals compiled into the tool into PDF files and checks the files it
 * wrote. write calls write_font_list to fill a hidden .fonts folder, converts each manual to an ms
 * file and starts one shell running groff per manual, so the runs overlap. It then waits for each
 * run in turn, deletes the ms files and the font folder, and returns the first error. check reads
 * each PDF back and tests its markers, page count, title and font embedding with plain byte
 * searches (find_text, find_text_before), which rely on the uncompressed layout groff writes.
 */
#include "FactoryManuals.h"

#include "MarkdownToMs.h"

#include "ManualSources.h"
#include "editor/Manual.h"

#include <cstring>
#include <memory>

namespace ormo::factory
{
namespace
{
// size is a byte count, not a character count, and the bytes are decoded as UTF-8.
juce::String source_text (const char* data, int size)
{
    return juce::String::fromUTF8 (data, size);
}

/** Where `text` first occurs at or after `from`; -1 when it does not. */
juce::int64 find_text (const juce::MemoryBlock& bytes, const char* text, juce::int64 from = 0)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (juce::int64) bytes.getSize();
    const auto length = (juce::int64) std::strlen (text);
    // A negative `from` starts at 0, and the loop stops once fewer than `length` bytes remain:
    // with size 10 and length 5 the last start tried is 5, and a text longer than the block gives
    // -1.
    for (auto i = juce::jmax ((juce::int64) 0, from); i + length <= size; ++i)
        if (std::memcmp (data + i, text, (size_t) length) == 0)
            return i;
    return -1;
}

/** Where `text` last occurs ending before `before`; -1 when it does not. */
juce::int64 find_text_before (const juce::MemoryBlock& bytes, const char* text, juce::int64 before)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto length = (juce::int64) std::strlen (text);
    // The first candidate starts `length` bytes before `before`, so a match ends at or before it:
    // with before 20 and "%%EOF" the search starts at 15. When `before` is less than the length,
    // nothing is searched.
    for (auto i = before - length; i >= 0; --i)
        if (std::memcmp (data + i, text, (size_t) length) == 0)
            return i;
    return -1;
}
} // namespace

// The fourth element becomes the script's $0, so the paths arrive as $1 (input), $2 (output) and
// $3 (font folder). -F puts that folder first on groff's font path, -Z writes the intermediate
// text instead of PDF, and -Ww followed by -wbreak leaves only the line-breaking warnings on
// stderr.
juce::StringArray FactoryManuals::groff_command (const juce::File& input, const juce::File& output, const juce::File& fonts,
                                                bool intermediate)
{
    // The shell only sends the output to the file: the names are its arguments, never
    // parsed. The fixed hash seed keeps gropdf (a Perl program) from ordering anything
    // differently from one run to the next.
    const juce::String script = juce::String ("export SOURCE_DATE_EPOCH=") + creation_date
                                + " PERL_HASH_SEED=0 PERL_PERTURB_KEYS=0;"
                                  " exec groff -Kutf-8 -Ww -wbreak -t -ms -mpdf -Tpdf -dpaper=a4 -P-pa4 -F \"$3\" "
                                + (intermediate ? "-Z " : "") + "-- \"$1\" > \"$2\"";
    return { "/bin/sh", "-c", script, "kettrima_factory_content", input.getFullPathName(), output.getFullPathName(),
             fonts.getFullPathName() };
}

// Built once on first call; each pair is a groff font name and a file name looked up in
// font_files_folder.
const std::vector<std::pair<const char*, const char*>>& FactoryManuals::font_files()
{
    static const std::vector<std::pair<const char*, const char*>> files {
        { "Helvetica", "NimbusSans-Regular.t1" },
        { "Helvetica-Bold", "NimbusSans-Bold.t1" },
        { "Helvetica-Oblique", "NimbusSans-Italic.t1" },
        { "Helvetica-BoldOblique", "NimbusSans-BoldItalic.t1" },
        { "Courier", "NimbusMonoPS-Regular.t1" },
        { "Courier-Bold", "NimbusMonoPS-Bold.t1" },
        { "Courier-Oblique", "NimbusMonoPS-Italic.t1" },
        { "Courier-BoldOblique", "NimbusMonoPS-BoldItalic.t1" },
        { "Times-Roman", "NimbusRoman-Regular.t1" },
        { "Times-Bold", "NimbusRoman-Bold.t1" },
        { "Times-Italic", "NimbusRoman-Italic.t1" },
        { "Times-BoldItalic", "NimbusRoman-BoldItalic.t1" },
        { "Symbol", "StandardSymbolsPS.t1" },
        { "ZapfDingbats", "D050000L.t1" },
    };
    return files;
}

juce::String FactoryManuals::write_font_list (const juce::File& fonts)
{
    // gropdf reads the list of every folder of its font path; an entry without the
    // star that marks a base font is embedded without its -e, and the system's list,
    // read after this one, starts each base font's line with that star.
    juce::String list ("# The base fonts' files, embedded in the manuals.\n");
    // The first missing file ends the loop with its reason before anything is written. Each line
    // is a tab, the font name, a tab and the full path, e.g. a tab, "Courier", a tab and the path
    // of NimbusMonoPS-Regular.t1.
    for (const auto& [font, file_name] : font_files())
    {
        const auto file = juce::File (font_files_folder).getChildFile (file_name);
        if (! file.existsAsFile())
            return "there is no " + file.getFullPathName() + " to embed as " + font
                   + "; is Debian's package fonts-urw-base35 installed? scripts/setup.sh installs it";
        list << "\t" << font << "\t" << file.getFullPathName() << "\n";
    }
    const auto download = fonts.getChildFile ("devpdf").getChildFile ("download");
    // createDirectory also makes `fonts` itself when needed; the list is written as plain bytes
    // with "\n" line ends and no header bytes. An empty result means success.
    if (! download.getParentDirectory().createDirectory() || ! download.replaceWithText (list, false, false, "\n"))
        return "could not write " + download.getFullPathName();
    return {};
}

// The order here, English then German, is the order in which write reports errors and check tests
// files.
std::vector<FactoryManual> FactoryManuals::all()
{
    return {
        { "en", source_text (ManualSources::manual_en_md, ManualSources::manual_en_mdSize), Manual::file_name_for ("en") },
        { "de", source_text (ManualSources::manual_de_md, ManualSources::manual_de_mdSize), Manual::file_name_for ("de") },
    };
}

juce::String FactoryManuals::write (const juce::File& folder)
{
    // One manual's run: its ms file, its target PDF, its groff process (null when the ms file
    // could not be written) and the reason it failed.
    struct Run
    {
        juce::File input;
        juce::File pdf;
        std::unique_ptr<juce::ChildProcess> groff;
        juce::String error;
    };

    const auto fonts = folder.getChildFile (".fonts");
    if (const auto error = write_font_list (fonts); error.isNotEmpty())
    {
        // A failed font list leaves no partly written folder behind and stops before any manual is
        // touched.
        fonts.deleteRecursively();
        return error;
    }

    // Both run at once; each is waited for, whatever became of the other.
    std::vector<Run> runs;
    for (const auto& manual : all())
    {
        // The ms file is hidden next to the PDF, e.g. ".en.ms", and is deleted after its run.
        Run run { folder.getChildFile ("." + manual.language + ".ms"), folder.getChildFile (manual.file_name), nullptr, {} };
        if (! run.input.replaceWithText (MarkdownToMs::convert (manual.source, manual.language), false, false, "\n"))
        {
            run.error = "could not write " + run.input.getFullPathName();
        }
        else
        {
            run.groff = std::make_unique<juce::ChildProcess>();
            // start does not wait for the process, which is what lets both manuals typeset at
            // once.
            if (! run.groff->start (groff_command (run.input, run.pdf, fonts)))
                run.error = "could not start /bin/sh to run groff";
        }
        // Pushed even when it failed, so that the second loop still deletes its ms file.
        runs.push_back (std::move (run));
    }

    juce::String error;
    for (auto& run : runs)
    {
        // The process is read only when no error was recorded, since only then was it started. The
        // shell sends stdout to the PDF, so the messages are groff's stderr.
        if (run.error.isEmpty())
        {
            const auto messages = run.groff->readAllProcessOutput();
            const auto code = run.groff->getExitCode();
            // 127 is the shell's exit code for a command it cannot find, hence the installation
            // hint.
            if (code != 0)
                run.error = "groff could not typeset " + run.pdf.getFileName() + " (exit code " + juce::String (code)
                            + (code == 127 ? "; is Debian's package groff installed? scripts/setup.sh installs it" : "")
                            + "):\n" + messages;
            else if (messages.contains (overrun_warning))
                run.error = run.pdf.getFileName() + " sets a name that its line or table column cannot hold:\n" + messages;
        }
        // The ms file goes whatever the outcome; a failed run's PDF stays in the folder.
        run.input.deleteFile();
        // Only the first reason, in the order of all(), is returned, but every run is still waited
        // for.
        if (error.isEmpty())
            error = run.error;
    }
    fonts.deleteRecursively();
    return error;
}

// Stops at the first manual that fails a test and returns its reason; empty when every manual
// passes.
juce::String FactoryManuals::check (const juce::File& folder)
{
    for (const auto& manual : all())
    {
        const auto file = folder.getChildFile (manual.file_name);
        juce::MemoryBlock pdf;
        if (! file.loadFileAsData (pdf))
            return "there is no " + file.getFullPathName();
        // The header must start at byte 0, while "%%EOF" may stand anywhere, searched for back
        // from the end.
        if (find_text (pdf, "%PDF-") != 0 || find_text_before (pdf, "%%EOF", (juce::int64) pdf.getSize()) < 0)
            return file.getFullPathName() + " is no PDF document";
        if (const auto pages = count_pages (pdf); pages < min_pages)
            return file.getFullPathName() + " has " + juce::String (pages) + " pages, fewer than " + juce::String (min_pages);
        // The expected title is the file name without its last extension, e.g. "x.pdf" gives "x".
        const auto title = manual.file_name.upToLastOccurrenceOf (".", false, false);
        if (title_of (pdf) != title)
            return file.getFullPathName() + " is titled '" + title_of (pdf) + "', not '" + title + "'";
        if (const auto missing = fonts_not_embedded (pdf); ! missing.isEmpty())
            return file.getFullPathName() + " does not embed " + missing.joinIntoString (", ");
    }
    return {};
}

int FactoryManuals::count_pages (const juce::MemoryBlock& pdf)
{
    int pages = 0;
    // Page-tree nodes are written "/Type /Pages", so a match followed by 's' is skipped; "/Type
    // /Page" at the very end of the data still counts.
    for (auto at = find_text (pdf, "/Type /Page"); at >= 0; at = find_text (pdf, "/Type /Page", at + 1))
    {
        const auto next = at + (juce::int64) std::strlen ("/Type /Page");
        if (next >= (juce::int64) pdf.getSize() || static_cast<const char*> (pdf.getData())[next] != 's')
            ++pages;
    }
    return pages;
}

juce::StringArray FactoryManuals::fonts_not_embedded (const juce::MemoryBlock& pdf)
{
    // Each font's dictionary, with the descriptor built into it, stands before the next
    // font's: a font is embedded when a file is named before the next /BaseFont.
    juce::StringArray missing;
    const auto* data = static_cast<const char*> (pdf.getData());
    // The name runs over letters, digits and '-', e.g. "/BaseFont /Times-Roman" gives
    // "Times-Roman". A "/FontFile" found at or after the next font, or not found at all, adds it
    // to the result. The loop ends when no further /BaseFont follows.
    for (auto at = find_text (pdf, "/BaseFont /"); at >= 0;)
    {
        const auto name_start = at + (juce::int64) std::strlen ("/BaseFont /");
        auto name_end = name_start;
        while (name_end < (juce::int64) pdf.getSize()
               && (juce::CharacterFunctions::isLetterOrDigit (data[name_end]) || data[name_end] == '-'))
            ++name_end;
        const auto next = find_text (pdf, "/BaseFont /", name_end);
        const auto file = find_text (pdf, "/FontFile", name_end);
        if (file < 0 || (next >= 0 && file > next))
            missing.add (juce::String (data + name_start, (size_t) (name_end - name_start)));
        at = next;
    }
    return missing;
}

juce::String FactoryManuals::title_of (const juce::MemoryBlock& pdf)
{
    // The information dictionary is the object that names the producer.
    const auto producer = find_text (pdf, "/Producer");
    if (producer < 0)
        return {};
    // The object holding /Producer is bounded by the nearest " obj" before it and the first
    // "endobj" after it, and /Title must fall inside those bounds.
    const auto start = find_text_before (pdf, " obj", producer);
    const auto end = find_text (pdf, "endobj", producer);
    const auto title = find_text (pdf, "/Title (", start);
    if (start < 0 || end < 0 || title < 0 || title > end)
        return {};
    const auto from = title + (juce::int64) std::strlen ("/Title (");
    // The title runs to the first ')' after "/Title (" and is decoded as UTF-8.
    const auto to = find_text (pdf, ")", from);
    if (to < 0 || to > end)
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (pdf.getData()) + from, (int) (to - from));
}
} // namespace ormo::factory
