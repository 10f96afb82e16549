/*
 * Runs a test editor with OpenGL allowed in a test window and checks, through the log and the
 * layer's configurator, whether a driver is accepted or refused. with_editor_in_window builds the
 * editor with a PaintCounter on its layer, shows it, runs a check and then closes it as a host
 * would. The supported-driver test does this for two editors in turn, to show that the machine's
 * GPU lines are logged only once. The refused-driver test reruns this same executable with the
 * driver capped at OpenGL 2.1; the child runs check_refused_driver, and the parent reads only its
 * exit code and output.
 */
#include "support/LogReader.h"
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"
#include "ui/plugin_ui/GlxErrorFilter.h"
#include "ui/SettingKeys.h"
#include "ui/TestEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>

using namespace ormo;
using test::KickProcessor;
using test::TestEditor;

namespace
{
const juce::String refused_line = "OpenGL - forcibly removed context because card/version is not supported:";
const juce::String removed_line = "OpenGL - context removed, painting without OpenGL.";
// The four GPU information lines, with their exact padding, as count_in_log has to match them.
const juce::StringArray gpu_lines { "OpenGL/GPU: Vendor:  ", "OpenGL/GPU: Render:  ", "OpenGL/GPU: Version: ", "OpenGL/GPU: Shader:  " };

/** Counts the paints of the editor's OpenGL layer (they may run on the OpenGL thread). */
class PaintCounter : public juce::Component
{
public:
    // Takes no mouse clicks, so placing it over the editor's layer leaves input handling
    // unchanged.
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    // Atomic because paint may run on the OpenGL thread while the test reads the count on the
    // message thread.
    std::atomic<int> paints { 0 };
};

class EditorOpenGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stored settings are cleared first so each test starts from the same plugin settings, and
        // then OpenGL is explicitly enabled.
        test::forget_settings();
        processor = std::make_unique<KickProcessor>();
        processor->plugin_settings.setValue (ID::DISABLE_OPEN_GL, false);
    }

    /** Opens the editor in a window of its size, runs the check, then closes the
        editor while the window still shows it, as a host does. */
    void with_editor_in_window (const std::function<void (TestEditor&, test::TestWindow&, PaintCounter&)>& check)
    {
        auto editor = std::make_unique<TestEditor> (*processor);
        PaintCounter counter;
        // Added before the window is created, so the counter is part of the layer from the
        // editor's first paint.
        editor->layer().addAndMakeVisible (counter);
        editor->layer().update_layout();
        {
            // The window is scoped so that it still exists, showing the editor, when close_editor
            // runs, and is destroyed only afterwards.
            test::TestWindow window (*editor, editor->getWidth(), editor->getHeight());
            check (*editor, window, counter);
            test::close_editor (*processor, editor);
        }
    }

    std::unique_ptr<KickProcessor> processor;
};

/** Runs in a child process on a driver limited to OpenGL 2.1. */
void check_refused_driver (TestEditor& editor, test::TestWindow& window, PaintCounter& counter)
{
    auto& layer = editor.layer();
    ASSERT_NE (layer._configurator._context, nullptr);
    // Waits until _state leaves 0. This check then expects 2, while the supported-driver test
    // expects 1, with _open_gl_active matching in each case.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return layer._configurator._state != 0; }, 10000));
    EXPECT_EQ (layer._configurator._state, 2);
    EXPECT_FALSE (layer._open_gl_active);

    // The detach message deletes the context; the queued information lines run
    // before the context goes.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return layer._configurator._context == nullptr; }, 5000));
    // Each line must appear exactly once in the child's log, so the refusal is reported along one
    // path only.
    EXPECT_EQ (test::count_in_log (refused_line), 1);
    EXPECT_EQ (test::count_in_log (removed_line), 1);
    for (const auto& line : gpu_lines)
        EXPECT_EQ (test::count_in_log (line), 1) << line;
    EXPECT_TRUE (test::read_log_file().contains ("OpenGL/GPU: Version: 2.1"));
    // The filter must have counted at least one GLX error, the one raised by the refused context
    // request.
    EXPECT_GT (GlxErrorFilter::swallowed_errors(), 0);

    // Software painting from now on.
    const auto paints = counter.paints.load();
    layer.repaint();
    // Makes the peer paint now instead of waiting for its next repaint cycle.
    window.peer().performAnyPendingRepaintsNow();
    EXPECT_TRUE (test::run_message_loop_until ([&] { return counter.paints.load() > paints; }, 2000));
    // The snapshot then shows the panel background at (10, 10), drawn without OpenGL.
    EXPECT_EQ (test::snapshot (editor).getPixelAt (10, 10), NamedColour ("panel_back_clr").get_colour());

    // On failure the log is printed to standard output, which the parent collects and attaches to
    // its own failure messages.
    if (::testing::Test::HasFailure())
        std::cout << test::read_log_file() << std::endl;
}
} // namespace

TEST_F (EditorOpenGl, SupportedDriverKeepsTheContextAndTheMachineIsLoggedOnce)
{
    KETTRIMA_NEEDS_DISPLAY();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("editor " + juce::String (round + 1));
        // Counts are taken at the start of each round, so the second editor must again add exactly
        // one of each line.
        const auto created = test::count_in_log ("OpenGL - created context with supported shader language version: ");
        const auto trying = test::count_in_log ("OpenGL - trying to activate ... ");
        const auto renderer = test::count_in_log ("OpenGL - masterlayout has been set as renderer.");
        const auto supported = test::count_in_log ("OpenGL - detected supported card and driver:");
        const auto disabled = test::count_in_log ("open_gl disabled in plugin settings");

        with_editor_in_window ([&] (TestEditor& editor, test::TestWindow&, PaintCounter& counter) {
            auto& layer = editor.layer();
            EXPECT_FALSE (editor._open_gl_disabled);
            ASSERT_NE (layer._configurator._context, nullptr);
            EXPECT_EQ (test::count_in_log ("OpenGL - trying to activate ... "), trying + 1);
            EXPECT_EQ (test::count_in_log ("OpenGL - masterlayout has been set as renderer."), renderer + 1);

            ASSERT_TRUE (test::run_message_loop_until ([&] { return layer._configurator._state != 0; }, 10000));
            EXPECT_EQ (layer._configurator._state, 1);
            EXPECT_TRUE (layer._open_gl_active);
            EXPECT_TRUE (layer._configurator._context->isAttached());
            EXPECT_EQ (test::count_in_log ("OpenGL - created context with supported shader language version: "), created + 1);
            EXPECT_EQ (test::count_in_log ("OpenGL - detected supported card and driver:"), supported + 1);

            // The framework paints the editor's components into the context.
            layer.repaint();
            EXPECT_TRUE (test::run_message_loop_until ([&] { return counter.paints.load() > 0; }, 5000));
        });
        // The disabled-in-settings line must not appear, because SetUp enabled OpenGL.
        EXPECT_EQ (test::count_in_log ("open_gl disabled in plugin settings"), disabled);
    }
    // After both editors there is no refusal and each GPU line appears exactly once, so the second
    // editor did not log the machine again.
    EXPECT_EQ (test::count_in_log (refused_line), 0);
    for (const auto& line : gpu_lines)
        EXPECT_EQ (test::count_in_log (line), 1) << line;
}

TEST_F (EditorOpenGl, DriverBelowOpenGl3IsRefusedAndTheEditorPaintsOn)
{
    KETTRIMA_NEEDS_DISPLAY();
    // Set only in the child process started below, which runs just the refused-driver check; the
    // parent never opens an editor in this test.
    if (std::getenv ("KETTRIMA_OPENGL_CHILD") != nullptr)
    {
        with_editor_in_window (check_refused_driver);
        return;
    }

    // Mesa limited to OpenGL 2.1 offers no core context: asking for one raises an
    // X error, which without the filter ends the whole process.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // The child's gtest filter names exactly this test, so the child runs it alone.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    juce::ChildProcess child;
    // /usr/bin/env sets two variables for the child only: the driver cap and the marker that
    // selects the child branch above.
    ASSERT_TRUE (child.start (juce::StringArray { "/usr/bin/env",
                                                  "MESA_GL_VERSION_OVERRIDE=2.1",
                                                  "KETTRIMA_OPENGL_CHILD=1",
                                                  self,
                                                  juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name() }));
    // Collects everything the child writes, including the log it prints on failure, for the
    // failure messages below.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (30000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // The exit code alone would also be 0 if the filter matched no test, so the one-test pass line
    // is required as well.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test.")) << output;
}
