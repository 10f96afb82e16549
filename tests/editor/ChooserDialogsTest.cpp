/*
 * Exercises the file chooser service through the framework's own chooser window, the desktop
 * chooser path and the recording double. The checks cover request-to-flag mapping, answers that
 * arrive later through the message loop, refusal of a second launch while one is showing, and an
 * answer after its owner has gone. Two tests drive the modal window directly and skip when a
 * platform dialog is available. The desktop test runs this same executable again as a child with a
 * fake zenity first on PATH. The child branch, chosen by an environment variable, checks the
 * working folder, the picked file and the arguments the fake recorded.
 */
#include "editor/ChooserDialogs.h"
#include "editor/RecordingChooserDialogs.h"
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace ormo;

namespace
{
using Browser = juce::FileBrowserComponent;

// chosen stays empty until the callback runs. The callback captures this, so an Answer must
// outlive any launch that holds its callback.
struct Answer
{
    std::optional<juce::File> chosen;
    ChooserDialogs::Callback callback()
    {
        return [this] (const juce::File& f) { chosen = f; };
    }
};

juce::FileChooserDialogBox* shown_chooser_window()
{
    // Null when nothing is modal or the modal component is not a chooser dialog box.
    return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
}
} // namespace

TEST (ChooserDialogs, RequestsMapToTheFrameworksFlags)
{
    using Kind = ChooserRequest::Kind;
    // The request's last field adds warnAboutOverwriting only for save_file; an open request with
    // it set maps the same as without.
    const std::pair<ChooserRequest, int> cases[] = {
        { { Kind::open_file, "t", {}, "*.wav", false }, Browser::openMode | Browser::canSelectFiles },
        { { Kind::open_file, "t", {}, "", true }, Browser::openMode | Browser::canSelectFiles },
        { { Kind::choose_folder, "t", {}, "", false }, Browser::openMode | Browser::canSelectDirectories },
        { { Kind::save_file, "t", {}, "", false }, Browser::saveMode | Browser::canSelectFiles },
        { { Kind::save_file, "t", {}, "", true }, Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting },
    };
    for (const auto& [request, flags] : cases)
        EXPECT_EQ (FrameworkChooserDialogs::flags_for (request), flags);
}

TEST (ChooserDialogs, TheFrameworksWindowAnswersLaterAndOneAtATime)
{
    KETTRIMA_NEEDS_DISPLAY();
    // With a platform dialog the framework's window never appears, so there is nothing to drive.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser is installed: the framework's window is not used";

    const auto folder = test::make_temp_folder ("chooser");
    const auto kick = folder.getChildFile ("kick.wav");
    // The start file must exist so that confirming the window returns it.
    kick.replaceWithText ("riff");
    const auto working_folder = juce::File::getCurrentWorkingDirectory();

    struct Case
    {
        const char* what;
        int modal_result;
        juce::File expected;
    };
    // Modal result 0 acts as cancel and answers an empty File; 1 confirms with the start file
    // selected.
    const Case cases[] = {
        { "cancelled", 0, juce::File() },
        { "confirmed on the start file", 1, kick },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FrameworkChooserDialogs dialogs;
        Answer answer, second;
        ASSERT_TRUE (dialogs.launch ({ ChooserRequest::Kind::open_file, "Open Audio File", kick, "*.wav;*.aif" }, answer.callback()));
        EXPECT_TRUE (dialogs.is_showing());
        // A launch while one is showing is refused, and its callback must never run (checked
        // below).
        EXPECT_FALSE (dialogs.launch ({ ChooserRequest::Kind::open_file, "Another", {}, "" }, second.callback()));

        auto* window = shown_chooser_window();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Open Audio File");
        EXPECT_FALSE (answer.chosen.has_value()); // nothing waited for the user

        // Ends the window as a button press would; the answer then comes through the message loop.
        window->exitModalState (c.modal_result);
        ASSERT_TRUE (test::run_message_loop_until ([&] { return answer.chosen.has_value(); }));
        EXPECT_EQ (*answer.chosen, c.expected);
        EXPECT_FALSE (dialogs.is_showing());
        EXPECT_FALSE (second.chosen.has_value());
        // Showing the chooser must not leave the process's working folder changed.
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), working_folder);
        // Lets pending messages run so the window can be removed.
        test::run_message_loop_for (50);
        EXPECT_EQ (shown_chooser_window(), nullptr);
    }
}

TEST (ChooserDialogs, AnAnswerAfterTheOwnerWentReachesNobody)
{
    KETTRIMA_NEEDS_DISPLAY();
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser is installed: the framework's window is not used";

    Answer answer;
    {
        FrameworkChooserDialogs dialogs;
        ASSERT_TRUE (dialogs.launch ({ ChooserRequest::Kind::choose_folder, "Select a directory", {}, "" }, answer.callback()));
        ASSERT_NE (shown_chooser_window(), nullptr);
    }
    // After the owner is gone the window closes and the callback never fires.
    test::run_message_loop_for (200);
    EXPECT_FALSE (answer.chosen.has_value());
    EXPECT_EQ (shown_chooser_window(), nullptr);
}

TEST (ChooserDialogs, TheDesktopChooserLeavesTheWorkingFolderAsItWas)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // This variable is set only in the child started below, so it selects the child's branch.
    if (const char* log = std::getenv ("KETTRIMA_FAKE_ZENITY_LOG"))
    {
        // In the child: zenity is the fake one on PATH.
        ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable());
        const juce::File start (std::getenv ("KETTRIMA_CHOOSER_START"));
        const auto working_folder = juce::File::getCurrentWorkingDirectory();
        // The folders must differ, or a restored working folder could not be told from a changed
        // one.
        ASSERT_NE (working_folder, start.getParentDirectory());

        FrameworkChooserDialogs dialogs;
        Answer answer;
        ASSERT_TRUE (dialogs.launch ({ ChooserRequest::Kind::open_file, "Open Audio File", start, "*.wav;*.aif" }, answer.callback()));
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), working_folder);
        ASSERT_TRUE (test::run_message_loop_until ([&] { return answer.chosen.has_value(); }, 10000));
        EXPECT_EQ (answer.chosen->getFullPathName(), start.getSiblingFile ("picked.wav").getFullPathName());
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), working_folder);

        // What zenity saw: the framework's working folder and its arguments.
        const auto seen = juce::StringArray::fromLines (juce::File (log).loadFileAsString().trim());
        ASSERT_GE (seen.size(), 2);
        // The fake wrote its working folder first: the chooser ran in the start file's folder
        // while this process's folder stayed as it was.
        EXPECT_EQ (seen[0], start.getParentDirectory().getFullPathName());
        EXPECT_TRUE (seen.contains ("--title=Open Audio File")) << seen.joinIntoString ("|");
        // The semicolon-separated patterns reach zenity separated by blanks.
        EXPECT_TRUE (seen.contains ("--file-filter=*.wav *.aif")) << seen.joinIntoString ("|");
        return;
    }

    const auto folder = test::make_temp_folder ("fake_zenity");
    const auto bin = folder.getChildFile ("bin");
    bin.createDirectory();
    const auto start = folder.getChildFile ("Samples/Body/kick.wav");
    start.getParentDirectory().createDirectory();
    start.replaceWithText ("riff");
    const auto log = folder.getChildFile ("zenity.log");
    const auto zenity = bin.getChildFile ("zenity");
    // The fake logs its working folder and each argument on its own line, then prints picked.wav
    // in that folder as the choice.
    zenity.replaceWithText ("#!/bin/sh\n"
                            "pwd > \"$KETTRIMA_FAKE_ZENITY_LOG\"\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$KETTRIMA_FAKE_ZENITY_LOG\"; done\n"
                            "printf '%s\\n' \"$(pwd)/picked.wav\"\n",
                            false, false, "\n"); // the framework writes CR LF by default
    ASSERT_TRUE (zenity.setExecutePermission (true));

    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // env sets PATH with the fake's folder first, adds both variables, and reruns only this test
    // in the child.
    ASSERT_TRUE (child.start (juce::StringArray { "/usr/bin/env",
                                                  "PATH=" + bin.getFullPathName() + ":/usr/bin:/bin",
                                                  "KETTRIMA_FAKE_ZENITY_LOG=" + log.getFullPathName(),
                                                  "KETTRIMA_CHOOSER_START=" + start.getFullPathName(),
                                                  self,
                                                  juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name() }));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (30000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // A filter that matches nothing also exits with 0, so the summary line confirms that the one
    // test really ran and passed.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test.")) << output;
}

TEST (ChooserDialogs, TheRecordingDoubleKeepsRequestsAndAnswersOnDemand)
{
    // The double records each accepted request, refuses a second while one is pending, and answers
    // only when told to.
    test::RecordingChooserDialogs dialogs;
    Answer first, second;
    EXPECT_TRUE (dialogs.launch ({ ChooserRequest::Kind::save_file, "Save", juce::File ("/x/Kick.Kettrima"), "", true }, first.callback()));
    EXPECT_FALSE (dialogs.launch ({ ChooserRequest::Kind::open_file, "Open", {}, "" }, second.callback()));
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Save");
    EXPECT_FALSE (first.chosen.has_value());
    // The answer reaches the first callback and closes the pending request.
    dialogs.answer (juce::File ("/x/Other.Kettrima"));
    EXPECT_EQ (first.chosen, juce::File ("/x/Other.Kettrima"));
    EXPECT_FALSE (dialogs.is_showing());
}
