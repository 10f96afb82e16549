/*
 * Tests ProgressWidget<T>, which runs a task on a thread behind a modal alert window holding a
 * progress bar and a cancel button, then reports back through a completion callback. SteppedTask
 * holds the task between its reports until the test signals it, so the bar's painted fill can be
 * sampled at each reported fraction. The tests check that the callback runs exactly once with true
 * after a normal end, with false after a cancel and only once the task has returned, and not at
 * all when the widget is destroyed mid-task. They also check that the window and its parts wear
 * the editor's named colours.
 */
#include "PaintedWidgets.h"
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"
#include "widgets/ProgressWidget.h"

#include <gtest/gtest.h>

#include <atomic>

namespace ormo
{
namespace
{
// Returns the first ProgressBar among the window's direct children, or nullptr when there is none;
// callers assert on nullptr before using it.
juce::ProgressBar* bar_of (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* bar = dynamic_cast<juce::ProgressBar*> (child))
            return bar;
    return nullptr;
}

// Returns the first Button among the window's direct children, or nullptr; the tests take that
// button to be the window's cancel button.
juce::Button* button_of (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            return button;
    return nullptr;
}

/** What the caller's callback heard. */
struct Outcome
{
    // A count rather than a flag, so a test can tell one callback from two.
    int calls = 0;
    // The flag passed by the most recent callback.
    bool finished = false;
};

/** A task that reports what it is told and waits for the test between its steps,
    stopping when it is cancelled, as a job stops between its files. */
struct SteppedTask
{
    // The test signals it once per step it wants the task to pass; each report waits for one
    // signal.
    juce::WaitableEvent next;
    // Atomic because the task thread writes these and the message thread reads them.
    std::atomic<int> steps_done { 0 };
    std::atomic<bool> saw_cancel { false };
    std::atomic<bool> returned { false };

    // Reports each fraction in turn, then waits for the test's signal. Waiting in 5 ms slices lets
    // a cancel be noticed within about 5 ms even with no signal. Returns 42 after the last step,
    // or -1 as soon as it sees a cancel.
    int operator() (Progress& progress, const std::vector<float>& reports)
    {
        for (auto fraction : reports)
        {
            progress.report (fraction);
            while (! next.wait (5))
                if (progress.is_cancelled())
                {
                    saw_cancel = true;
                    // The pause after a cancel widens the gap between the cancel and the return. A
                    // callback that ran at the cancel, rather than at the return, would therefore
                    // find returned still false.
                    juce::Thread::sleep (100); // removing its partial output
                    returned = true;
                    return -1;
                }
            ++steps_done;
        }
        returned = true;
        return 42;
    }
};

/** The bar's picture while the window shows; the share of its middle row drawn in
    the bar colour. */
float filled_share (juce::ProgressBar& bar)
{
    const auto image = test::snapshot (bar);
    const auto fill = test::colour_of ("progress_bar");
    const int y = image.getHeight() / 2;
    int filled = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        filled += image.getPixelAt (x, y) == fill ? 1 : 0;
    return (float) filled / (float) image.getWidth();
}
} // namespace

TEST (ProgressWidget, TheBarFollowsTheTaskAndTheResultArrivesAfterANormalEnd)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::EditorLooks looks;
    SteppedTask task;
    Outcome outcome;
    auto widget = std::make_unique<ProgressWidget<int>> (
        "CREATE PACK ... ", [&] (Progress& p) { return task (p, { 0.0f, 0.5f, 1.0f }); }, nullptr);
    auto& window = *widget->getAlertWindow();
    auto* bar = bar_of (window);
    ASSERT_NE (bar, nullptr);

    ASSERT_TRUE (widget->launch ([&] (bool finished) {
        ++outcome.calls;
        outcome.finished = finished;
    }));
    // A second launch while the first task still runs must be refused.
    EXPECT_FALSE (widget->launch ({})) << "one task at a time";
    EXPECT_TRUE (window.isCurrentlyModal (false));
    EXPECT_TRUE (window.isVisible());

    std::vector<float> shares;
    for (int step = 0; step < 3; ++step)
    {
        // The same fractions the task was given, one per step.
        const float expected = step == 0 ? 0.0f : step == 1 ? 0.5f : 1.0f;
        // The bar moves towards a new value over a few of its timer steps.
        test::run_message_loop_until ([&] { return std::abs (filled_share (*bar) - expected) < 0.08f; }, 3000);
        shares.push_back (filled_share (*bar));
        if (step == 1)
            test::write_png (test::snapshot (window), "progress_window_half");
        // Releases the task past its current report, then waits until steps_done shows it moved
        // on, so the next sample sees the next fraction.
        task.next.signal();
        test::run_message_loop_until ([&] { return task.steps_done.load() > step; }, 2000);
    }
    EXPECT_NEAR (shares[0], 0.0f, 0.08f);
    EXPECT_NEAR (shares[1], 0.5f, 0.08f);
    EXPECT_NEAR (shares[2], 1.0f, 0.08f);

    // The callback arrives through the message loop, so the loop must run before the outcome is
    // read.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return outcome.calls > 0; }));
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_TRUE (outcome.finished);
    // _result holds the task's return value after a normal end.
    EXPECT_EQ (widget->_result, 42);
    EXPECT_FALSE (widget->isThreadRunning());
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (window.isCurrentlyModal (false));
}

TEST (ProgressWidget, CancelAsksTheTaskToStopAndTheCallerHearsOfItOnceTheTaskHasReturned)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::EditorLooks looks;
    SteppedTask task;
    Outcome outcome;
    auto widget = std::make_unique<ProgressWidget<int>> ("CREATE PACK ... ", [&] (Progress& p) { return task (p, { 0.3f, 0.6f }); }, nullptr);
    auto& window = *widget->getAlertWindow();
    auto* cancel = button_of (window);
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (cancel->getButtonText(), "CANCEL");

    widget->launch ([&] (bool finished) {
        ++outcome.calls;
        outcome.finished = finished;
        EXPECT_TRUE (task.returned.load()) << "the caller goes on only once the task has returned";
    });
    // Gives the task time to start and make its first report before the click.
    test::run_message_loop_for (50);
    cancel->triggerClick(); // as the user's click
    // The window hides at the click itself, while the task is still in its 100 ms pause, hence the
    // shorter wait here than for the callback.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return ! window.isVisible(); }, 1000)) << "the window goes at the cancel";
    ASSERT_TRUE (test::run_message_loop_until ([&] { return outcome.calls > 0; }, 3000));
    EXPECT_TRUE (task.saw_cancel.load());
    EXPECT_FALSE (outcome.finished);
    // The task returned -1, yet _result keeps its default of 0.
    EXPECT_EQ (widget->_result, 0) << "no result after a cancel";
    EXPECT_FALSE (widget->isThreadRunning());
    EXPECT_FALSE (widget->launch ({})) << "a cancelled window runs nothing more";
}

TEST (ProgressWidget, ClosingWhileTheTaskRunsCancelsAndWaitsForIt)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::EditorLooks looks;
    SteppedTask task;
    int calls = 0;
    auto widget = std::make_unique<ProgressWidget<int>> ("CREATE PACK ... ", [&] (Progress& p) { return task (p, { 0.1f }); }, nullptr);
    widget->launch ([&] (bool) { ++calls; });
    test::run_message_loop_for (30);
    // Destroying the widget while the task waits between steps: the destructor must cancel the
    // task and block until it returns.
    widget.reset();
    EXPECT_TRUE (task.saw_cancel.load());
    EXPECT_TRUE (task.returned.load()) << "the destructor waited for the task";
    // Gives any queued callback the chance to arrive before checking that none did.
    test::run_message_loop_for (150);
    EXPECT_EQ (calls, 0) << "nothing is called on a window that has gone";
}

TEST (ProgressWidget, WithoutATaskTheResultIsEmpty)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::EditorLooks looks;
    // An empty task function; the result type is a pair so both halves can be checked as
    // default-constructed.
    ProgressWidget<std::pair<juce::File, juce::String>> widget ("CREATE PACK ... ", {}, nullptr);
    bool finished = false;
    widget.launch ([&] (bool f) { finished = f; });
    // With no task the widget still ends normally, passing true, and stops running.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return ! widget.is_running(); }));
    EXPECT_TRUE (finished);
    EXPECT_EQ (widget._result.first.getFullPathName(), "");
    EXPECT_EQ (widget._result.second, "");
}

TEST (ProgressWidget, WearsTheNamedColoursAndSitsOverTheUpperPartOfItsComponent)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::EditorLooks looks;
    juce::Component editor;
    test::TestWindow host (editor, 1120, 800);
    ProgressWidget<int> widget ("CREATE PACK ... ", {}, &editor);
    auto& window = *widget.getAlertWindow();

    const auto screen = editor.getScreenBounds();
    // Centred horizontally on the 1120-pixel editor (560 in) and 200 pixels below its top.
    EXPECT_EQ (window.getBounds().getCentre(), juce::Point<int> (screen.getX() + 560, screen.getY() + 200));
    EXPECT_EQ (window.getName(), "CREATE PACK ... ");

    // These colours are set on the window itself.
    const std::pair<int, const char*> window_colours[] = {
        { juce::AlertWindow::backgroundColourId, "panel_back_clr" },
        { juce::AlertWindow::textColourId, "progress_bar" },
        { juce::AlertWindow::outlineColourId, "shade3" },
    };
    for (const auto& [id, name] : window_colours)
        EXPECT_EQ (window.findColour (id), test::colour_of (name)) << name;
    // These are read from the default LookAndFeel, where they also reach the window's child button
    // and bar.
    const std::pair<int, const char*> shared_colours[] = {
        { juce::TextButton::buttonColourId, "panel_back_clr" },     { juce::ComboBox::outlineColourId, "progress_cancel" },
        { juce::TextButton::textColourOnId, "progress_cancel" },    { juce::TextButton::textColourOffId, "progress_cancel" },
        { juce::ProgressBar::backgroundColourId, "panel_back_clr" }, { juce::ProgressBar::foregroundColourId, "progress_bar" },
    };
    for (const auto& [id, name] : shared_colours)
        EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (id), test::colour_of (name)) << name;

    auto* cancel = button_of (window);
    ASSERT_NE (cancel, nullptr);
    // A button connected on both sides is drawn with flat edges rather than rounded ends.
    EXPECT_TRUE (cancel->isConnectedOnLeft());
    EXPECT_TRUE (cancel->isConnectedOnRight());
}
} // namespace ormo

namespace ormo
{
TEST (ProgressWidget, TheTitleIsPaintedInTheProgressBarColour)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::EditorLooks looks;
    ProgressWidget<int> widget ("CREATE PACK ... ", {}, nullptr);
    auto& window = *widget.getAlertWindow();
    auto* bar = bar_of (window);
    ASSERT_NE (bar, nullptr);

    const auto image = test::snapshot (window);
    test::write_png (image, "progress_window_title");
    const auto title = test::colour_of ("progress_bar");
    const auto back = test::colour_of ("panel_back_clr");
    // The title must be redder than the background, or the lighter-pixel check below could not
    // tell text from background.
    ASSERT_LT (back.getRed(), title.getRed());

    // Above the bar, inside the outline: only the title on the background, so every
    // pixel lies between the two colours (no lighter, whiter text).
    int in_title_colour = 0, lighter = 0;
    // Starts three pixels in to skip the outline and stops at the bar's top edge, leaving only the
    // title area.
    for (int y = 3; y < bar->getY(); ++y)
        for (int x = 3; x < image.getWidth() - 3; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            in_title_colour += pixel == title ? 1 : 0;
            // A pixel redder or bluer than the title colour cannot be a blend of title and
            // background, so it marks lighter text.
            lighter += pixel.getRed() > title.getRed() || pixel.getBlue() > title.getBlue() ? 1 : 0;
        }
    // More than 40 exact title-colour pixels shows the title was drawn at all.
    EXPECT_GT (in_title_colour, 40);
    EXPECT_EQ (lighter, 0);
}
} // namespace ormo
