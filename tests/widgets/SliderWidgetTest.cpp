/*
 * Tests SliderWidget bound by sync_to to a plugin parameter through the model's undo manager. A
 * drag, a wheel step or a reset by double-click or alt-click each becomes one named undo
 * transaction, with one host gesture around any drag. Right drags go to the parent and write
 * nothing, and host automation moves the slider without writing back. Rebinding or destroying the
 * slider mid-drag ends the old gesture. A polled modulation offset repaints only when what is
 * drawn changes. The SliderBinding fixture starts wd_zoom at position 0.5 with an empty undo
 * history and styles the slider with CountingBar.
 */
#include "widgets/SliderWidget.h"
#include "widgets/styles/FlatBarSliderStyle.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace ormo
{
namespace
{
/** A bar that counts its paints of a bound slider and keeps what it was given. */
struct CountingBar : FlatBarSliderStyle
{
    using FlatBarSliderStyle::paint_slider;
    // Counts paints and keeps the modulated position it was given, then draws as the plain bar so
    // snapshots look the same.
    void paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& s) override
    {
        ++paints;
        last_modulated01 = modulated01;
        FlatBarSliderStyle::paint_slider (g, value01, modulated01, s);
    }
    // Returns a CountingBar, so any copy made through clone still counts and records.
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<CountingBar> (*this); }

    int paints = 0;
    // -1 lies outside 0..1, so it marks "never painted".
    float last_modulated01 = -1.0f;
};

/** Counts the repaints asked of a slider, which owns it; paints the slider as it
    would paint itself. */
struct SliderRepaintCounter : juce::CachedComponentImage
{
    // Installed as the slider's cached image, it receives every repaint request the framework
    // makes for the slider.
    explicit SliderRepaintCounter (SliderWidget& s) : slider (s) {}
    // Paints by calling the slider's own paint, so snapshots still show the slider.
    void paint (juce::Graphics& g) override { slider.paint (g); }
    // Counts the request and reports it handled.
    bool invalidateAll() override { return ++requests > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++requests > 0; }
    void releaseResources() override {}

    SliderWidget& slider;
    int requests = 0;
};

/** Records the presses that reach it. */
struct Parent : juce::Component
{
    // Counts presses that reach the parent instead of being taken by a child.
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

/** A wheel step with these keys held, through the window's peer. */
void wheel (test::TestWindow& window, juce::Point<float> at, juce::ModifierKeys keys, float delta_y)
{
    // A timestamp that rises by one millisecond per call, starting from the clock at the first
    // call, so successive wheel events never share a time.
    static juce::int64 time = juce::Time::currentTimeMillis();
    // The keys are set globally for the event and cleared after it, so they cannot leak into later
    // input.
    juce::ModifierKeys::currentModifiers = keys;
    juce::MouseWheelDetails details {};
    details.deltaY = delta_y;
    window.peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, ++time, details);
    juce::ModifierKeys::currentModifiers = {};
}

struct SliderBinding : test::WidgetModel
{
    // Sets position 0.5 without an undo entry and clears the history, so each test starts from a
    // known value with nothing to undo.
    SliderBinding()
    {
        zoom->float_value->set_value_01_wo_um (0.5f);
        model.undo_manager->clearUndoHistory();
    }

    // The parameter's normalised 0..1 position, the value the drags and wheel steps move.
    float position() const { return zoom->float_value->get_value_01(); }

    std::shared_ptr<PluginParam> zoom = param ("wd_zoom");
    CountingBar bar;
    SliderWidget slider { nullptr, &bar };
};
} // namespace

TEST_F (SliderBinding, DragIsOneGestureInOneTransactionAndOneUndoRestoresTheStart)
{
    KETTRIMA_NEEDS_DISPLAY();
    slider.sync_to (zoom, model.undo_manager);
    test::HostGestures host (*processor, host_index ("wd_zoom"));
    test::TestWindow window (slider, 200, 20);

    // The whole range takes 250 pixels of drag, right and up increasing.
    window.press ({ 100.0f, 10.0f });
    window.drag_to ({ 125.0f, 10.0f });
    // 25 pixels right of 250 for the whole range: 0.5 + 0.1 = 0.6.
    EXPECT_NEAR (position(), 0.6f, 1e-4f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 0);
    EXPECT_GE (host.changes, 1);
    // Moving 40 pixels right and 15 up adds 55 pixels in all.
    window.drag_to ({ 140.0f, -5.0f });
    window.release ({ 140.0f, -5.0f });

    // 0.5 + 55 / 250 = 0.72.
    EXPECT_NEAR (position(), 0.72f, 1e-4f);
    // The whole drag, however many moves it had, is one transaction.
    EXPECT_EQ (transactions, juce::StringArray ("change Zoom"));
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_FLOAT_EQ ((float) slider.getValue(), zoom->float_value->get_ranged_value());

    // One undo returns to the start and empties the history.
    ASSERT_TRUE (model.undo_manager->undo());
    EXPECT_FLOAT_EQ (position(), 0.5f);
    EXPECT_FALSE (model.undo_manager->canUndo());
    EXPECT_FLOAT_EQ ((float) slider.getValue(), zoom->float_value->get_ranged_value());
}

TEST_F (SliderBinding, WheelStepsAreTransactionsOfTheirOwnAndFineWithAModifier)
{
    KETTRIMA_NEEDS_DISPLAY();
    slider.sync_to (zoom, model.undo_manager);
    test::TestWindow window (slider, 200, 20);
    const juce::Point<float> at { 100.0f, 10.0f };
    window.move_to (at);

    const struct
    {
        juce::ModifierKeys keys;
        float share;
    } cases[] = { { {}, 1.0f },
                  { juce::ModifierKeys::shiftModifier, 0.1f },
                  { juce::ModifierKeys::ctrlModifier, 0.1f },
                  { juce::ModifierKeys::altModifier, 0.1f } };

    // Without keys a step of 0.5 moves the position by 0.15 x 0.5.
    for (const auto& c : cases)
    {
        // Each case restarts from 0.5 with an empty history and no recorded transactions.
        zoom->float_value->set_value_01_wo_um (0.5f);
        model.undo_manager->clearUndoHistory();
        transactions.clear();
        wheel (window, at, c.keys, 0.5f);
        // Unmodified: 0.15 × 0.5 = 0.075. Shift, ctrl or alt each take a tenth of that: 0.0075.
        EXPECT_NEAR (position() - 0.5f, 0.075f * c.share, 1e-5f) << c.keys.getRawFlags();
        wheel (window, at, c.keys, -0.5f);
        EXPECT_NEAR (position(), 0.5f, 1e-5f) << c.keys.getRawFlags();
        EXPECT_EQ (transactions, juce::StringArray ({ "change Zoom", "change Zoom" }));

        ASSERT_TRUE (model.undo_manager->undo());
        EXPECT_NEAR (position() - 0.5f, 0.075f * c.share, 1e-5f) << "one undo takes back one step";
    }
}

TEST_F (SliderBinding, DoubleClickAndAltClickRestoreTheDefaultInOneTransaction)
{
    KETTRIMA_NEEDS_DISPLAY();
    const juce::Point<float> at { 100.0f, 10.0f };
    for (const bool alt : { false, true })
    {
        // A fresh slider and window in each round, so the two rounds share no click history.
        SliderWidget fresh (nullptr, &bar);
        fresh.sync_to (zoom, model.undo_manager);
        // The value is moved away from its default after binding, so the reset has something to
        // restore.
        zoom->float_value->set_value_01_wo_um (0.9f);
        model.undo_manager->clearUndoHistory();
        test::TestWindow window (fresh, 200, 20);

        if (alt)
        {
            // Alt is held for the single click only.
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys::altModifier;
            window.click (at);
            juce::ModifierKeys::currentModifiers = {};
        }
        else
        {
            window.click (at);
            // Two clicks at the same point in quick succession make a double click.
            window.click (at);
        }

        EXPECT_FLOAT_EQ (position(), zoom->float_value->get_default_value_01()) << alt;
        ASSERT_TRUE (model.undo_manager->undo()) << alt;
        EXPECT_NEAR (position(), 0.9f, 1e-6f) << alt;
        EXPECT_FALSE (model.undo_manager->canUndo()) << alt;
    }
}

TEST_F (SliderBinding, RightDragWritesNothingAndGoesToTheParent)
{
    KETTRIMA_NEEDS_DISPLAY();
    Parent parent;
    parent.addAndMakeVisible (slider);
    slider.sync_to (zoom, model.undo_manager);
    test::TestWindow window (parent, 200, 20);
    // The slider fills the parent, so the press lands on the slider first.
    slider.setBounds (0, 0, 200, 20);

    window.press ({ 100.0f, 10.0f });
    window.drag_to ({ 150.0f, 10.0f });
    window.release ({ 150.0f, 10.0f });
    const float after_left = position();
    // 50 pixels right: 0.5 + 50 / 250 = 0.7.
    ASSERT_NEAR (after_left, 0.7f, 1e-4f);
    // Transactions and host counts are cleared or begun only now, so they record the right drag
    // alone.
    transactions.clear();
    test::HostGestures host (*processor, host_index ("wd_zoom"));

    window.press ({ 100.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier);
    window.drag_to ({ 180.0f, 10.0f });
    window.release ({ 180.0f, 10.0f });
    // The right press reached the parent.
    EXPECT_EQ (parent.presses, 1);
    EXPECT_FLOAT_EQ (position(), after_left);
    EXPECT_TRUE (transactions.isEmpty());
    EXPECT_EQ (host.begins, 0);
    EXPECT_EQ (host.changes, 0);
    EXPECT_FLOAT_EQ ((float) slider.getValue(), zoom->float_value->get_ranged_value());

    // The next left drag starts from the value as it was.
    window.press ({ 20.0f, 10.0f });
    window.drag_to ({ 25.0f, 10.0f });
    window.release ({ 25.0f, 10.0f });
    // 5 pixels: 5 / 250 = 0.02 above the value left by the first drag.
    EXPECT_NEAR (position(), after_left + 0.02f, 1e-4f);
    EXPECT_EQ (parent.presses, 1);
}

TEST_F (SliderBinding, ModifierKeysSwapToTheVelocityDrag)
{
    KETTRIMA_NEEDS_DISPLAY();
    slider.sync_to (zoom, model.undo_manager);
    test::TestWindow window (slider, 200, 20);

    const struct
    {
        juce::ModifierKeys keys;
        bool absolute;
    } cases[] = { { {}, true }, { juce::ModifierKeys::shiftModifier, false }, { juce::ModifierKeys::ctrlModifier, false } };

    for (const auto& c : cases)
    {
        zoom->float_value->set_value_01_wo_um (0.5f);
        // The keys stay held through press, drag and release.
        juce::ModifierKeys::currentModifiers = c.keys;
        window.press ({ 100.0f, 10.0f });
        window.drag_to ({ 125.0f, 10.0f });
        window.release ({ 125.0f, 10.0f });
        juce::ModifierKeys::currentModifiers = {};

        // Absolute: 25 of 250 pixels; the velocity drag moves far less for one slow step.
        if (c.absolute)
            EXPECT_NEAR (position(), 0.6f, 1e-4f);
        else
            EXPECT_LT (position(), 0.55f) << c.keys.getRawFlags();
        // In every case the drag moves the value up at least a little.
        EXPECT_GT (position(), 0.5f) << c.keys.getRawFlags();
    }
}

TEST_F (SliderBinding, HostAutomationMovesTheSliderWithoutWritingBack)
{
    slider.sync_to (zoom, model.undo_manager);
    test::HostGestures host (*processor, host_index ("wd_zoom"));

    // 2.0 is a ranged value, not a 0..1 position.
    automate ("wd_zoom", 2.0f);
    ASSERT_TRUE (test::run_message_loop_until ([&] { return std::abs (slider.getValue() - 2.0) < 1e-4; }, 1000));
    test::run_message_loop_for (50);

    // The host sees exactly the one change from the automation itself; no gesture begins, so the
    // slider writes nothing back.
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.begins, 0);
    EXPECT_TRUE (transactions.isEmpty());
    EXPECT_FALSE (model.undo_manager->canUndo());
    EXPECT_NEAR (zoom->float_value->get_ranged_value(), 2.0f, 1e-4f);
}

TEST_F (SliderBinding, BindingTwiceKeepsOneSyncerAndRebindingLeavesTheFirstAlone)
{
    KETTRIMA_NEEDS_DISPLAY();
    slider.sync_to (zoom, model.undo_manager);
    // A weak pointer, so the test does not keep the first syncer alive; its expiry later shows the
    // rebinding destroyed it.
    const std::weak_ptr<SliderSyncer> first = slider._syncer;
    slider.sync_to (zoom, model.undo_manager);
    // Binding to the same parameter again keeps the existing syncer.
    EXPECT_EQ (slider._syncer, first.lock());

    {
        // Host counter and window are scoped so they are gone before the rebinding below.
        test::HostGestures host (*processor, host_index ("wd_zoom"));
        test::TestWindow window (slider, 200, 20);
        window.press ({ 100.0f, 10.0f });
        window.drag_to ({ 125.0f, 10.0f });
        window.release ({ 125.0f, 10.0f });
        EXPECT_EQ (host.begins, 1);
        EXPECT_EQ (host.ends, 1);
        EXPECT_EQ (transactions.size(), 1);
    }

    auto skew = param ("wd_skew");
    const float zoom_before = position();
    // Rebinding to another parameter replaces the syncer and shows that parameter's value.
    slider.sync_to (skew, model.undo_manager);
    EXPECT_TRUE (first.expired());
    EXPECT_FLOAT_EQ ((float) slider.getValue(), skew->float_value->get_ranged_value());

    // The old value neither moves the slider nor hears of it any more.
    zoom->float_value->set_value_01_wo_um (0.1f);
    EXPECT_FLOAT_EQ ((float) slider.getValue(), skew->float_value->get_ranged_value());
    test::TestWindow window (slider, 200, 20);
    const float skew_before = skew->float_value->get_value_01();
    window.press ({ 100.0f, 10.0f });
    // 25 pixels left of 250: the skew position drops by 0.1.
    window.drag_to ({ 75.0f, 10.0f });
    window.release ({ 75.0f, 10.0f });
    EXPECT_NEAR (skew->float_value->get_value_01(), skew_before - 0.1f, 1e-4f);
    // Zoom still holds the 0.1 set directly, so the drag wrote nothing to it.
    EXPECT_FLOAT_EQ (position(), 0.1f);
    // Ensures 0.1 differs from zoom's earlier value, so the check above is not trivially true.
    EXPECT_NE (zoom_before, 0.1f);
    EXPECT_EQ (transactions[transactions.size() - 1], "change Skew");
}

TEST_F (SliderBinding, ASliderDestroyedMidDragEndsItsGestureAndKeepsTheEditAsOneUndoStep)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto held = std::make_unique<SliderWidget> (nullptr, &bar);
    held->sync_to (zoom, model.undo_manager);
    test::HostGestures host (*processor, host_index ("wd_zoom"));
    test::TestWindow window (*held, 200, 20);

    window.press ({ 100.0f, 10.0f });
    window.drag_to ({ 125.0f, 10.0f });
    // 50 pixels right in all: position 0.7.
    window.drag_to ({ 150.0f, 10.0f });
    ASSERT_EQ (host.begins, 1);
    ASSERT_EQ (host.ends, 0);

    // The editor closes while the button is still down: no drag end reaches the slider.
    held.reset();
    // Destroying the slider ends the open gesture itself.
    EXPECT_EQ (host.ends, 1);
    EXPECT_NEAR (position(), 0.7f, 1e-4f) << "the edit up to the close stays";

    // The release reaches no slider, so nothing more is written and no second gesture ends.
    window.release ({ 150.0f, 10.0f });
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (transactions, juce::StringArray ("change Zoom"));
    ASSERT_TRUE (model.undo_manager->undo());
    EXPECT_FLOAT_EQ (position(), 0.5f);
    EXPECT_FALSE (model.undo_manager->canUndo()) << "the drag up to the close was one step";
}

TEST_F (SliderBinding, RebindingMidDragEndsTheOldGestureAndTheRestOfTheDragWritesNothing)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto skew = param ("wd_skew");
    const float skew_before = skew->float_value->get_value_01();
    slider.sync_to (zoom, model.undo_manager);
    test::HostGestures zoom_host (*processor, host_index ("wd_zoom"));
    test::HostGestures skew_host (*processor, host_index ("wd_skew"));
    test::TestWindow window (slider, 200, 20);

    window.press ({ 100.0f, 10.0f });
    // 25 pixels: zoom reaches 0.6 before the rebinding.
    window.drag_to ({ 125.0f, 10.0f });
    // Rebinding mid-drag ends zoom's gesture at once.
    slider.sync_to (skew, model.undo_manager);
    EXPECT_EQ (zoom_host.begins, 1);
    EXPECT_EQ (zoom_host.ends, 1) << "the old binding ends its gesture as it goes";

    // The rest of the drag and its release belong to no gesture of the new binding.
    window.drag_to ({ 175.0f, 10.0f });
    window.release ({ 175.0f, 10.0f });
    EXPECT_FLOAT_EQ (skew->float_value->get_value_01(), skew_before);
    EXPECT_EQ (skew_host.begins, 0);
    EXPECT_EQ (skew_host.ends, 0);
    EXPECT_EQ (skew_host.changes, 0);
    EXPECT_EQ (zoom_host.ends, 1);
    EXPECT_NEAR (position(), 0.6f, 1e-4f) << "the edit up to the rebinding stays";
    EXPECT_EQ (transactions, juce::StringArray ("change Zoom"));
    EXPECT_FLOAT_EQ ((float) slider.getValue(), skew->float_value->get_ranged_value()) << "the slider shows its new value again";

    ASSERT_TRUE (model.undo_manager->undo());
    EXPECT_FLOAT_EQ (position(), 0.5f);
    EXPECT_FALSE (model.undo_manager->canUndo());

    // The next drag is the new binding's own gesture, starting where its value is.
    window.press ({ 100.0f, 10.0f });
    window.drag_to ({ 75.0f, 10.0f });
    window.release ({ 75.0f, 10.0f });
    // A fresh drag on the new binding: 25 pixels left lowers skew by 0.1.
    EXPECT_NEAR (skew->float_value->get_value_01(), skew_before - 0.1f, 1e-4f);
    EXPECT_EQ (skew_host.begins, 1);
    EXPECT_EQ (skew_host.ends, 1);
    // Undo removed zoom's edit from the stack but kept its name in the recorded list, followed by
    // the new skew edit.
    EXPECT_EQ (transactions, juce::StringArray ({ "change Zoom", "change Skew" }));
}

TEST_F (SliderBinding, ModulatedUntouchedSliderRepaintsOnlyWhenTheOffsetChanged)
{
    // Repaint requests are counted where the framework hands them to a cached
    // image; painting happens when the test paints, so no window timing is involved.
    auto& counter = *new SliderRepaintCounter (slider);
    slider.setCachedComponentImage (&counter);
    slider.setSize (200, 20);
    slider.setVisible (true);
    slider.sync_to (zoom, model.undo_manager);
    // The style the slider actually draws with, not the fixture's bar object.
    auto& style = dynamic_cast<CountingBar&> (*slider._style);
    // The first paint, with no offset, draws the plain position 0.5.
    test::snapshot (slider);
    ASSERT_NEAR (style.last_modulated01, 0.5f, 1e-6f);

    const struct
    {
        float offset;
        bool changes;
        float drawn;
    } steps[] = { { 0.0f, false, 0.5f }, { 0.1f, true, 0.6f },  { 0.1f, false, 0.6f },  { 0.7f, true, 1.0f },
                  { 0.9f, false, 1.0f }, { -2.0f, true, 0.0f }, { -3.0f, false, 0.0f } };

    // Several polls per step; only a change of what is drawn asks for a paint.
    for (const auto& s : steps)
    {
        counter.requests = 0;
        zoom->modulated_value.agg_offset.set (s.offset);
        // Five poll intervals give the poll several chances to request a paint.
        test::run_message_loop_for (5 * SliderWidget::poll_interval_ms);
        if (s.changes)
            EXPECT_GE (counter.requests, 1) << s.offset;
        else
            EXPECT_EQ (counter.requests, 0) << s.offset;

        // Painting now records the value the style was handed.
        test::snapshot (slider);
        EXPECT_NEAR (style.last_modulated01, s.drawn, 1e-6f) << s.offset;
    }

    // A NaN offset counts as no change, so it never makes the poll repaint for ever.
    counter.requests = 0;
    zoom->modulated_value.agg_offset.set (std::numeric_limits<float>::quiet_NaN());
    test::run_message_loop_for (5 * SliderWidget::poll_interval_ms);
    EXPECT_EQ (counter.requests, 0);
    // Clears the offset again, so the last check sees only a change of value.
    zoom->modulated_value.agg_offset.set (0.0f);

    // A changed value asks for a paint through the same poll.
    counter.requests = 0;
    // From 0.5 to 0.2 with no offset, so the drawn value changes.
    zoom->float_value->set_value_01_wo_um (0.2f);
    test::run_message_loop_for (3 * SliderWidget::poll_interval_ms);
    EXPECT_GE (counter.requests, 1);
}

TEST_F (SliderBinding, WithoutAStyleTheSliderIsRedAndStillDrags)
{
    KETTRIMA_NEEDS_DISPLAY();
    SliderWidget plain (nullptr);
    plain.sync_to (zoom, model.undo_manager);
    test::TestWindow window (plain, 300, 30);

    const auto image = test::snapshot (plain);
    test::write_png (image, "slider_without_style");
    // Near the right edge, where the unstyled slider paints red.
    EXPECT_EQ (image.getPixelAt (290, 15), juce::Colour (0xffff0000));

    // The framework's own linear slider, with its text box on the left.
    window.press ({ 200.0f, 15.0f });
    window.drag_to ({ 280.0f, 15.0f });
    window.release ({ 280.0f, 15.0f });
    // The framework slider maps pixels to value in its own way, so only a clear rise past 0.6 is
    // checked.
    EXPECT_GT (position(), 0.6f);
    EXPECT_EQ (transactions, juce::StringArray ("change Zoom"));
}
} // namespace ormo
