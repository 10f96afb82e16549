// The kick editor's own bindings, driven as a user drives them in a window: undo and
// redo with their enabled state, the 50 ms step (unsaved marker, tooltips setting)
// and the tooltips toggle.

#include "KickEditorFixture.h"

#include "editor/WaveDisplay.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "state/TheState.h"
#include "ui/SettingKeys.h"
#include "widgets/LabeledSlider.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextToggleButton.h"

#include <functional>

namespace ormo::test
{
namespace
{
/** Counts a component's repaint requests: a component hands every repaint of itself
    to its cached image first. */
/** Records how many holds the state lock had whenever a parameter entry changed. */
struct LockWatcher : juce::ValueTree::Listener
{
    // Keeps only a reference to the lock, so the watcher has to be taken off the tree before the
    // lock or the watcher itself goes away.
    explicit LockWatcher (const LockWithCounter& l) : lock (l) {}
    // The tree calls this synchronously on each write, so each entry is the number of holders at
    // the moment of that write: 1 when the undo writes inside a single hold, 0 when it writes
    // outside the lock.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { holds.add (lock.get_num_holders()); }
    const LockWithCounter& lock;
    juce::Array<int> holds;
};

// Installed as a component's cached image, it receives that component's repaint requests;
// returning false from both invalidate calls stops the request there, so nothing is redrawn and
// only the count changes.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++requests;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return false;
    }
    void releaseResources() override {}
    int requests = 0;
};

/** The editor on screen in a window, clicked by id. */
struct KickEditorOnScreen : KickEditorFixture
{
    // Stays null when the base set-up failed or no display is present.
    std::unique_ptr<TestWindow> window;

    void SetUp() override
    {
        KickEditorFixture::SetUp();
        if (HasFatalFailure() || ! has_display())
            return;
        // The window is as large as the editor, so the editor-local points computed below can be
        // passed straight to the window's click, press and drag.
        window = std::make_unique<TestWindow> (*editor, editor->getWidth(), editor->getHeight());
    }

    void TearDown() override
    {
        // The window shows the editor, so it is destroyed before the base tear-down closes the
        // editor.
        window.reset();
        KickEditorFixture::TearDown();
    }

    /** The centre of the element in the window. */
    juce::Point<float> centre_of (const juce::String& id)
    {
        auto* c = get<juce::Component> (id);
        EXPECT_NE (c, nullptr) << id;
        if (c == nullptr)
            return {};
        // Maps the element's bounds into the editor's coordinates, e.g. an element 100 wide at x
        // 20 inside a parent at x 300 gives a centre x of 370.
        return editor->getLocalArea (c, c->getLocalBounds()).getCentre().toFloat();
    }

    void click (const juce::String& id) { window->click (centre_of (id)); }

    /** The centre of a labelled slider's bar in the window. */
    juce::Point<float> slider_centre (const juce::String& id)
    {
        auto* s = get<LabeledSlider> (id);
        EXPECT_NE (s, nullptr) << id;
        if (s == nullptr)
            return {};
        // Uses the inner slider rather than the labelled widget, so the press lands on the bar and
        // not on the label.
        return editor->getLocalArea (s->slider.get(), s->slider->getLocalBounds()).getCentre().toFloat();
    }

    void press_slider (const juce::String& id)
    {
        const auto at = slider_centre (id);
        // A press and release at the same point, with no movement between them.
        window->press (at);
        window->release (at);
    }

    void drag_slider (const juce::String& id, float dx)
    {
        const auto at = slider_centre (id);
        window->press (at);
        // Drags in two steps, halfway and then all the way, so the slider also sees an
        // intermediate move; for dx 40 the points are +20 and +40.
        window->drag_to (at.translated (dx / 2, 0));
        window->drag_to (at.translated (dx, 0));
        window->release (at.translated (dx, 0));
    }

    void settle() { deliver_posted_messages(); }

    bool enabled (const char* id) { return get<juce::Component> (id)->isEnabled(); }

    // The parameter's normalised value in 0..1, which is what undo and redo must restore exactly.
    float position (const juce::String& param_id) { return model().param_registry->get_param (param_id)->float_value->get_value_01(); }

    juce::String transaction_of (const juce::String& param_id)
    {
        // The undo manager's log lines carry this name, so the expected "undo: " and "redo: "
        // lines are built from it.
        return model().param_registry->get_param (param_id)->float_value->transaction_name;
    }
};
} // namespace

TEST_F (KickEditorOnScreen, UndoAndRedoTakeBackAndRepeatTheLastEditUnderTheStateLock)
{
    KETTRIMA_NEEDS_DISPLAY();
    // The enabled state of the buttons follows the undo manager's change message, so that message
    // is delivered before either button is checked.
    settle();
    EXPECT_FALSE (enabled ("undo")) << "the history of a new instance is empty";
    EXPECT_FALSE (enabled ("redo"));

    // A press on UNDO with nothing to undo writes nothing.
    const auto undo_lines = count_in_log ("undo: ");
    click ("undo");
    EXPECT_EQ (count_in_log ("undo: "), undo_lines);

    struct Edit
    {
        const char* what;
        const char* param_id;
        std::function<void()> make;
    };
    const Edit edits[] = {
        { "a slider dragged", "master_gain", [this] { drag_slider ("master_gain", 40.0f); } },
        { "a toggle clicked", "velocity_on", [this] { click ("velocity"); } },
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        const auto before = position (edit.param_id);
        edit.make();
        settle();
        const auto after = position (edit.param_id);
        // If an edit did not move the value, the checks after undo and redo could not tell a
        // restored value from an unchanged one.
        ASSERT_NE (after, before);
        EXPECT_TRUE (enabled ("undo"));
        EXPECT_FALSE (enabled ("redo"));

        // The state changes under the state lock: a host's state request waits.
        LockWatcher watcher (*model().state_lock);
        // A ValueTree copy shares the same underlying tree, so a listener added through this
        // handle hears the writes that undo makes.
        auto tree = model().apvts->state;
        tree.addListener (&watcher);
        const auto line = "undo: " + transaction_of (edit.param_id);
        const auto lines = count_in_log (line);
        click ("undo");
        // Removed straight after the click, before the watcher goes out of scope at the end of the
        // iteration.
        tree.removeListener (&watcher);
        EXPECT_EQ (count_in_log (line), lines + 1);
        EXPECT_EQ (position (edit.param_id), before);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE (watcher.holds.isEmpty());
        for (auto holds : watcher.holds)
            EXPECT_GE (holds, 1);
        settle();
        EXPECT_FALSE (enabled ("undo"));
        EXPECT_TRUE (enabled ("redo"));

        const auto redo_line = "redo: " + transaction_of (edit.param_id);
        const auto redo_lines = count_in_log (redo_line);
        click ("redo");
        EXPECT_EQ (count_in_log (redo_line), redo_lines + 1);
        EXPECT_EQ (position (edit.param_id), after);
        settle();
        EXPECT_TRUE (enabled ("undo"));
        EXPECT_FALSE (enabled ("redo"));

        click ("undo");
        // Undoes this edit and clears the history, so the next edit starts from an empty history
        // and its checks see only its own transaction.
        processor->undo_manager->clearUndoHistory();
        settle();
    }
}

TEST_F (KickEditorOnScreen, SaveTurnsRedWhileUnsavedAndRepaintsOnlyOnAChange)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto* save = get<TextActionButton> ("save_patch");
    ASSERT_NE (save, nullptr);
    // setCachedComponentImage takes ownership of the counter, so the test never deletes it.
    auto* counter = new RepaintCounter;
    save->setCachedComponentImage (counter);
    // With the timer stopped, every repaint counted comes from a tick called here.
    editor->stopTimer(); // ticked by hand below

    // Returns how many repaint requests one editor step caused, e.g. 1 when the unsaved marker
    // flips and 0 when nothing changed.
    auto tick = [&] {
        const auto before = counter->requests;
        editor->on_timer_callback();
        return counter->requests - before;
    };
    auto& state = *model().the_state;
    // Edits made during the settling time after the start-up patch do not mark the state unsaved,
    // so the test waits for it to end and then starts from the saved state.
    ASSERT_TRUE (wait_until_state_settled());
    state.set_has_unsaved_changes (false);
    // This first tick brings the button to the saved colour; its repaint count is ignored.
    tick();
    EXPECT_EQ (save->text_clr.get_name(), "shade5");
    EXPECT_EQ (tick(), 0) << "nothing changed";

    click ("velocity");
    ASSERT_TRUE (state.has_unsaved_changes()) << "an edit marks the state unsaved";
    EXPECT_EQ (tick(), 1);
    EXPECT_EQ (save->text_clr.get_name(), "dialog_red");
    EXPECT_EQ (save->text_clr.get_colour(), ColourRegistry::_the_registry._get_clr ("dialog_red"));
    EXPECT_EQ (tick(), 0);

    const auto file = make_temp_folder ("saved").getChildFile ("Saved.Kettrima");
    ASSERT_TRUE (state.save_state_as_file (file, true, false));
    EXPECT_EQ (tick(), 1);
    EXPECT_EQ (save->text_clr.get_name(), "shade5");
    EXPECT_EQ (tick(), 0);
}

TEST_F (KickEditorOnScreen, TooltipsToggleWritesItsSettingAndFollowsIt)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto* toggle = get<TextToggleButton> ("tooltips_on");
    ASSERT_NE (toggle, nullptr);
    auto& settings = processor->plugin_settings;
    // The toggle takes the setting over only at the editor's step, so the message loop runs for up
    // to 2000 ms until it shows.
    EXPECT_TRUE (run_message_loop_until ([&] { return toggle->getToggleState(); }, 2000))
        << "the editor's step shows the setting, on by default";

    click ("tooltips_on");
    EXPECT_FALSE (toggle->getToggleState());
    EXPECT_FALSE (settings.getBoolValue (ID::SHOW_TOOLTIPS, true));
    EXPECT_TRUE (PluginProcessor::get_settings_file().loadFileAsString().contains ("SHOW_TOOLTIPS")) << "written at once";
    // The click writes the settings file itself, which leaves nothing pending to save.
    EXPECT_FALSE (settings.needsToBeSaved());

    // Another editor switched them on again: the next step shows it.
    settings.setValue (ID::SHOW_TOOLTIPS, true);
    editor->on_timer_callback();
    EXPECT_TRUE (toggle->getToggleState());
}
} // namespace ormo::test

namespace ormo::test
{
TEST_F (KickEditorOnScreen, APressedCurveSliderPutsItsCurveIntoTheDisplay)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto* display = get<WaveDisplay> ("wave_display");
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->selected_curve, nullptr) << "no curve before a curve slider is selected";
    EXPECT_EQ (display->selected_curve_param, nullptr);

    struct Press
    {
        const char* slider;
        const char* shown; ///< the curve's parameter the display shows afterwards
    };
    // The order matters: sliders without a curve of their own (master_gain, wd_zoom, wv2_gain,
    // wd_skew) leave the curve shown last in place, so they expect crv_pitch after pitch and
    // crv_gain after gain.
    for (const auto& p : { Press { "pitch", "crv_pitch" },
                           Press { "master_gain", "crv_pitch" },
                           Press { "wd_zoom", "crv_pitch" },
                           Press { "wv2_gain", "crv_pitch" },
                           Press { "cutoff", "crv_cutoff" },
                           Press { "gain", "crv_gain" },
                           Press { "wd_skew", "crv_gain" } })
    {
        press_slider (p.slider);
        EXPECT_EQ (display->selected_curve, model().curves_by_param_id[p.shown]) << "after " << p.slider;
        EXPECT_EQ (display->selected_curve_param, model().param_registry->get_param (p.shown)) << "after " << p.slider;
    }
}
} // namespace ormo::test
