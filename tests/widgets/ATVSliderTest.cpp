/*
 * Checks the ATVSlider knob. The tests cover how it paints disc, ring and pie by value and enabled
 * state, its hover colour, a double click that zeroes it, how its _value property and slider value
 * follow each other, and binding to a parameter, where an alt-click restores the default. A drag
 * must stay within −1 .. 1. The Knob fixture connects each knob signal to its own counter through
 * a Receiver. The BoundKnob fixture binds a knob to the crv_gain parameter. The last fixture sets
 * that parameter before any knob is bound.
 */
#include "PaintedWidgets.h"
#include "WidgetTestSupport.h"
#include "support/TestEnvironment.h"
#include "widgets/ATVSlider.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
/** Counts the slider listener calls it hears. */
struct ValueListener : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    int changes = 0;
};

struct Knob : ::testing::Test
{
    Knob()
    {
        // Wide disc and ring, so that each shows in whole pixels.
        knob.dot = 0.3f;
        knob.ring = 0.1f;
        // Each signal bumps its own counter, so a test can tell exactly which signal fired and how
        // often.
        knob.on_double_click.connect (&receiver, [this] { ++double_clicks; });
        knob._value._on_change.connect (&receiver, [this] (float) { ++value_changes; });
        knob.on_drag_start.connect (&receiver, [this] { ++drag_starts; });
        knob.on_drag_stop.connect (&receiver, [this] { ++drag_stops; });
    }

    // looks is declared first, so it is built before the knob and destroyed after it.
    test::EditorLooks looks;
    ATVSlider knob { nullptr };
    Receiver receiver;
    int double_clicks = 0, value_changes = 0, drag_starts = 0, drag_stops = 0;
};
} // namespace

TEST_F (Knob, PaintsDiscRingAndPieInTheCentredSquare)
{
    const auto zero = test::colour_of ("atv_zero_clr");
    const auto pie = test::colour_of ("atv_pie_clr");
    const auto off = test::colour_of ("atv_disabled_clr");
    ASSERT_NE (zero, pie);
    ASSERT_NE (zero, off);

    // 40 x 30: the square is (5, 0, 30, 30), centre (20, 15); the ring is 3 pixels wide.
    const struct
    {
        float value;
        bool enabled;
        juce::Colour ring;
        bool pie_right, pie_left;
    } cases[] = {
        { 0.0f, true, zero, false, false },  { 0.5f, true, zero, true, false },  { -0.5f, true, zero, false, true },
        { 1.0f, true, zero, true, false },   { -1.0f, true, zero, false, true }, { 0.5f, false, off, false, false },
    };

    // The six images are collected for one side-by-side PNG at the end.
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        knob._is_enabled.set (c.enabled);
        knob._value.set (c.value);
        const auto image = test::painted (knob, 40, 30);
        images.add (image);
        const auto label = juce::String (c.value) + (c.enabled ? " on" : " off");

        EXPECT_EQ (knob.isEnabled(), c.enabled) << label;
        // Columns 0 and 4 lie left of the square (x 5 .. 34), and 35 and 39 lie right of it; all
        // must stay transparent. ASSERT stops at the first stray pixel instead of reporting up to
        // 120.
        for (int y = 0; y < 30; ++y)
            for (const int x : { 0, 4, 35, 39 })
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << label << " outside the square at " << x << "," << y;
        // The ring where no pie lies over it: left and bottom left for positive
        // values, right and bottom right for negative ones.
        const bool positive = c.value >= 0.0f;
        // x 6 and x 33 sit inside the 3-pixel ring at its left and right edges, and y 28 sits
        // inside it at the bottom.
        EXPECT_EQ (image.getPixelAt (positive ? 6 : 33, 15), c.ring) << label << ": side of the ring";
        EXPECT_EQ (image.getPixelAt (positive ? 19 : 20, 28), c.ring) << label << ": bottom of the ring";

        // Upper quadrants for +-0.5; at +-1 the whole half.
        const bool whole_half = std::abs (c.value) == 1.0f;
        // (26, 9) and (14, 9) lie in the upper right and upper left quadrants. (26, 22) and (14,
        // 22) lie below the centre, where the pie reaches only at ±1.
        EXPECT_EQ (image.getPixelAt (26, 9) == pie, c.pie_right) << label;
        EXPECT_EQ (image.getPixelAt (14, 9) == pie, c.pie_left) << label;
        EXPECT_EQ (image.getPixelAt (26, 22) == pie, c.pie_right && whole_half) << label;
        EXPECT_EQ (image.getPixelAt (14, 22) == pie, c.pie_left && whole_half) << label;
        // Zero and disabled knobs draw no pie. Their centre shows the disc in the ring's colour,
        // with a transparent gap above it.
        if (! c.pie_right && ! c.pie_left)
        {
            EXPECT_EQ (test::count_pixels (image, pie), 0) << label;
            EXPECT_EQ (image.getPixelAt (20, 15), c.ring) << label << ": the disc";
            EXPECT_EQ (image.getPixelAt (20, 8).getAlpha(), 0) << label << ": between disc and ring";
        }
    }
    test::write_png (test::side_by_side (images), "atv_knob");
}

TEST_F (Knob, UnderTheMouseDiscAndRingTakeTheHoverColour)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (knob, 40, 30);
    window.move_to ({ 20.0f, 15.0f });
    // "atv_hoovered" is no colour of the table: opaque red.
    EXPECT_EQ (test::snapshot (knob).getPixelAt (6, 15), juce::Colour (0xffff0000));
    // Moving away ends the hover, and the ring returns to the zero colour.
    window.move_to ({ 200.0f, 200.0f });
    EXPECT_EQ (test::snapshot (knob).getPixelAt (6, 15), test::colour_of ("atv_zero_clr"));
}

TEST_F (Knob, DoubleClickSetsZeroOnceAndAlwaysEmits)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (knob, 40, 40);
    ValueListener listener;
    knob.addListener (&listener);

    // Setting 0.4 and then draining the loop lets the slider's delayed listener call arrive before
    // the counters are reset, so only the clicks are counted.
    knob._value.set (0.4f);
    EXPECT_DOUBLE_EQ (knob.getValue(), (double) 0.4f);
    value_changes = 0;
    test::run_message_loop_for (20);
    listener.changes = 0;

    // Two clicks at one spot within the double-click time make one double click.
    window.click ({ 20.0f, 20.0f });
    window.click ({ 20.0f, 20.0f });
    EXPECT_EQ (double_clicks, 1);
    EXPECT_EQ (value_changes, 1);
    EXPECT_EQ (knob._value.get(), 0.0f);
    EXPECT_EQ (knob.getValue(), 0.0);

    // At 0 only the signal.
    test::run_message_loop_for (400); // past the double-click time
    // After the wait, the next pair is a new double click. The value is already 0, so the signal
    // fires without a value change.
    window.click ({ 20.0f, 20.0f });
    window.click ({ 20.0f, 20.0f });
    EXPECT_EQ (double_clicks, 2);
    EXPECT_EQ (value_changes, 1);
    EXPECT_EQ (knob.getValue(), 0.0);
    knob.removeListener (&listener);
}

TEST_F (Knob, ValueAndSliderFollowEachOtherListenersHearItLater)
{
    ValueListener listener;
    knob.addListener (&listener);

    knob._value.set (0.25f);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);
    EXPECT_EQ (listener.changes, 0) << "slider listeners are told asynchronously";
    test::run_message_loop_for (20);
    EXPECT_EQ (listener.changes, 1);

    // The same value again does nothing.
    value_changes = 0;
    knob._value.set (0.25f);
    test::run_message_loop_for (20);
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (value_changes, 0);

    // The slider into the property; beyond the range the slider limits it.
    knob.setValue (-0.75);
    EXPECT_EQ (knob._value.get(), -0.75f);
    // 3.0 lies beyond 1, so the slider stores 1.0 in the property.
    knob.setValue (3.0);
    EXPECT_EQ (knob._value.get(), 1.0f);

    // A property shared with another owner: both see one depth.
    SharedProperty<float> other ("other", 0.0f);
    // After share_with, a set on either side reaches both the knob's slider and the other
    // property.
    other.share_with (knob._value);
    other.set (-0.5f);
    EXPECT_DOUBLE_EQ (knob.getValue(), -0.5);
    knob.setValue (0.1);
    EXPECT_EQ (other.get(), 0.1f);
    knob.removeListener (&listener);
}

namespace
{
/** A knob bound to a parameter whose default is not 0. */
struct BoundKnob : test::WidgetModel
{
    BoundKnob()
    {
        knob.sync_to (gain, model.undo_manager);
        knob.on_double_click.connect (&receiver, [this] { ++double_clicks; });
    }

    // Reads the parameter's value in its own range rather than in 0 .. 1.
    float ranged() const { return gain->float_value->get_ranged_value(); }

    std::shared_ptr<PluginParam> gain = param ("crv_gain");
    ATVSlider knob { nullptr };
    int double_clicks = 0;
};
} // namespace

TEST_F (BoundKnob, AltClickRestoresTheDefaultWhileADoubleClickOnlySetsZero)
{
    KETTRIMA_NEEDS_DISPLAY();
    // The default is stored as 0 .. 1 and is converted into the parameter's range for the
    // comparisons below.
    const float default_value = gain->float_value->convert_from_01 (gain->float_value->get_default_value_01());
    ASSERT_GT (default_value, 0.0f);
    test::TestWindow window (knob, 40, 40);
    const juce::Point<float> at { 20.0f, 20.0f };

    knob.setValue (0.8, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (ranged(), 0.8f);
    window.click (at);
    window.click (at);
    test::run_message_loop_for (20); // the slider tells its binding later
    EXPECT_EQ (double_clicks, 1);
    EXPECT_EQ (knob._value.get(), 0.0f);
    EXPECT_FLOAT_EQ (ranged(), 0.0f) << "zero, not the parameter's default";

    test::run_message_loop_for (400); // past the double-click time
    knob.setValue (0.8, juce::sendNotificationSync);
    // The modifier is set globally for this one click only and is cleared right after, so later
    // clicks are not alt-clicks.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::altModifier;
    window.click (at);
    juce::ModifierKeys::currentModifiers = {};
    test::run_message_loop_for (20);
    EXPECT_EQ (double_clicks, 1) << "an alt-click is no double-click";
    EXPECT_FLOAT_EQ (ranged(), default_value);
    EXPECT_FLOAT_EQ (knob._value.get(), default_value);
}

namespace
{
/** A parameter already at 0.75 when a knob is bound to it. */
struct KnobBoundToASetParameter : test::WidgetModel
{
    // Sets the parameter without the undo manager before any knob is bound.
    KnobBoundToASetParameter() { gain->float_value->set_value_01_wo_um (gain->float_value->convert_to_01 (0.75f)); }

    std::shared_ptr<PluginParam> gain = param ("crv_gain");
};
} // namespace

TEST_F (KnobBoundToASetParameter, HoldsTheBoundValueSoADoubleClickRightAfterBindingSetsZero)
{
    KETTRIMA_NEEDS_DISPLAY();
    ATVSlider knob { nullptr };
    knob.sync_to (gain, model.undo_manager);
    // Binding copies the parameter's 0.75 into both the slider value and _value.
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.75f);
    EXPECT_FLOAT_EQ (knob._value.get(), 0.75f) << "the knob holds what it shows";

    test::TestWindow window (knob, 40, 40);
    window.click ({ 20.0f, 20.0f });
    window.click ({ 20.0f, 20.0f });
    test::run_message_loop_for (20); // the slider tells its binding later
    EXPECT_EQ (knob._value.get(), 0.0f);
    EXPECT_EQ (knob.getValue(), 0.0);
    EXPECT_FLOAT_EQ (gain->float_value->get_ranged_value(), 0.0f);
}

TEST_F (Knob, DragStaysWithinTheRangeAndIsAnnounced)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (knob, 40, 40);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    window.press ({ 20.0f, 20.0f });
    for (int i = 1; i <= 20; ++i)
        window.drag_to ({ 20.0f + 40.0f * (float) i, 20.0f - 40.0f * (float) i });
    window.release ({ 820.0f, -780.0f });
    EXPECT_EQ (drag_starts, 1);
    EXPECT_EQ (drag_stops, 1);
    EXPECT_EQ (knob.getValue(), 1.0);
    EXPECT_EQ (knob._value.get(), 1.0f);

    window.press ({ 20.0f, 20.0f });
    // One long drag down and left stops at −1.0. Each press and release announces exactly one
    // start and one stop.
    window.drag_to ({ -400.0f, 420.0f });
    window.release ({ -400.0f, 420.0f });
    EXPECT_EQ (knob.getValue(), -1.0);
    EXPECT_EQ (drag_starts, 2);
    EXPECT_EQ (drag_stops, 2);
}
} // namespace ormo
