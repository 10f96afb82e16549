/*
 * Checks where and in what colours the flat bar slider style paints its bar, grab, background and
 * frame. The fixture looks up the style's named colours and binds a SliderWidget to a named
 * parameter at a normalised position and modulation offset. It then sizes the slider lengthwise or
 * upright and snapshots it. Probes read single pixels by distance along the bar, and colour checks
 * allow one step per channel so anti-aliased edges still match. Each test writes its snapshots
 * side by side to a PNG so they can be looked at.
 */
#include "ui/layouts/V_Layout.h"
#include "widgets/SliderWidget.h"
#include "widgets/styles/FlatBarSliderStyle.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
/** Whether two colours differ by at most one step per channel (edges of float rectangles). */
::testing::AssertionResult about (juce::Colour actual, juce::Colour expected)
{
    // The difference is taken as int so that subtracting one uint8 from a smaller one gives, for
    // example, |3 - 5| = 2 rather than a wrapped value.
    const auto d = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    if (d (actual.getRed(), expected.getRed()) <= 1 && d (actual.getGreen(), expected.getGreen()) <= 1
        && d (actual.getBlue(), expected.getBlue()) <= 1 && d (actual.getAlpha(), expected.getAlpha()) <= 1)
        return ::testing::AssertionSuccess();
    // The failure message prints both colours with their alpha, so a mismatch shows exactly which
    // channel moved.
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
}

/** The disabled look as the colour rules give it: each channel times 1 / 1.4, truncated. */
juce::Colour darkened (juce::Colour c)
{
    // For example, 200 / 1.4 = 142.86 truncates to 142; alpha is left unchanged.
    const auto scale = [] (juce::uint8 v) { return (juce::uint8) ((float) v / 1.4f); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}

/** Red, green and blue all the largest of the three. */
juce::Colour grey (juce::Colour c)
{
    // For example, (10, 200, 30) becomes (200, 200, 200), with alpha kept.
    const auto m = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    return juce::Colour (m, m, m, c.getAlpha());
}

// The bar runs `length` pixels and is `across` pixels thick: horizontal sliders are 100 x 20,
// vertical ones 20 x 100.
constexpr int length = 100;
constexpr int across = 20;

struct BarStyle : test::WidgetModel
{
    // The three inequalities make the later probes meaningful: if two of these colours were equal,
    // a probe could not tell bar from background, selected bar or grab.
    BarStyle()
    {
        back = colour ("bar_slider_back");
        bar_colour = colour ("bar_slider_val");
        grab_colour = colour ("bar_slider_grab");
        selected = colour ("slider_selected");
        EXPECT_NE (back, bar_colour);
        EXPECT_NE (bar_colour, selected);
        EXPECT_NE (grab_colour, bar_colour);
    }

    /** A bar slider bound to the parameter at the position, modulated by the offset,
        painted at its size. */
    juce::Image paint (SliderWidget& slider, const juce::String& id, bool vertical, float v, float offset = 0.0f)
    {
        // param comes from WidgetModel; its normalised value is set through set_value_01_wo_um and
        // the offset is stored in the aggregated modulation offset.
        auto p = param (id);
        p->float_value->set_value_01_wo_um (v);
        p->modulated_value.agg_offset.set (offset);
        slider.sync_to (p, nullptr);
        // A vertical slider swaps the two extents, giving 20 wide and 100 tall.
        slider.setSize (vertical ? across : length, vertical ? length : across);
        return test::snapshot (slider);
    }

    /** The pixel at a distance along the bar from its start (left, or bottom when
        vertical), in the middle across. */
    static juce::Colour along (const juce::Image& image, bool vertical, int d)
    {
        // When vertical, distance 0 is the bottom row (99) and distance 99 is row 0; the probe
        // sits in column or row 10, the middle across.
        return vertical ? image.getPixelAt (across / 2, length - 1 - d) : image.getPixelAt (d, across / 2);
    }

    FlatBarSliderStyle style;
    juce::Colour back, bar_colour, grab_colour, selected;
};
} // namespace

TEST_F (BarStyle, ValueBarsFollowTheTableInBothDirectionsAndPolarities)
{
    // crv_gain is unipolar, wave_1_pitch bipolar; both map positions linearly.
    // Probes are distances along the bar, from the left or from the bottom, that
    // show the bar colour; every other probe of 0, 49, 50 and 99 shows the background.
    const struct
    {
        bool vertical;
        bool bipolar;
        float v;
        // Only the probes listed here are checked against the bar colour; the list may leave out
        // probes the bar also covers.
        std::vector<int> bar_at;
    } cases[] = {
        { false, false, 0.0f, {} },        { false, false, 0.5f, { 0, 49 } }, { false, false, 1.0f, { 0, 49, 50, 99 } },
        { false, true, 0.0f, { 0, 49 } },  { false, true, 0.5f, {} },         { false, true, 1.0f, { 50, 99 } },
        { false, true, 0.25f, { 25, 49 } }, { true, false, 0.0f, {} },         { true, false, 0.5f, { 0, 49 } },
        { true, false, 1.0f, { 0, 49, 50, 99 } }, { true, true, 0.0f, { 0, 49 } }, { true, true, 0.5f, {} },
        { true, true, 1.0f, { 50, 99 } },  { true, true, 0.75f, { 50, 74 } },
    };

    juce::Array<juce::Image> horizontal, vertical;
    for (const auto& c : cases)
    {
        // A fresh slider per case, so no binding or size carries over from the previous case.
        SliderWidget slider (nullptr, &style);
        slider.grab_size = 0.0f; // no grab over the bar's edges
        const auto image = paint (slider, c.bipolar ? "wave_1_pitch" : "crv_gain", c.vertical, c.v);
        (c.vertical ? vertical : horizontal).add (image);

        // The quarter probes 24, 25, 74 and 75 are only checked when listed as bar, because an
        // unlisted one may still lie inside the bar, as 24 and 25 do at unipolar 0.5.
        for (const int d : { 0, 24, 25, 49, 50, 74, 75, 99 })
        {
            const bool is_bar = std::find (c.bar_at.begin(), c.bar_at.end(), d) != c.bar_at.end();
            // The four end probes of each half must be background whenever they are not listed as
            // bar.
            const bool is_edge_probe = d == 0 || d == 49 || d == 50 || d == 99;
            if (is_bar)
            {
                EXPECT_TRUE (about (along (image, c.vertical, d), bar_colour)) << c.vertical << c.bipolar << " v " << c.v << " at " << d;
            }
            else if (is_edge_probe)
            {
                EXPECT_TRUE (about (along (image, c.vertical, d), back)) << c.vertical << c.bipolar << " v " << c.v << " at " << d;
            }
        }
        // Across the bar every row is the same.
        EXPECT_EQ (along (image, c.vertical, 0), c.vertical ? image.getPixelAt (0, length - 1) : image.getPixelAt (0, 0));
    }
    test::write_png (test::side_by_side (horizontal), "bar_values_horizontal");
    test::write_png (test::side_by_side (vertical), "bar_values_vertical");
}

// The grab starts at v x (length - grab length): 0.3 x 90 = 27, 0.8 x 90 = 72 and 1 x 90 = 90. The
// bar ends at the clamped modulated value times 100, for example 0.8 - 0.5 = 0.3 giving 30.
TEST_F (BarStyle, GrabShowsTheValueAndTheBarTheModulatedValue)
{
    // grab_size 0.1: the grab is a tenth of the length. The value 0.3 pushed to 0.7
    // by modulation: the bar reaches 70, the grab stays at the user's 0.3.
    const struct
    {
        bool vertical;
        float v;
        float offset;
        int grab_from; // distance along the bar where the grab begins; it is 10 long
        int bar_end;
    } cases[] = {
        { false, 0.3f, 0.4f, 27, 70 }, { true, 0.3f, 0.4f, 27, 70 }, { false, 0.0f, 0.0f, 0, 0 },
        { false, 1.0f, 0.0f, 90, 100 }, { true, 0.0f, 0.0f, 0, 0 },  { true, 1.0f, 0.0f, 90, 100 },
        { false, 0.8f, -0.5f, 72, 30 },
    };

    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        SliderWidget slider (nullptr, &style);
        slider.grab_size = 0.1f;
        const auto image = paint (slider, "crv_gain", c.vertical, c.v, c.offset);
        images.add (image);
        const auto label = juce::String (c.vertical ? "vertical " : "horizontal ") + juce::String (c.v);

        // Distances 1 and 8 into the 10-pixel grab stay clear of its anti-aliased edges.
        EXPECT_TRUE (about (along (image, c.vertical, c.grab_from + 1), grab_colour)) << label;
        EXPECT_TRUE (about (along (image, c.vertical, c.grab_from + 8), grab_colour)) << label;
        // Two pixels before the grab and two past its last pixel must not be grab colour; probes
        // outside 0 to 99 are skipped, as at grab_from 0.
        for (const int d : { c.grab_from - 2, c.grab_from + 12 })
            if (d >= 0 && d < length)
            {
                EXPECT_FALSE (about (along (image, c.vertical, d), grab_colour)) << label << " at " << d;
            }
        // A bar ending at 0 or at 100 has no boundary inside the image to probe.
        if (c.bar_end > 0 && c.bar_end < length)
        {
            // Where the grab covers the pixel just inside the bar's end, that pixel shows the
            // grab, so the bar colour check is skipped.
            const bool grab_at_end = c.bar_end - 2 >= c.grab_from && c.bar_end - 2 < c.grab_from + 10;
            if (! grab_at_end)
            {
                EXPECT_TRUE (about (along (image, c.vertical, c.bar_end - 2), bar_colour)) << label;
            }
            EXPECT_TRUE (about (along (image, c.vertical, c.bar_end + 2), back)) << label;
        }
    }
    test::write_png (test::side_by_side (images), "bar_grab_and_modulation");
}

// Colour rules under test: selection only replaces the bar colour, and disabling wins over
// selection. A disabled look greys bar and grab and then darkens them, while the background is
// only darkened. Disabling the parent layout has the same effect as disabling the slider.
TEST_F (BarStyle, SelectedDisabledAndInADisabledLayout)
{
    const auto back_off = darkened (back);
    const auto bar_off = darkened (grey (bar_colour));
    const auto grab_off = darkened (grey (grab_colour));
    // These guards keep the disabled cases from passing trivially if darkening left a colour
    // unchanged.
    ASSERT_NE (back_off, back);
    ASSERT_NE (bar_off, bar_colour);

    enum class Look
    {
        normal,
        selected_only,
        disabled,
        disabled_and_selected,
        in_disabled_layout
    };
    const struct
    {
        Look look;
        juce::Colour back, bar, grab;
    } cases[] = {
        { Look::normal, back, bar_colour, grab_colour },
        { Look::selected_only, back, selected, grab_colour },
        { Look::disabled, back_off, bar_off, grab_off },
        { Look::disabled_and_selected, back_off, bar_off, grab_off },
        { Look::in_disabled_layout, back_off, bar_off, grab_off },
    };

    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        V_Layout layout (nullptr);
        SliderWidget slider (nullptr, &style);
        // The slider is a child of the layout, so JUCE's enabled state of the layout carries down
        // to it.
        layout.addAndMakeVisible (slider);
        slider.grab_size = 0.1f;
        slider._selected = c.look == Look::selected_only || c.look == Look::disabled_and_selected;
        slider.setEnabled (c.look != Look::disabled && c.look != Look::disabled_and_selected);
        layout.setEnabled (c.look != Look::in_disabled_layout);

        // At 0.5 with a grab a tenth long, the grab spans 45 to 54, so x 20 is bar, x 50 is grab
        // and x 80 is background.
        const auto image = paint (slider, "crv_gain", false, 0.5f);
        images.add (image);
        const int look = (int) c.look;
        EXPECT_TRUE (about (image.getPixelAt (20, 10), c.bar)) << look;
        EXPECT_TRUE (about (image.getPixelAt (50, 10), c.grab)) << look;
        EXPECT_TRUE (about (image.getPixelAt (80, 10), c.back)) << look;
    }
    test::write_png (test::side_by_side (images), "bar_looks");
}

// The frame switches on only above 0.5: 0.0 and 0.5 leave it off, 0.51 and 1.0 turn it on.
TEST_F (BarStyle, BevelFrameOnlyWithFrame)
{
    juce::Array<juce::Image> images;
    for (const float with_frame : { 0.0f, 0.5f, 0.51f, 1.0f })
    {
        SliderWidget slider (nullptr, &style);
        slider.grab_size = 0.0f;
        slider.with_frame = with_frame;
        const auto image = paint (slider, "crv_gain", false, 0.5f);
        images.add (image);

        // Black on top, on the left and at the bottom, 2 pixels thick; a grey line below and right.
        const bool framed = with_frame > 0.5f;
        const juce::Colour black (0xff000000);
        EXPECT_EQ (image.getPixelAt (20, 0) == black, framed) << with_frame;
        EXPECT_EQ (image.getPixelAt (80, 0) == black, framed) << with_frame;
        EXPECT_EQ (image.getPixelAt (0, 10) == black, framed) << with_frame;
        // across - 2 is row 18, inside the two-pixel black line along the bottom.
        EXPECT_EQ (image.getPixelAt (80, across - 2) == black, framed) << with_frame;
        EXPECT_FALSE (image.getPixelAt (99, 10) == black) << "no black on the right";
        // With or without the frame, the bar and background probes keep their colours.
        EXPECT_TRUE (about (image.getPixelAt (20, 10), bar_colour)) << with_frame;
        EXPECT_TRUE (about (image.getPixelAt (80, 10), back)) << with_frame;
    }
    test::write_png (test::side_by_side (images), "bar_frame");
}

TEST_F (BarStyle, UnboundSliderShowsItsOwnProportionWithoutAGrab)
{
    SliderWidget slider (nullptr, &style);
    // With no bound parameter, the slider's own range gives the proportion: 5 in 0 to 10 is 0.5,
    // so the bar ends between x 49 and x 50.
    slider.setRange (0.0, 10.0);
    slider.setValue (5.0);
    slider.setSize (length, across);
    const auto image = test::snapshot (slider);
    test::write_png (image, "bar_unbound");

    EXPECT_TRUE (about (image.getPixelAt (49, 10), bar_colour));
    EXPECT_TRUE (about (image.getPixelAt (50, 10), back));
    // ASSERT stops at the first grab-coloured pixel rather than reporting up to a hundred
    // failures.
    for (int x = 0; x < length; ++x)
        ASSERT_FALSE (about (image.getPixelAt (x, 10), grab_colour)) << x;
}

// Constructing with this style sets rotary drag with no text box, and setting a linear style is
// undone on each resize. Only a height strictly greater than the width counts as tall, so 40 x 40
// and 40 x 39 are wide and 39 x 40 is tall. The drawing rectangle is the whole slider.
TEST_F (BarStyle, SquareCountsAsWideAndTheStyleKeepsTheRotaryDrag)
{
    SliderWidget slider (nullptr, &style);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    const struct
    {
        int w, h;
        bool tall;
    } sizes[] = { { 40, 40, false }, { 39, 40, true }, { 40, 39, false } };
    for (const auto& s : sizes)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setSize (s.w, s.h);
        EXPECT_EQ (slider._style->taller_than_wide, s.tall) << s.w << "x" << s.h;
        EXPECT_EQ (slider._style->drawing_rect, juce::Rectangle<float> (0.0f, 0.0f, (float) s.w, (float) s.h));
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    }

    // A clone draws the same as its original and is of its class.
    auto copy = slider._style->clone();
    EXPECT_NE (dynamic_cast<FlatBarSliderStyle*> (copy.get()), nullptr);
    EXPECT_EQ (copy->drawing_rect, slider._style->drawing_rect);
    EXPECT_EQ (copy->get_style_name(), "bar");
}
} // namespace ormo
