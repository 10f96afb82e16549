/*
 * Checks the shared plug-in log: the host tag derived from the host description, the time-stamp
 * format, the opening block and header of a new file, instance numbering and counting, the form of
 * each kind of line, trimming of an oversized file, whole lines under concurrent writers, and
 * quiet failure when no log folder can be made. TheLog is reached through
 * juce::SharedResourcePointer; as the tests show, one Logging handle is enough to open the file,
 * and the log is closed with a Detach line once its last holder goes. Handles opened with
 * open_new_instance take the next number and count as open; a handle built from an existing number
 * only writes under it. The fixture gives each test its own state folder and reads the file back
 * either as lines or as bodies with the time stamp removed.
 */
#include "foundation/Logging.h"
#include "foundation/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

using namespace ormo;

namespace
{
// Suffix that every error line ends with: one space and 52 hash marks, 53 characters in all, as
// LineForms confirms at its end.
const juce::String hashes = " " + juce::String::repeatedString ("#", 52);

/** Every test writes into a log folder of its own. */
class TheLogFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the file name is read, so get_log_file resolves into this test's temporary
        // folder and no test sees another test's log.
        env.set ("XDG_STATE_HOME", test::make_temp_folder ("state").getFullPathName().toStdString());
        file = TheLog::get_log_file();
    }

    juce::StringArray lines() const
    {
        juce::StringArray result;
        // Splitting on '\n' alone and then trimming a trailing '\r' lets lines written with either
        // line ending compare equal.
        result.addTokens (file.loadFileAsString(), "\n", {});
        for (auto& l : result)
            l = l.trimCharactersAtEnd ("\r");
        return result;
    }

    /** The lines that begin with a time stamp, without it. */
    std::vector<juce::String> bodies() const
    {
        // Matches day, three-letter month, year, unpadded hour and three-digit milliseconds as
        // format_time writes them; "3 Mar 2024 9:05:07.042 [] Build  : Release" yields "[] Build
        // : Release". Lines without a stamp, such as the opening block, are dropped.
        static const std::regex stamp (R"(^\d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}\.\d{3} (.*)$)");
        std::vector<juce::String> result;
        for (const auto& l : lines())
        {
            std::smatch m;
            const auto s = l.toStdString();
            if (std::regex_match (s, m, stamp))
                result.push_back (juce::String (m[1].str()));
        }
        return result;
    }

    test::ScopedEnvironment env;
    juce::File file;
};

// Rebuilds the expected hash independently as h = 31 * h + code point over the text, wrapping at
// 32 bits. For "ab": 97, then 31 * 97 + 98 = 3105, which is hex "C21".
juce::uint32 reference_hash (const juce::String& text)
{
    juce::uint32 h = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        h = 31u * h + (juce::uint32) p.getAndAdvance();
    return h;
}
} // namespace

TEST (TheLog, HostTagIsTheUpperCaseHexOfTheDescriptionsHash)
{
    // One fixed expectation, so a change to the hash itself shows even when both sides of the
    // comparisons below would change together.
    EXPECT_EQ (TheLog::make_host_tag ("Unknown"), "523E442A");
    // The last description holds non-ASCII letters, which reach both hashes as their code points
    // through the UTF-8 pointer.
    for (const char* description : { "Ableton Live 11", "Bitwig Studio", "REAPER", "Ünknöwn" })
    {
        const auto tag = TheLog::make_host_tag (juce::CharPointer_UTF8 (description));
        EXPECT_EQ (tag, juce::String::toHexString (reference_hash (juce::CharPointer_UTF8 (description))).toUpperCase());
        EXPECT_EQ (tag, tag.toUpperCase());
        // The tag is the bare hex text with no zero padding in front.
        EXPECT_FALSE (tag.startsWith ("0"));
    }
}

TEST (TheLog, TimeStampIsDayMonthYearAnd24HourTimeWithThreeDigitMilliseconds)
{
    // juce::Time counts months from 0, so month 2 is March and 11 is December. The hour is
    // unpadded, while minutes, seconds and milliseconds are padded to 2, 2 and 3 digits.
    const std::pair<juce::Time, const char*> cases[] = {
        { juce::Time (2024, 2, 3, 9, 5, 7, 42, true), "3 Mar 2024 9:05:07.042" },
        { juce::Time (2023, 11, 31, 23, 59, 59, 5, true), "31 Dec 2023 23:59:59.005" },
        { juce::Time (2024, 0, 15, 0, 0, 0, 0, true), "15 Jan 2024 0:00:00.000" },
        { juce::Time (2025, 6, 20, 13, 30, 45, 999, true), "20 Jul 2025 13:30:45.999" },
    };
    for (const auto& [time, expected] : cases)
        EXPECT_EQ (TheLog::format_time (time), expected);
}

TEST_F (TheLogFile, NewFileHoldsOpeningBlockTenHeaderLinesThenTheFirstInstance)
{
    juce::SharedResourcePointer<TheLog> log;
    // Opening the first instance writes the opening block, the header lines, the host line and the
    // load line.
    Logging processor (Logging::open_new_instance);

    const auto description = log->get_host_description();
    const auto tag = log->get_host_tag();
    EXPECT_FALSE (description.isEmpty());
    EXPECT_EQ (tag, TheLog::make_host_tag (description));

    const auto all = lines();
    // The first four lines form the unstamped opening block; the stamped lines follow them.
    ASSERT_GE (all.size(), 16);
    EXPECT_EQ (all[0], "");
    EXPECT_EQ (all[1], juce::String::repeatedString ("*", 58));
    EXPECT_EQ (all[2], "Logfile for the audio plugin Kettrima by https://www.quilmora.com");
    EXPECT_TRUE (all[3].startsWith ("Log started: ")) << all[3];
    // The start time in this line uses a 12-hour form ending in am or pm, unlike the stamps.
    EXPECT_TRUE (all[3].endsWith ("am") || all[3].endsWith ("pm")) << all[3];

    const auto b = bodies();
    ASSERT_EQ (b.size(), 11u);
    // Each entry is a required start and end. An empty end accepts anything, since every string
    // ends with the empty string. The entries cover bodies 0 to 8; bodies 9 and 10 are checked
    // whole below.
    const std::pair<const char*, const char*> header[] = {
        { "[] Juce   : JUCE v", "" },
        { "[] Version: Kettrima 1.3", "" },
        { "[] Build  : Release", "" },
        { "[] System : ", " Mhz" },
        { "[] CPU    : ", "" },
        { "[] Memory : ", " Megabyte" },
        { "[] SIMD   : Plugin variant expects CPU with SSE using 4 floats per instruction. ", "" },
        { "[] SIMD   : CPU supports SIMD with ", " standard." },
        { "[] SIMD   : CPU is compatible with the plugin variant.", "" },
    };
    for (size_t i = 0; i < std::size (header); ++i)
    {
        EXPECT_TRUE (b[i].startsWith (header[i].first)) << b[i];
        EXPECT_TRUE (b[i].endsWith (header[i].second)) << b[i];
    }
    EXPECT_EQ (b[1], "[] Version: Kettrima 1.3");
    EXPECT_EQ (b[2], "[] Build  : Release");
    EXPECT_TRUE (b[3].contains (" with ") && b[3].contains (" cores running at ")) << b[3];
    // The host line ties the description to its tag, and every later instance line starts with
    // that tag in brackets.
    EXPECT_EQ (b[9], "[] Host   : " + description + " referred to as " + tag);
    EXPECT_EQ (b[10], "[" + tag + "] Load instance (1) ... now 1 plugin(s) open in " + description);
}

TEST_F (TheLogFile, InstancesAreNumberedCountedAndClosedAndNumbersRestartWithANewLog)
{
    juce::String description, tag;
    {
        juce::SharedResourcePointer<TheLog> log;
        description = log->get_host_description();
        tag = log->get_host_tag();

        auto first = std::make_unique<Logging> (Logging::open_new_instance);
        auto second = std::make_unique<Logging> (Logging::open_new_instance);
        EXPECT_EQ (first->get_instance_number(), 1);
        EXPECT_EQ (second->get_instance_number(), 2);
        EXPECT_EQ (log->get_num_open_instances(), 2);
        {
            // A handle made from an existing number writes under that number without counting as
            // open, so the count is still 2 after it goes.
            Logging model (second->get_instance_number());
            EXPECT_FALSE (model.counts_as_open());
            model.log_msg ("from the model");
        }
        EXPECT_EQ (log->get_num_open_instances(), 2);

        // Each close line carries the closing instance's number and the count left: closing 1
        // leaves 1, and closing 2 leaves 0.
        first.reset();
        EXPECT_EQ (log->get_num_open_instances(), 1);
        second.reset();
        EXPECT_EQ (log->get_num_open_instances(), 0);
    }
    {
        // The shared log went with its last holder at the end of the block above. A new one starts
        // here, appends a fresh opening block and numbers from 1 again.
        Logging again (Logging::open_new_instance);
        EXPECT_EQ (again.get_instance_number(), 1);
    }

    const auto t = "[" + tag + "] ";
    const std::vector<juce::String> expected = {
        t + "Load instance (1) ... now 1 plugin(s) open in " + description,
        t + "Load instance (2) ... now 2 plugin(s) open in " + description,
        t + "(2) from the model",
        t + "(1) Close instance ... now 1 plugin(s) open in " + description,
        t + "(2) Close instance ... now 0 plugin(s) open in " + description,
        t + "Detach from " + description,
    };
    const auto b = bodies();
    // Each opening writes ten header bodies (nine header lines and the host line). With the six
    // lines above and three lines from the second log, that makes 10 + 6 + 10 + 3 = 29.
    ASSERT_EQ (b.size(), 10u + expected.size() + 10u + 3u);
    // Bodies 10 to 15 follow the first header; body 16 is the first header line of the second
    // opening.
    EXPECT_EQ (std::vector<juce::String> (b.begin() + 10, b.begin() + 16), expected);
    EXPECT_EQ (b[16], "[] Juce   : " + juce::SystemStats::getJUCEVersion());
    EXPECT_EQ (b[26], t + "Load instance (1) ... now 1 plugin(s) open in " + description);
    EXPECT_EQ (b[27], t + "(1) Close instance ... now 0 plugin(s) open in " + description);
    EXPECT_EQ (b[28], t + "Detach from " + description);
    const auto all = lines();
    EXPECT_EQ (std::count (all.begin(), all.end(), juce::String::repeatedString ("*", 58)), 2) << "each build appends its block";
}

TEST_F (TheLogFile, LineForms)
{
    juce::SharedResourcePointer<TheLog> log;
    Logging handle (Logging::open_new_instance);
    const auto t = "[" + log->get_host_tag() + "] ";

    // Instance -1 leaves the number out, while 0 is still printed. Instance errors read "ERROR -"
    // and static errors "ERROR:". Static lines carry "[ STATIC ] (-)" in place of the host tag.
    const std::pair<std::function<void()>, juce::String> cases[] = {
        { [&] { log->log_msg ("no instance", -1); }, t + "no instance" },
        { [&] { log->log_msg ("instance zero", 0); }, t + "(0) instance zero" },
        { [&] { log->log_error ("x", 3); }, t + "(3) ERROR - x" + hashes },
        { [&] { handle.log_msg ("from a handle"); }, t + "(1) from a handle" },
        { [&] { handle.log_error ("bad"); }, t + "(1) ERROR - bad" + hashes },
        { [&] { TheLog::log_static_msg ("static"); }, "[ STATIC ] (-) static" },
        { [&] { Logging::log_static_msg ("static too"); }, "[ STATIC ] (-) static too" },
        { [&] { TheLog::log_static_error ("broken"); }, "[ STATIC ] (-) ERROR: broken" + hashes },
    };
    for (const auto& [write, expected] : cases)
    {
        write();
        // Each case is judged by the last stamped line right after its call, so a line must be in
        // the file by the time the call returns.
        EXPECT_EQ (bodies().back(), expected);
    }
    EXPECT_EQ (hashes.length(), 53);
}

TEST_F (TheLogFile, StaticLinesNeedAnOpenLog)
{
    // With no TheLog in existence, static lines are dropped rather than creating the file.
    TheLog::log_static_msg ("before any log");
    TheLog::log_static_error ("before any log");
    EXPECT_FALSE (file.exists());

    {
        Logging handle (Logging::open_new_instance);
    }
    // Once the handle is gone the log is closed: a static line adds no byte, and the Detach line
    // stays last.
    const auto size = file.getSize();
    TheLog::log_static_msg ("after the last holder");
    EXPECT_EQ (file.getSize(), size);
    EXPECT_TRUE (bodies().back().contains ("] Detach from ")) << bodies().back();
}

TEST_F (TheLogFile, LargeFileIsCutToItsLastBytesFromALineStartBeforeTheNewBlock)
{
    // Each generated line is 40 bytes: "old line ", six digits, 23 characters of padding text,
    // then CR LF. So 150,000 and 60,000 bytes are exactly 3,750 and 1,500 lines; a size above
    // max_initial_file_size is cut, and one within it is kept whole.
    for (const int original_size : { 150000, 60000 })
    {
        SCOPED_TRACE (original_size);
        juce::MemoryOutputStream text;
        for (int i = 0; (int) text.getDataSize() < original_size; ++i)
            text << "old line " << juce::String (i).paddedLeft ('0', 6) << " with some padding text\r\n";
        const auto original = text.toString();
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (original, false, false, nullptr));

        {
            Logging handle (Logging::open_new_instance);
        }

        const auto content = file.loadFileAsString();
        // The new opening block starts with a line break before the asterisk row, so everything
        // before that point is what survived of the old text.
        const auto block_start = content.indexOf ("\r\n" + juce::String::repeatedString ("*", 58));
        ASSERT_GT (block_start, 0);
        const auto kept = content.substring (0, block_start);

        if (original.length() <= TheLog::max_initial_file_size)
        {
            EXPECT_EQ (kept, original);
            continue;
        }
        EXPECT_LE (kept.length(), TheLog::max_initial_file_size);
        // Only the partial line at the cut point is lost, and it is shorter than one 40-byte line,
        // so more than max - 40 characters remain.
        EXPECT_GT (kept.length(), TheLog::max_initial_file_size - 40) << "only the part before the first line break goes";
        const auto from_line_start = kept.trimCharactersAtStart ("\r\n");
        EXPECT_TRUE (from_line_start.startsWith ("old line ")) << from_line_start.substring (0, 40);
        EXPECT_TRUE (original.endsWith (from_line_start));
        // The byte before the kept tail in the old text is a line feed, so the cut landed on a
        // line start.
        EXPECT_EQ (original[original.length() - from_line_start.length() - 1], '\n');
    }
}

TEST_F (TheLogFile, LinesFromSeveralThreadsStayWhole)
{
    Logging processor (Logging::open_new_instance);
    constexpr int threads = 4, lines_per_thread = 250;

    std::vector<std::thread> writers;
    for (int k = 0; k < threads; ++k)
        writers.emplace_back ([k, &processor] {
            // Every thread writes through its own handle under instance 1, so the lines differ
            // only in their text.
            Logging handle (processor.get_instance_number());
            for (int i = 0; i < lines_per_thread; ++i)
                handle.log_msg ("thread " + juce::String (k) + " line " + juce::String (i) + " " + juce::String::repeatedString ("x", 100));
            TheLog::log_static_msg ("static from " + juce::String (k));
        });
    for (auto& w : writers)
        w.join();

    std::set<juce::String> seen;
    // A line torn apart or mixed with another fails this full match, and the captured key tells
    // apart the lines of different writers.
    const std::regex form (R"(^\[[0-9A-F]+\] \(1\) (thread \d line \d+) x{100}$|^\[ STATIC \] \(-\) (static from \d)$)");
    for (const auto& b : bodies())
    {
        if (! (b.contains ("thread ") || b.contains ("static from ")))
            continue;
        std::smatch m;
        const auto s = b.toStdString();
        ASSERT_TRUE (std::regex_match (s, m, form)) << s;
        seen.insert (juce::String (m[1].matched ? m[1].str() : m[2].str()));
    }
    // 4 × 250 thread lines plus 4 static lines give 1,004 distinct keys; any lost line lowers the
    // count.
    EXPECT_EQ (seen.size(), (size_t) (threads * lines_per_thread + threads));
}

TEST_F (TheLogFile, UnwritableFolderNeitherStopsNorMisnumbersInstances)
{
    const auto blocker = test::make_temp_folder ("blocked").getChildFile ("plain");
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));
    // A plain file where the state folder should be makes the log folder impossible to create.
    env.set ("XDG_STATE_HOME", blocker.getFullPathName().toStdString());

    Logging first (Logging::open_new_instance);
    Logging second (Logging::open_new_instance);
    first.log_error ("nowhere to go");
    TheLog::log_static_msg ("nowhere either");
    // Numbering goes on although nothing is written, and the blocking file is neither replaced nor
    // changed.
    EXPECT_EQ (second.get_instance_number(), 2);
    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_EQ (blocker.loadFileAsString(), "a file where the folder should be");
}
