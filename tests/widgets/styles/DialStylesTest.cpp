/*
 * Checks how the two dial styles paint a slider by reading single pixels of its image at a given
 * radius and direction from the centre. The Dials fixture looks up the needed colours by name and
 * holds one DialSliderStyle and one FullDialStyle, which each test hands to the SliderWidgets it
 * builds. paint_bound and paint_unbound then give the images. In these tests direction 0 is the
 * top and π the bottom. With dial_frac 0.8, a value v stands at a0 + 2π·0.8·v. Every test also
 * writes its images side by side to a PNG for looking at.
 */
#include "ui/layouts/V_Layout.h"
#include "widgets/styles/DialSliderStyle.h"
#include "widgets/styles/FullDialStyle.h"
#include "widgets/styles/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
// The range of the default dial_frac 0.8 begins at a0 and ends at a1.
constexpr float dial_pi = juce::MathConstants<float>::pi;
// Worked out: 2π − 0.8π = 1.2π, about 3.77, just past the bottom. At v = 1 the range has grown by
// 1.6π and ends at 2.8π, which is the same direction as 0.8π, so the gap of 0.4π is centred on the
// bottom.
constexpr float a0 = 6.28318f - 3.14159f * 0.8f;

struct Dials : test::StyledSliders
{
    // The colours are read once per test, so every expectation compares against the palette loaded
    // at that moment.
    Dials()
    {
        back = colour ("bar_slider_back");
        value_colour = colour ("bar_slider_val");
        grab = colour ("bar_slider_grab");
        selected = colour ("slider_selected");
    }

    /** The pixel at a share of the radius of a 100 x 100 dial, in a direction. */
    static juce::Colour at (const juce::Image& image, float radius, float angle)
    {
        return test::pixel_at (image, { 50.0f, 50.0f }, radius, angle);
    }

    DialSliderStyle dial;
    FullDialStyle full;
    juce::Colour back, value_colour, grab, selected;
};
} // namespace

TEST_F (Dials, UnboundSliderValueArcAndPointerAgree)
{
    // A long pointer (0.3 of the radius) reaches into the ring's hole, where it is
    // all there is.
    juce::Array<juce::Image> images;
    // At each value the pointer must be present at radius 40 in its own direction and absent 0.25
    // to either side. This shows that it is narrow and that nothing else is drawn at that radius.
    // Radius 47.5 lies inside the ring, which spans 45 to 50 here.
    for (const float v : { 0.2f, 0.5f, 0.85f })
    {
        SliderWidget slider (nullptr, &dial);
        slider.grab_size = 0.3f;
        const auto image = paint_unbound (slider, 100, 100, v);
        images.add (image);
        // For example, v = 0.5 gives 1.2π + 0.8π = 2π, the top.
        const float angle = a0 + 6.28318f * 0.8f * v;

        EXPECT_EQ (at (image, 40.0f, angle), grab) << v;
        EXPECT_EQ (at (image, 40.0f, angle - 0.25f).getAlpha(), 0) << v;
        EXPECT_EQ (at (image, 40.0f, angle + 0.25f).getAlpha(), 0) << v;
        // The value arc ends where the pointer stands.
        EXPECT_TRUE (test::near_colour (at (image, 47.5f, angle - 0.1f), value_colour)) << v;
        EXPECT_TRUE (test::near_colour (at (image, 47.5f, angle + 0.1f), back)) << v;
    }
    test::write_png (test::side_by_side (images), "dial_unbound");
}

TEST_F (Dials, ValueArcFromTheStartOrBipolarFromTheTop)
{
    // crv_gain is unipolar, wave_1_pitch bipolar; the pointer stays at the value.
    const struct
    {
        const char* id;
        float v, offset;
        // These are directions in radians, each probed at radius 47.5. Negative ones lie left of
        // the top, and they wrap, so −2.4 sits near the start a0 ≡ −0.8π ≈ −2.51.
        std::vector<float> value_at, back_at; // directions on the ring
    } cases[] = {
        { "wave_1_pitch", 0.5f, 0.0f, {}, { -0.3f, 0.3f, -1.5f, 1.5f, -0.1f, 0.1f } },
        { "wave_1_pitch", 0.5f, -0.25f, { -0.3f, -1.1f }, { 0.3f, -1.5f } },
        { "wave_1_pitch", 0.5f, 0.25f, { 0.3f, 1.1f }, { -0.3f, 1.5f } },
        { "wave_1_pitch", 0.0f, 0.0f, { -0.3f, -2.4f }, { 0.3f, 2.4f } },
        { "crv_gain", 0.5f, 0.0f, { a0 + 0.2f, -0.2f }, { 0.2f, 1.5f } },
        { "crv_gain", 0.2f, 0.5f, { a0 + 0.2f, -0.2f, 0.5f }, { 1.5f } },
        { "crv_gain", 0.0f, 0.0f, {}, { a0 + 0.2f, 0.0f, 2.4f } },
    };

    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        SliderWidget slider (nullptr, &dial);
        slider.grab_size = 0.3f;
        // The arc covers v plus offset. crv_gain 0.2 + 0.5 = 0.7 ends at 1.2π + 1.12π ≡ 0.32π ≈
        // 1.0, so 0.5 is inside it and 1.5 is not. wave_1_pitch 0.5 − 0.25 = 0.25 ends at 1.6π ≡
        // −1.26, between −1.1 and −1.5. A bipolar arc runs from the top, so at 0.5 without an
        // offset there is none at all.
        const auto image = paint_bound (slider, c.id, 100, 100, c.v, c.offset);
        images.add (image);
        const auto label = juce::String (c.id) + " " + juce::String (c.v) + " + " + juce::String (c.offset);

        for (const float a : c.value_at)
            EXPECT_TRUE (test::near_colour (at (image, 47.5f, a), value_colour)) << label << " at " << a;
        for (const float a : c.back_at)
            EXPECT_TRUE (test::near_colour (at (image, 47.5f, a), back)) << label << " at " << a;
        // The pointer is probed at v alone, so the offset moves only the arc.
        EXPECT_EQ (at (image, 40.0f, a0 + 6.28318f * 0.8f * c.v), grab) << label;
    }
    test::write_png (test::side_by_side (images), "dial_bound");
}

TEST_F (Dials, WiderBackgroundRingTakesTheValueRingInItsMiddle)
{
    // Side 100: with thick_back 0.3 the background ring spans radii 35..50, the value
    // ring (side 90, thick 0.1) 40.5..45. Without thick_back both span 45..50.
    const struct
    {
        float thick_back;
        std::vector<float> back_at, value_at, empty_at;
    } cases[] = {
        { 0.3f, { 49.0f, 36.5f }, { 44.0f, 41.5f }, { 33.0f } },
        { 0.0f, {}, { 49.0f, 46.0f }, { 44.0f, 36.5f } },
        { -1.0f, {}, { 49.0f, 46.0f }, { 44.0f, 36.5f } },
    };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        SliderWidget slider (nullptr, &dial);
        // The cases with 0 and −1 expect the same rings, so neither value widens the background
        // ring.
        style_of<DialSliderStyle> (slider).thick_back = c.thick_back;
        // With no pointer and a value of 1, the whole range is value arc, so only the radii decide
        // which colour a pixel has.
        slider.grab_size = 0.0f;
        const auto image = paint_bound (slider, "crv_gain", 100, 100, 1.0f);
        images.add (image);
        // All three directions lie inside the value range: a0 + 0.3 near its start, 0 at the top,
        // and 1.5 before its end at 0.8π ≈ 2.51.
        for (const float direction : { a0 + 0.3f, 0.0f, 1.5f })
        {
            const auto label = juce::String (c.thick_back) + " towards " + juce::String (direction);
            for (const float r : c.back_at)
                EXPECT_TRUE (test::near_colour (at (image, r, direction), back)) << label << " r " << r;
            for (const float r : c.value_at)
                EXPECT_TRUE (test::near_colour (at (image, r, direction), value_colour)) << label << " r " << r;
            for (const float r : c.empty_at)
                EXPECT_EQ (at (image, r, direction).getAlpha(), 0) << label << " r " << r;
        }
    }
    test::write_png (test::side_by_side (images), "dial_thick_back");
}

TEST_F (Dials, AFullTurnStartsAndEndsAtTheBottom)
{
    const struct
    {
        float frac, v;
        bool bottom_back, left_value, right_value;
    } cases[] = {
        { 0.8f, 0.0f, false, false, false }, { 1.0f, 0.0f, true, false, false },
        { 1.0f, 0.5f, false, true, false },  { 1.0f, 1.0f, false, true, true },
    };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        SliderWidget slider (nullptr, &dial);
        // With dial_frac 1, a0 becomes 2π − π = π, so the range starts at the bottom. A value of
        // 0.5 then reaches 2π, the top, which fills only the 1.5π side.
        style_of<DialSliderStyle> (slider).dial_frac = c.frac;
        slider.grab_size = 0.0f;
        const auto image = paint_bound (slider, "crv_gain", 100, 100, c.v);
        images.add (image);
        const auto label = juce::String (c.frac) + " at " + juce::String (c.v);

        // This pixel lies just past the bottom, on the side where the range begins. When the range
        // is a full turn and the value is above zero, the branches below leave it unchecked.
        const auto bottom = at (image, 47.5f, dial_pi + 0.02f);
        if (c.bottom_back)
        {
            EXPECT_TRUE (test::near_colour (bottom, back)) << label;
        }
        else if (c.frac < 1.0f)
        {
            EXPECT_EQ (bottom.getAlpha(), 0) << label;
        }
        EXPECT_EQ (test::near_colour (at (image, 47.5f, 1.5f * dial_pi), value_colour), c.left_value) << label;
        EXPECT_EQ (test::near_colour (at (image, 47.5f, 0.5f * dial_pi), value_colour), c.right_value) << label;
    }
    test::write_png (test::side_by_side (images), "dial_full_turn");
}

TEST_F (Dials, FullDialPointerShowsOnlyInsideTheRing)
{
    // The defaults: the pointer (0.02 of the radius) lies within the ring (0.1).
    SliderWidget plain (nullptr, &full);
    // The two values are far apart. If the pointer showed anywhere inside the ring's outer edge,
    // pixels within radius 48.5 would differ between the two images.
    const auto at_02 = paint_bound (plain, "crv_gain", 100, 100, 0.2f);
    const auto at_07 = paint_bound (plain, "crv_gain", 100, 100, 0.7f);
    // Only the corners of its outer end may graze the ring's rounded outer edge:
    // every pixel within the ring's outer edge is the same at both values.
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom ({ 50.0f, 50.0f }) < 48.5f)
                differing += at_02.getPixelAt (x, y) != at_07.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
    EXPECT_TRUE (test::near_colour (at (at_02, 47.5f, 2.0f), value_colour));
    EXPECT_TRUE (test::near_colour (at (at_02, 47.5f, dial_pi), value_colour)) << "a closed ring";
    // At radius 40, inside the ring's hole, the short pointer leaves nothing.
    EXPECT_EQ (at (at_02, 40.0f, a0 + 6.28318f * 0.8f * 0.2f).getAlpha(), 0);

    // grab_size 1: from the rim to the centre.
    juce::Array<juce::Image> images { at_02 };
    SliderWidget long_pointer (nullptr, &full);
    long_pointer.grab_size = 1.0f;
    for (const float v : { 0.0f, 0.5f, 1.0f })
    {
        const auto image = paint_bound (long_pointer, "crv_gain", 100, 100, v);
        images.add (image);
        // This is the same direction as a0 + 1.6π·v, written from the middle of the range: v = 0.5
        // gives 2π, the top.
        const float angle = 0.8f * (6.28318f * v - 3.14159f) + 6.28318f;
        for (const float r : { 40.0f, 20.0f, 3.0f })
            EXPECT_EQ (at (image, r, angle), value_colour) << v << " r " << r;
        // Nothing is drawn on the opposite side at radius 20, so the pointer runs from the centre
        // outwards and is not a diameter.
        EXPECT_EQ (at (image, 20.0f, angle + dial_pi).getAlpha(), 0) << v;
    }
    test::write_png (test::side_by_side (images), "full_dial");
}

TEST_F (Dials, BothDialsAreCentredSquaresOfTheShorterSide)
{
    const struct
    {
        int w, h;
        juce::Rectangle<int> square;
    } sizes[] = { { 100, 40, { 30, 0, 40, 40 } }, { 40, 100, { 0, 30, 40, 40 } }, { 60, 60, { 0, 0, 60, 60 } } };
    juce::Array<juce::Image> images;
    for (const auto& s : sizes)
    {
        SliderWidget d (nullptr, &dial), f (nullptr, &full);
        const auto dial_image = paint_bound (d, "crv_gain", s.w, s.h, 0.5f);
        const auto full_image = paint_bound (f, "crv_gain", s.w, s.h, 0.5f);
        images.add (dial_image);
        images.add (full_image);
        const auto label = juce::String (s.w) + " x " + juce::String (s.h);

        // The full ring fills its square; the dial's opening leaves its bottom.
        EXPECT_EQ (test::painted_bounds (full_image), s.square) << label;
        const auto dial_bounds = test::painted_bounds (dial_image);
        EXPECT_EQ (dial_bounds.getX(), s.square.getX()) << label;
        EXPECT_EQ (dial_bounds.getRight(), s.square.getRight()) << label;
        EXPECT_EQ (dial_bounds.getY(), s.square.getY()) << label;
        // Only the bottom edge falls short, because that is where the dial's range leaves its gap.
        EXPECT_LT (dial_bounds.getBottom(), s.square.getBottom()) << label;
        // The flag is read through d's style after painting, and it must follow the slider's
        // shape.
        EXPECT_EQ (d._style->taller_than_wide, s.w < s.h) << label;
    }
    test::write_png (test::side_by_side (images), "dial_shapes");
}

TEST_F (Dials, SelectedAndDisabledLooks)
{
    const auto gold = colour ("gold");
    enum class Look
    {
        normal,
        selected_only,
        disabled,
        in_disabled_layout
    };
    const struct
    {
        Look look;
        juce::Colour back, arc, full_ring;
    } cases[] = {
        { Look::normal, back, gold, gold },
        { Look::selected_only, back, selected, gold },
        { Look::disabled, test::darker_by_rule (back), test::grey_by_rule (gold), test::grey_by_rule (gold) },
        { Look::in_disabled_layout, test::darker_by_rule (back), test::grey_by_rule (gold), test::grey_by_rule (gold) },
    };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        V_Layout layout (nullptr);
        SliderWidget d (nullptr, &dial), f (nullptr, &full);
        for (auto* s : { &d, &f })
        {
            layout.addAndMakeVisible (s);
            // The arc and the full ring take the colour named here.
            s->bar_clr.set_name ("gold");
            s->grab_size = 0.3f;
            s->_selected = c.look == Look::selected_only;
            s->setEnabled (c.look != Look::disabled);
        }
        layout.setEnabled (c.look != Look::in_disabled_layout);
        const auto dial_image = paint_bound (d, "crv_gain", 100, 100, 0.5f);
        const auto full_image = paint_bound (f, "crv_gain", 100, 100, 0.5f);
        images.add (dial_image);
        images.add (full_image);
        // The enum's index labels any failure.
        const int look = (int) c.look;

        EXPECT_TRUE (test::near_colour (at (dial_image, 47.5f, a0 + 0.3f), c.arc)) << look;
        // At v = 0.5 the arc ends at the top, so direction 1.0 shows the background.
        EXPECT_TRUE (test::near_colour (at (dial_image, 47.5f, 1.0f), c.back)) << look;
        // At v = 0.5 the pointer stands at direction 0. The dial's pointer keeps the grab colour
        // in every look, while the full dial's pointer at the same spot is expected in the ring's
        // colour.
        EXPECT_EQ (at (dial_image, 40.0f, 0.0f), grab) << look << ": the pointer keeps its colour";
        EXPECT_TRUE (test::near_colour (at (full_image, 47.5f, 2.0f), c.full_ring)) << look;
        EXPECT_TRUE (test::near_colour (at (full_image, 40.0f, 0.0f), c.full_ring)) << look;
    }
    test::write_png (test::side_by_side (images), "dial_looks");
}

} // namespace ormo
