/*
 * Tests that tie the user manual to the code. Manual takes a language code from LC_ALL,
 * LC_MESSAGES and LANG, maps it to a PDF file name in the plugin's static data folder, and hands
 * that file to a DesktopOpener. A recording opener only keeps each request, so tests can compare
 * the paths asked for. The remaining tests read the Markdown sources in KETTRIMA_MANUAL_DIR and
 * check them against the code: the host automation table against the kick parameter rows, numbers
 * quoted in the text against the code's constants, and every text the editor shows on a control
 * against both manuals.
 */
#include "FileActionsFixture.h"
#include "KickEditorFixture.h"

#include "editor/DesktopOpener.h"
#include "editor/Manual.h"
#include "editor/VornUi.h"
#include "foundation/Logging.h"
#include "foundation/ScopedEnvironment.h"
#include "foundation/TheVST.h"
#include "kick/CurvePoints.h"
#include "kick/KickParameters.h"
#include "kick/VornProcessor.h"
#include "support/LogReader.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>

#ifndef KETTRIMA_MANUAL_DIR
 #error "KETTRIMA_MANUAL_DIR must come from the build"
#endif

namespace ormo
{
namespace
{
// Opener that records each request in order and reports success; all three kinds of request land
// in the same list as text.
struct RecordingOpener : DesktopOpener
{
    // Returning true tells the caller the open succeeded, so code under test goes on as after a
    // real open.
    bool open_url (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
    // Documents and reveals are recorded as their full path, the same way as addresses, so the
    // list does not tell the three kinds apart.
    bool open_document (const juce::File& file) override { return open_url (file.getFullPathName()); }
    bool reveal (const juce::File& file) override { return open_url (file.getFullPathName()); }
    juce::StringArray opened;
};
} // namespace

TEST (Manual, TheLanguageComesFromTheFirstLocaleVariableThatIsSet)
{
    using Value = std::optional<std::string>;
    struct Case
    {
        Value lc_all, lc_messages, lang;
        const char* code;
        const char* manual;
    };
    // An empty optional leaves a variable unset. The codes show the rule: the first non-empty
    // variable wins, cut at '_', '.' or '@' and lower-cased, so "de_DE.UTF-8" gives "de",
    // "fr_FR@euro" gives "fr" and "C" gives "c". An empty LC_ALL or LC_MESSAGES does not count.
    // Only "de", "deu" and "ger" pick the German file; every other code, including "" when nothing
    // is set, picks the English one.
    const Case cases[] = {
        { {}, {}, "de_DE.UTF-8", "de", "Kettrima Handbuch.pdf" },
        { {}, {}, "DE", "de", "Kettrima Handbuch.pdf" },
        { {}, {}, "en_US", "en", "Kettrima Manual.pdf" },
        { {}, {}, "fr_FR@euro", "fr", "Kettrima Manual.pdf" },
        { {}, {}, "deu", "deu", "Kettrima Handbuch.pdf" },
        { {}, {}, "ger.ISO-8859-1", "ger", "Kettrima Handbuch.pdf" },
        { {}, {}, "C", "c", "Kettrima Manual.pdf" },
        { "de_AT.UTF-8", "en_GB", "fr_FR", "de", "Kettrima Handbuch.pdf" },
        { "", "en_GB.UTF-8", "de_DE", "en", "Kettrima Manual.pdf" },
        { {}, "", "de_CH", "de", "Kettrima Handbuch.pdf" },
        { {}, {}, {}, "", "Kettrima Manual.pdf" },
    };
    for (const auto& c : cases)
    {
        // All three variables are set on each pass, so no case inherits a value from the case
        // before.
        test::ScopedEnvironment env;
        env.set ("LC_ALL", c.lc_all);
        env.set ("LC_MESSAGES", c.lc_messages);
        env.set ("LANG", c.lang);
        SCOPED_TRACE (c.lang.value_or ("(unset)"));
        EXPECT_EQ (Manual::user_language_code(), c.code);
        EXPECT_EQ (Manual::file_name_for (Manual::user_language_code()), c.manual);
        // file_for gets the expected code rather than the detected one, so the mapping from code
        // to path is checked on its own.
        EXPECT_EQ (Manual::file_for (c.code), TheVST::get_plugin_static_data_dir().getChildFile (c.manual));
    }
}

TEST (Manual, OpensTheManualOfTheLanguageWhenItIsThereAndLogsTheCode)
{
    test::ScopedEnvironment env;
    // Only LANG is left, so the detected code is "de".
    env.set ("LC_ALL", std::nullopt);
    env.set ("LC_MESSAGES", std::nullopt);
    env.set ("LANG", "de_DE.UTF-8");
    const auto folder = TheVST::get_plugin_static_data_dir();
    folder.createDirectory();
    const auto german = folder.getChildFile ("Kettrima Handbuch.pdf");
    // At first only the English PDF exists, which shows that a missing German manual does not fall
    // back to English.
    german.deleteFile();
    folder.getChildFile ("Kettrima Manual.pdf").replaceWithText ("english");

    RecordingOpener opener;
    Logging log (7);
    // The log may already hold lines from earlier tests, so the test counts lines before the call
    // and expects exactly one more after it.
    const auto lines_before = test::count_in_log ("Detected user language code: 'de'");
    EXPECT_FALSE (Manual::open (opener, log)) << "no German manual: nothing, not the English one";
    EXPECT_TRUE (opener.opened.isEmpty());
    EXPECT_EQ (test::count_in_log ("Detected user language code: 'de'"), lines_before + 1);

    // Once the German file exists, the same call succeeds and the opener receives exactly its full
    // path.
    german.replaceWithText ("deutsch");
    EXPECT_TRUE (Manual::open (opener, log));
    EXPECT_EQ (opener.opened, juce::StringArray ({ german.getFullPathName() }));
    // Only the German file is removed; the English one stays in the static data folder.
    german.deleteFile();
}

namespace
{
// Reads a Markdown source from the folder the build passes in; a file that cannot be read gives an
// empty string, which the control-text test rejects.
juce::String manual_source (const char* file_name)
{
    return juce::File (KETTRIMA_MANUAL_DIR).getChildFile (file_name).loadFileAsString();
}

/** The rows of the table in the manual's section: each row's cells, trimmed, without
    the header and the row of dashes. */
std::vector<juce::StringArray> table_rows_of_section (const juce::String& manual, const juce::String& heading)
{
    juce::StringArray lines;
    lines.addLines (manual);
    std::vector<juce::StringArray> rows;
    // The heading must match a whole line such as "### Host automation"; if no line matches, the
    // result has no rows.
    int line = lines.indexOf ("### " + heading);
    if (line < 0)
        return rows;
    // Stops at the next heading, at the end of the text, or at the first line without a leading
    // pipe once the table has begun. Prose lines before the table are skipped by the continue
    // below.
    while (++line < lines.size() && ! lines[line].startsWith ("#") && ! (rows.size() > 0 && ! lines[line].startsWith ("|")))
    {
        if (! lines[line].startsWith ("|"))
            continue;
        juce::StringArray cells;
        // The outer pipes are cut off before splitting: "| `a` | yes |" gives the cells "`a`" and
        // "yes" after trimming.
        cells.addTokens (lines[line].trim().substring (1).dropLastCharacters (1), "|", "");
        cells.trim();
        rows.push_back (cells);
    }
    // The first two rows are the header and the row of dashes; with fewer than two rows nothing is
    // dropped.
    if (rows.size() >= 2)
        rows.erase (rows.begin(), rows.begin() + 2);
    return rows;
}

/** The code spans of a cell: the parameters' names as the host shows them. */
juce::StringArray code_spans (const juce::String& cell)
{
    juce::StringArray spans;
    // Backticks are paired from left to right; an unmatched last backtick ends the scan, so "`a`
    // and `b" gives only "a".
    for (int at = cell.indexOfChar ('`'); at >= 0;)
    {
        const int close = cell.indexOfChar (at + 1, '`');
        if (close < 0)
            break;
        spans.add (cell.substring (at + 1, close));
        at = cell.indexOfChar (close + 1, '`');
    }
    return spans;
}
} // namespace

TEST (Manual, HostAutomationSaysOfEveryKickParameterWhetherTheHostCanAutomateIt)
{
    // Only host parameters enter the map, keyed by the name the host shows. The count is fixed at
    // 36, so adding or removing one fails here as well as in the tables.
    std::map<juce::String, bool> automatable;
    for (const auto* row : get_kick_param_rows())
        if (row->is_host_param)
            automatable[row->host_name] = row->automatable;
    ASSERT_EQ (automatable.size(), 36u);

    const struct
    {
        const char* file;
        const char* heading;
        const char* yes;
        const char* no;
    } manuals[] = { { "manual_en.md", "Host automation", "yes", "no" }, { "manual_de.md", "Automation im Host", "ja", "nein" } };
    for (const auto& manual : manuals)
    {
        SCOPED_TRACE (manual.file);
        const auto rows = table_rows_of_section (manual_source (manual.file), manual.heading);
        ASSERT_FALSE (rows.empty()) << "the section holds a table of the parameters";

        std::map<juce::String, bool> listed;
        for (const auto& cells : rows)
        {
            // The answer is the last cell, whatever the column count, and must be exactly the
            // manual's own word for yes or no.
            const auto answer = cells[cells.size() - 1];
            ASSERT_TRUE (answer == manual.yes || answer == manual.no) << "the last column answers: " << cells.joinIntoString (" | ");
            const auto names = code_spans (cells[0]);
            EXPECT_FALSE (names.isEmpty()) << cells.joinIntoString (" | ");
            // One cell may name several parameters; each gets the row's answer, and a name that
            // appears in two rows fails.
            for (const auto& name : names)
            {
                EXPECT_EQ (listed.count (name), 0u) << name << " is listed once";
                listed[name] = answer == manual.yes;
            }
        }

        // The check runs in both directions: each listed name must be a host parameter with the
        // same automatable flag, and the loop below requires each host parameter to be listed
        // exactly once.
        for (const auto& [name, can] : listed)
        {
            if (automatable.count (name) == 0)
                ADD_FAILURE() << "the manual names \"" << name << "\", which is no parameter of the host";
            else
                EXPECT_EQ (can, automatable.at (name)) << name << (can ? " is called automatable" : " is called only shown");
        }
        for (const auto& [name, can] : automatable)
            EXPECT_EQ (listed.count (name), 1u) << "the manual does not list " << name;
    }
}

TEST (Manual, TheNumbersItTakesFromTheCodeAreTheCodesOwn)
{
    // The render reads a curve through a snapshot of a fixed size: a lead-in at 0 s
    // takes one of its entries unless the first point lies there.
    const struct
    {
        const char* what;
        int value;
        const char* en;
        const char* de;
    } cases[] = {
        { "the curve points the sound follows", CurveTimeIterator::max_entries - 1, "The sound follows up to # points of a curve",
          "Der Klang folgt bis zu # Punkten einer Kurve" },
        { "the curve points with the first at the start", CurveTimeIterator::max_entries, "(# when the first point lies at 0 s",
          "(#, wenn der erste Punkt bei 0 s liegt" },
        { "the patch name's characters", VornUi::patch_name_max_length, "Up to # characters are allowed",
          "Erlaubt sind bis zu # Zeichen" },
        { "the notes that sound at once", VornProcessor::voice_count, "Up to # notes can sound at once",
          "Bis zu # Noten können gleichzeitig klingen" },
    };

    // A sentence may run over a line of the source.
    const auto running_text = [] (const char* file) {
        // Splitting on spaces and newlines and joining with single spaces lets a sentence match
        // when it breaks across source lines or has doubled spaces; tabs are not folded.
        juce::StringArray words;
        words.addTokens (manual_source (file), " \n", "");
        words.removeEmptyStrings();
        return words.joinIntoString (" ");
    };
    const auto english = running_text ("manual_en.md");
    const auto german = running_text ("manual_de.md");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each "#" is replaced by the constant in decimal. If max_entries were 10, for example,
        // the manuals would need to say 9 points, and 10 when the first point lies at 0 s.
        const auto number = juce::String (c.value);
        EXPECT_TRUE (english.contains (juce::String (c.en).replace ("#", number))) << juce::String (c.en).replace ("#", number);
        // The German sentence is read as UTF-8 so that "ö" in "können" matches the text of the
        // file.
        EXPECT_TRUE (german.contains (juce::String (juce::CharPointer_UTF8 (c.de)).replace ("#", number)))
            << juce::String (juce::CharPointer_UTF8 (c.de)).replace ("#", number);
    }
}
} // namespace ormo

namespace ormo::test
{
namespace
{
/** The manuals as the install makes them: the factory content of the build, whose
    tool typesets them. */
using InstalledManual = KickEditorFixture;

/** Labels that show a value, not a name: the tempo, the version, the pitch estimate,
    the layers' file names, the patch name, and the tooltip and message lines. */
const char* const value_labels[] = { "bpm_value", "version", "pitch_estimate", "pitch_hz", "wave_1_src", "wave_2_src",
                                      "wave_3_src", "patch_name", "tooltips", "user_message" };

/** Every text the editor shows on a control: the visible labels and buttons, and the
    items of the patch menu and of the three layer menus (without the patches and
    files of their submenus). */
juce::StringArray texts_on_controls (VornUi& editor, VornModel& model)
{
    // The value labels are looked up by id so that their changing texts are left out of the
    // collection below.
    juce::Array<juce::Component*> values;
    for (const auto* id : value_labels)
        values.add (editor._uikit.get_as<juce::Component> (id));

    juce::StringArray texts;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& component) {
        // An invisible or zero-size component is skipped together with all its children, so hidden
        // panels add no texts.
        if (! component.isVisible() || component.getWidth() <= 0 || component.getHeight() <= 0)
            return;
        // Buttons give their button text, and TextLabels give theirs unless they are value labels;
        // any other component only passes on to its children.
        if (auto* button = dynamic_cast<juce::Button*> (&component))
            texts.add (button->getButtonText());
        else if (auto* label = dynamic_cast<TextLabel*> (&component); label != nullptr && ! values.contains (label))
            texts.add (label->getText());
        for (auto* child : component.getChildren())
            collect (*child);
    };
    // The editor itself is shown by the host's window, which this test has none of.
    for (auto* child : editor.getChildren())
        collect (*child);

    // The iterator is built without recursion, so only top-level items are collected and submenu
    // entries such as patches and files are not.
    const auto add_items = [&texts] (const juce::PopupMenu& menu) {
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            if (! it.getItem().isSeparator)
                texts.add (it.getItem().text);
    };
    add_items (editor.make_patch_menu());
    for (int layer = 0; layer < 3; ++layer)
        add_items (editor.make_wave_burger_menu ("wav_" + juce::String (layer + 1) + "_burger", model.wave_states[(size_t) layer]));

    // Texts are trimmed, empty ones dropped and duplicates removed case-sensitively, so "Save" and
    // "SAVE" would both stay.
    for (auto& text : texts)
        text = text.trim();
    texts.removeEmptyStrings();
    texts.removeDuplicates (false);
    return texts;
}
} // namespace

TEST_F (InstalledManual, OpenManualInThePatchMenuOpensTheInstalledPdfOfTheUsersLanguage)
{
    // The editor takes ownership of the opener, and a raw pointer is kept to read its requests
    // afterwards; the pointer is valid as long as the editor holds the opener.
    auto recording = std::make_unique<RecordingOpener>();
    auto* opener = recording.get();
    editor->opener = std::move (recording);

    const struct
    {
        const char* lang;
        const char* manual;
    } cases[] = { { "de_DE.UTF-8", "Kettrima Handbuch.pdf" }, { "en_GB.UTF-8", "Kettrima Manual.pdf" }, { "fr_FR.UTF-8", "Kettrima Manual.pdf" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lang);
        ScopedEnvironment env;
        env.set ("LC_ALL", std::nullopt);
        env.set ("LC_MESSAGES", std::nullopt);
        env.set ("LANG", c.lang);
        // Cleared on each pass, so each case sees only its own open request.
        opener->calls.clear();

        // Runs the "OPEN MANUAL" item's action the way a menu click would.
        FileActionsFixture::action_at (editor->make_patch_menu(), { "OPEN MANUAL" })();

        // German LANG leads to the German file; English and French both lead to the English one.
        const auto manual = TheVST::get_plugin_static_data_dir().getChildFile (c.manual);
        EXPECT_EQ (opener->calls, std::vector<juce::String> { "document " + manual.getFullPathName() });
        juce::MemoryBlock pdf;
        ASSERT_TRUE (manual.loadFileAsData (pdf)) << "the install put the manual there";
        // The file must begin with the PDF signature, so any other file placed there by the
        // install fails.
        EXPECT_TRUE (pdf.getSize() > 5 && std::memcmp (pdf.getData(), "%PDF-", 5) == 0);
    }
}

TEST_F (InstalledManual, BothManualsNameEveryControlByTheTextTheEditorShows)
{
    // A few known texts are asserted first, so a collection that finds nothing fails here instead
    // of passing trivially against the manuals.
    const auto texts = texts_on_controls (*editor, model());
    for (const auto* expected : { "SAVE", "UNDO", "PLAY", "Punch Protect", "Vorn", "Offset", "OPEN MANUAL", "INIT BODY", "OPEN FILE ..." })
        ASSERT_TRUE (texts.contains (expected)) << expected << " is among the texts found: " << texts.joinIntoString (", ");

    for (const auto* source : { "manual_en.md", "manual_de.md" })
    {
        SCOPED_TRACE (source);
        const auto manual = manual_source (source);
        ASSERT_TRUE (manual.isNotEmpty());
        // This is a plain substring search of the raw Markdown, so case and spacing must match,
        // and a text split across two source lines does not count.
        for (const auto& text : texts)
            EXPECT_TRUE (manual.contains (text)) << "the manual does not name \"" << text << "\"";
    }
}
} // namespace ormo::test
