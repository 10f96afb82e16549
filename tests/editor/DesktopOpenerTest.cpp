/*
 * Tests the desktop opener against a fake xdg-open that the fixture puts first on PATH. The fake
 * appends its argument count and each argument in brackets to a record file. The checks cover an
 * address passed as one argument with no shell involved, documents opened as their paths, folders
 * and files revealed as folders, rejected inputs that start nothing, and openers that are counted
 * while running and reaped when they end. zombie_children reads /proc to find ended children of
 * this process that were never reaped.
 */
#include "editor/DesktopOpener.h"
#include "foundation/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ormo
{
namespace
{
/** Child processes of this process that have ended and not been reaped. */
int zombie_children()
{
    int zombies = 0;
    const auto me = juce::String ((int) getpid());
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false, "[0-9]*"))
    {
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
        const auto stat = entry.getChildFile ("stat").loadFileAsString();
        // For "123 (my app) Z 456 ...", the text after the last ")" splits into "Z", "456", ...,
        // giving the state and the parent pid.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        if (fields.size() > 1 && fields[1] == me && fields[0] == "Z")
            ++zombies;
    }
    return zombies;
}

/** An `xdg-open` of our own first on PATH: it writes how many arguments it got and
    each of them, in brackets, one per line. */
class FakeOpener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto bin = test::make_temp_folder ("fake-bin");
        record = bin.getChildFile ("opened.txt");
        const auto script = bin.getChildFile ("xdg-open");
        // The record path is single-quoted in the script, so it may hold blanks.
        script.replaceWithText ("#!/bin/sh\n"
                                "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '"
                                    + record.getFullPathName() + "'\n",
                                false, false, "\n");
        ASSERT_TRUE (script.setExecutePermission (true));
        env.set ("PATH", (bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin")).toStdString());
    }

    /** What the fake opener recorded, once it has written as many lines. */
    juce::StringArray recorded (int lines)
    {
        // Polls for up to 3000 ms and returns whatever has been recorded, even short. trimEnd
        // drops the final newline so no empty last line is counted.
        test::run_message_loop_until ([&] { return juce::StringArray::fromLines (record.loadFileAsString().trimEnd()).size() >= lines; }, 3000);
        return juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
    }

    test::ScopedEnvironment env;
    juce::File record;
};
} // namespace

TEST_F (FakeOpener, AnAddressReachesTheOpenerAsOneArgumentThatNoShellRead)
{
    const auto marker = test::make_temp_folder ("shell-marker").getChildFile ("ran");
    // The address holds blanks, quotes, $() and backticks; any shell reading it would create the
    // marker file.
    const juce::String address = "https://www.quilmora.com/a b?q=\"x\"&r='y';$(touch " + marker.getFullPathName() + ")`touch "
                                 + marker.getFullPathName() + "`";
    XdgOpener opener;
    ASSERT_TRUE (opener.open_url (address));
    // The count "1" and the whole address in brackets show it arrived as one unaltered argument.
    EXPECT_EQ (recorded (2), juce::StringArray (juce::String ("1"), "[" + address + "]"));
    EXPECT_FALSE (marker.exists()) << "nothing of the address was run";
}

TEST_F (FakeOpener, DocumentsAndFoldersGoOutAsTheirPaths)
{
    const auto folder = test::make_temp_folder ("Rendered Kicks");
    const auto manual = folder.getChildFile ("Kettrima Manual.pdf");
    manual.replaceWithText ("pdf");
    XdgOpener opener;
    EXPECT_TRUE (opener.open_document (manual));
    // Each opening adds two lines: the count and the bracketed path.
    EXPECT_TRUE (recorded (2).size() == 2);
    EXPECT_TRUE (opener.reveal (folder));
    EXPECT_TRUE (recorded (4).size() == 4);
    EXPECT_TRUE (opener.reveal (manual)) << "a file shows its folder";
    EXPECT_EQ (recorded (6), juce::StringArray (juce::String ("1"), "[" + manual.getFullPathName() + "]", "1", "[" + folder.getFullPathName() + "]",
                                                "1", "[" + folder.getFullPathName() + "]"));

    // Each refusal returns false and, as the final count shows, starts no process.
    EXPECT_FALSE (opener.open_document (folder.getChildFile ("missing.pdf")));
    EXPECT_FALSE (opener.open_document (folder));
    EXPECT_FALSE (opener.reveal (juce::File ("/nonexistent-kettrima-folder/x")));
    EXPECT_FALSE (opener.open_url (""));
    EXPECT_FALSE (opener.open_url ("--help")) << "never an option of the opener";
    test::run_message_loop_for (200);
    EXPECT_EQ (recorded (6).size(), 6) << "nothing more was started";
}

TEST_F (FakeOpener, EveryOpenerIsReapedWhenItEnds)
{
    XdgOpener opener;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (opener.open_url ("https://www.tarvo-audio.com/" + juce::String (i)));
    // Openers are counted from the moment they start, before they have run.
    EXPECT_EQ (XdgOpener::running_openers(), 3);
    // Waits until all three have written, so they are ending.
    recorded (6);
    ASSERT_TRUE (test::run_message_loop_until ([] { return XdgOpener::running_openers() == 0; }, 3000));
    EXPECT_EQ (zombie_children(), 0);
}

TEST (XdgOpener, AMissingOpenerStartsNothing)
{
    test::ScopedEnvironment env;
    env.set ("PATH", test::make_temp_folder ("empty-bin").getFullPathName().toStdString());
    XdgOpener opener;
    // The result is ignored; only a clean end is required: nothing left running and no unreaped
    // child.
    opener.open_url ("https://www.quilmora.com");
    ASSERT_TRUE (test::run_message_loop_until ([] { return XdgOpener::running_openers() == 0; }, 3000));
    EXPECT_EQ (zombie_children(), 0);
}
} // namespace ormo
