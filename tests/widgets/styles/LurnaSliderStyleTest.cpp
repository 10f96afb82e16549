/*
 * Tests how LurnaSliderStyle paints a fader with two image layers, a mask over part of the travel,
 * a grab line and an orb column for modulation. The fixture names the style's colours and keeps
 * the matching colours for comparison. Each test sets layer fields on a slider's style and calls
 * named_paremters_have_been_updated, which loads and reads them. It then binds the slider to a
 * parameter with paint_bound and checks pixels of the snapshot. Picture tests also save a
 * side-by-side strip of their snapshots.
 */
#include "foundation/TheLog.h"
#include "support/LogReader.h"
#include "support/TestModSrc.h"
#include "widgets/styles/LurnaSliderStyle.h"
#include "widgets/styles/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
struct LayeredImages : test::StyledSliders
{
    LayeredImages()
    {
        // These names are set on lurna before any slider is built from it; the colours read below
        // are what the pixel checks expect.
        lurna.non_bar_clr.set_name ("shade1");
        lurna.img_back_clr.set_name ("shade3");
        lurna.orb_clr.set_name ("gold");
        mask = colour ("shade1");
        back = colour ("shade3");
        grab = colour ("bar_slider_grab");
        gold = colour ("gold");
        selected = colour ("slider_selected");
    }

    // Returns the style object the slider holds, so tests can change layers on one slider at a
    // time.
    static LurnaSliderStyle& style (SliderWidget& slider) { return style_of<LurnaSliderStyle> (slider); }

    /** Both ends of a layer's parameter. */
    static void set (float (&ends)[2], float at_0, float at_1)
    {
        ends[0] = at_0;
        ends[1] = at_1;
    }

    juce::SharedResourcePointer<TheLog> log;
    LurnaSliderStyle lurna;
    juce::Colour mask, back, grab, gold, selected;
};
} // namespace

TEST_F (LayeredImages, WithTransformsAtZeroOnlyBackgroundMaskAndGrabShow)
{
    // 100 x 200: the orb column is x < 20; the grab (4 high) at 0.5 covers rows 98..101.
    SliderWidget with_images (nullptr, &lurna), without (nullptr, &lurna);
    // Only with_images gets layer files and its transforms keep their defaults, so matching the
    // plain slider shows the layers add no pixel at those settings.
    style (with_images).layer_a.file = "layer_disc_png";
    style (with_images).layer_b.file = "layer_needle_png";
    style (with_images).named_paremters_have_been_updated();
    ASSERT_TRUE (style (with_images).layer_a.image.image.isValid());
    ASSERT_TRUE (style (with_images).layer_b.image.image.isValid());
    // The kick routes its curves to their parameters; here nothing is routed.
    for (const char* id : { "crv_gain", "wave_1_pitch" })
        param (id)->modulated_value.offset_computer.set_next (std::make_shared<ModValueOffsetComputer>());

    // For crv_gain the mask covers the part above the value; for wave_1_pitch the unmasked part
    // runs from the middle toward the value, so 0.5 masks both probes and 1.0 uncovers only the
    // upper one. grab_row is (1 - v) * (200 - 4): 0.5 gives 98 and 0.0 gives 196.
    const struct
    {
        const char* id;
        float v;
        juce::Colour upper, lower; // at (60, 50) and (60, 150)
        int grab_row;
    } cases[] = {
        { "crv_gain", 0.5f, mask, back, 98 },         { "crv_gain", 1.0f, back, back, 0 },
        { "crv_gain", 0.0f, mask, mask, 196 },        { "wave_1_pitch", 0.5f, mask, mask, 98 },
        { "wave_1_pitch", 1.0f, back, mask, 0 },      { "wave_1_pitch", 0.0f, mask, back, 196 },
    };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        const auto image = paint_bound (with_images, c.id, 100, 200, c.v);
        images.add (image);
        const auto label = juce::String (c.id) + " " + juce::String (c.v);
        EXPECT_TRUE (test::same_picture (image, paint_bound (without, c.id, 100, 200, c.v))) << label;

        EXPECT_EQ (image.getPixelAt (10, 50), back) << label << ": orb column";
        EXPECT_EQ (image.getPixelAt (10, 150), back) << label << ": orb column";
        EXPECT_EQ (image.getPixelAt (60, 50), c.upper) << label;
        EXPECT_EQ (image.getPixelAt (60, 150), c.lower) << label;
        // Columns 20 and 99 are the fader's first and last, so the grab spans the fader but not
        // the orb column.
        for (const int x : { 20, 60, 99 })
        {
            EXPECT_EQ (image.getPixelAt (x, c.grab_row), grab) << label << " at " << x;
            EXPECT_EQ (image.getPixelAt (x, c.grab_row + 3), grab) << label << " at " << x;
        }
        EXPECT_EQ (image.getPixelAt (19, c.grab_row + 1), back) << label << ": no grab over the orb column";
        // Tolerance 0 counts exact gold pixels only; the empty offset computers set above leave
        // nothing routed.
        EXPECT_EQ (test::count_near (image, gold, 0), 0) << label << ": no orb without routed modulation";
    }
    test::write_png (test::side_by_side (images), "lurna_masks");
}

TEST_F (LayeredImages, LayerAlphaFollowsTheValueAndIsLimitedToOpaqueAndTransparent)
{
    // The disc (radius 240 of 500) scaled 0.4 (k = 1 at height 200) and moved half
    // the width left lies on the slider's centre; without a mask or a grab the probe
    // shows how opaque the layer is.
    const auto slider_with = [&] (float al_0, float al_1)
    {
        // Builds a fresh slider per call; the invisible mask and zero grab size leave only the
        // layer to tint the probe.
        auto slider = std::make_unique<SliderWidget> (nullptr, &lurna);
        auto& s = style (*slider);
        s.non_bar_clr.set_name ("invisible");
        s.layer_a.file = "layer_disc_png";
        set (s.layer_a.SX, 0.4f, 0.4f);
        set (s.layer_a.SY, 0.4f, 0.4f);
        set (s.layer_a.TX, -0.5f, -0.5f);
        set (s.layer_a.AL, al_0, al_1);
        s.named_paremters_have_been_updated();
        slider->grab_size = 0.0f;
        return slider;
    };
    const juce::Point<int> probe { 60, 60 };
    auto transparent = slider_with (0.0f, 0.0f);
    auto opaque = slider_with (1.0f, 1.0f);
    // p0 and p1 are the layer at alpha 0 and alpha 1 at the probe; each case's alpha is read as
    // where its blue falls between them.
    const auto p0 = paint_bound (*transparent, "crv_gain", 100, 200, 0.5f).getPixelAt (probe.x, probe.y);
    const auto p1 = paint_bound (*opaque, "crv_gain", 100, 200, 0.5f).getPixelAt (probe.x, probe.y);
    ASSERT_EQ (p0, back);
    ASSERT_GT (std::abs ((int) p1.getBlue() - (int) p0.getBlue()), 100) << "the disc shows at the probe";

    // Expected alpha is al_0 + (al_1 - al_0) * t clamped to 0..1, with t = v for crv_gain and |2v
    // - 1| for wave_1_pitch, so wave_1_pitch at 0.25 gives 0.5. crv_gain with 0..2 at 0.75 gives
    // 1.5, clamped to 1; -1..1 at 0.25 gives -0.5, clamped to 0; -3..1 at 0.875 gives -3 + 4 *
    // 0.875 = 0.5.
    const struct
    {
        const char* id;
        float al_0, al_1, v, alpha;
    } cases[] = {
        { "crv_gain", 0.0f, 1.0f, 0.0f, 0.0f },      { "crv_gain", 0.0f, 1.0f, 0.25f, 0.25f },
        { "crv_gain", 0.0f, 1.0f, 0.5f, 0.5f },      { "crv_gain", 0.0f, 1.0f, 1.0f, 1.0f },
        { "wave_1_pitch", 0.0f, 1.0f, 0.0f, 1.0f },  { "wave_1_pitch", 0.0f, 1.0f, 0.25f, 0.5f },
        { "wave_1_pitch", 0.0f, 1.0f, 0.5f, 0.0f },  { "wave_1_pitch", 0.0f, 1.0f, 0.75f, 0.5f },
        { "wave_1_pitch", 0.0f, 1.0f, 1.0f, 1.0f },  { "crv_gain", 0.0f, 2.0f, 0.75f, 1.0f },
        { "crv_gain", -1.0f, -1.0f, 0.5f, 0.0f },    { "crv_gain", -1.0f, 1.0f, 0.25f, 0.0f },
        { "crv_gain", -3.0f, 1.0f, 0.875f, 0.5f },
    };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        auto slider = slider_with (c.al_0, c.al_1);
        const auto image = paint_bound (*slider, c.id, 100, 200, c.v);
        images.add (image);
        const auto p = image.getPixelAt (probe.x, probe.y);
        const float alpha = (float) (p.getBlue() - p0.getBlue()) / (float) (p1.getBlue() - p0.getBlue());
        EXPECT_NEAR (alpha, c.alpha, 0.02f) << c.id << " AL " << c.al_0 << ".." << c.al_1 << " at " << c.v;
    }
    test::write_png (test::side_by_side (images), "lurna_alpha");
}

TEST_F (LayeredImages, RotationTurnsTheLayerAboutTheSlidersCentre)
{
    // 500 x 500 with no orb column: k = 2.5, so SX = SY = 0.4 draws the needle
    // unscaled; its hub lies on the slider's centre, its tip 238 pixels above.
    SliderWidget slider (nullptr, &lurna);
    auto& s = style (slider);
    s.orb_area_w = 0.0f;
    s.non_bar_clr.set_name ("invisible");
    s.layer_a.file = "layer_needle_png";
    set (s.layer_a.SX, 0.4f, 0.4f);
    set (s.layer_a.SY, 0.4f, 0.4f);
    // Rotation ends are in degrees: value v turns the needle to -45 + 90 * v, so 0.25 gives -22.5.
    set (s.layer_a.R, -45.0f, 45.0f);
    set (s.layer_a.AL, 1.0f, 1.0f);
    s.named_paremters_have_been_updated();
    slider.grab_size = 0.0f;

    const juce::Colour needle (0xffeeeeee);
    const juce::Point<float> centre { 250.0f, 250.0f };
    juce::Array<juce::Image> images;
    for (const float v : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        const auto image = paint_bound (slider, "crv_gain", 500, 500, v);
        images.add (image.rescaled (125, 125));
        const float degrees = -45.0f + 90.0f * v;
        const float angle = juce::degreesToRadians (degrees);
        EXPECT_EQ (test::pixel_at (image, centre, 150.0f, angle), needle) << degrees;
        EXPECT_EQ (test::pixel_at (image, centre, 200.0f, angle), needle) << degrees;
        // At radius 150, 0.25 radians off the line is about 37 pixels to the side, outside the
        // needle; the opposite direction shows the needle turns about the centre rather than
        // crossing it.
        EXPECT_EQ (test::pixel_at (image, centre, 150.0f, angle - 0.25f), back) << degrees;
        EXPECT_EQ (test::pixel_at (image, centre, 150.0f, angle + 0.25f), back) << degrees;
        EXPECT_EQ (test::pixel_at (image, centre, 150.0f, angle + juce::MathConstants<float>::pi), back) << degrees;
    }
    test::write_png (test::side_by_side (images), "lurna_rotation");
}

TEST_F (LayeredImages, UnknownNamesAreLoggedEachTimeAndNothingClearsALoadedImage)
{
    const juce::String message = "Can't access binary image 'no_such_picture_png'";
    // The log keeps earlier messages, so counts are compared against this starting number.
    const int before = test::count_in_log (message);

    lurna.layer_a.file = "layer_rings_png";
    lurna.named_paremters_have_been_updated();
    ASSERT_TRUE (lurna.layer_a.image.image.isValid());
    // The pixel data address identifies the decoded picture; later checks compare against it to
    // see that nothing replaced it.
    const auto* pixels = lurna.layer_a.image.image.getPixelData();
    EXPECT_FALSE (lurna.layer_b.image.image.isValid()) << "an empty name loads nothing";

    // An unknown name is logged on every update, even when unchanged, and the loaded picture and
    // its name stay in place.
    lurna.layer_a.file = "no_such_picture_png";
    lurna.named_paremters_have_been_updated();
    lurna.named_paremters_have_been_updated();
    EXPECT_EQ (test::count_in_log (message), before + 2);
    EXPECT_EQ (lurna.layer_a.image.image.getPixelData(), pixels);
    EXPECT_EQ (lurna.layer_a.image.name, "layer_rings_png");

    lurna.layer_a.file = "";
    lurna.named_paremters_have_been_updated();
    EXPECT_EQ (lurna.layer_a.image.image.getPixelData(), pixels);
    EXPECT_EQ (test::count_in_log (message), before + 2);

    // A copy shares the decoded picture.
    auto copy = lurna.clone();
    EXPECT_EQ (dynamic_cast<LurnaSliderStyle&> (*copy).layer_a.image.image.getPixelData(), pixels);
}

TEST_F (LayeredImages, OrbOnlyWithRoutedModulationAtTheModulatedValue)
{
    // 100 x 200 at 0.3: grab rows 137..140; the orb (12 wide) at the fader's left edge.
    SliderWidget slider (nullptr, &lurna);
    auto p = param ("crv_gain");
    // The 12-pixel orb's centre travels over 200 - 12 rows, 6 below its top: m 0.7 gives 0.3 * 188
    // + 6 = 62.4, truncated to 62, and m 0 gives 194.
    const auto orb_centre_row = [] (float m) { return (int) ((1.0f - m) * (200.0f - 12.0f) + 6.0f); };

    // An orb shows only when the computer has at least one pair. Offsets 0.4, -0.3 and 0.7 from
    // 0.3 give m 0.7, 0 and 1 after clamping.
    const struct
    {
        int pairs;
        float offset;
        bool selected;
        bool orb;
    } cases[] = {
        { 0, 0.4f, false, false }, { 1, 0.4f, false, true }, { 1, -0.3f, false, true },
        { 1, 0.7f, false, true },  { 2, 0.2f, true, true },  { 0, 0.2f, true, false },
    };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        const auto source = std::make_shared<test::TestModSrc> ("lfo");
        p->modulated_value.offset_computer.set_next (
            c.pairs == 0   ? std::make_shared<ModValueOffsetComputer>()
            : c.pairs == 1 ? test::make_computer ({ { source, 0.5f } })
                           : test::make_computer ({ { source, 0.5f }, { nullptr, 0.2f } }));
        slider._selected = c.selected;

        const auto image = paint_bound (slider, "crv_gain", 100, 200, 0.3f, c.offset);
        images.add (image);
        const auto label = juce::String (c.pairs) + " pairs, offset " + juce::String (c.offset);
        const float m = juce::jlimit (0.0f, 1.0f, 0.3f + c.offset);
        const auto orb_colour = c.selected ? selected : gold;

        EXPECT_EQ (image.getPixelAt (26, orb_centre_row (m)) == orb_colour, c.orb) << label;
        if (! c.selected)
        {
            // Not checked when selected: at 0.3 the orb row is 137, inside grab rows 137..140, and
            // a selected grab has the same colour as a selected orb.
            EXPECT_NE (image.getPixelAt (26, orb_centre_row (0.3f)), orb_colour) << label << ": not at the value";
        }
        EXPECT_EQ (image.getPixelAt (10, orb_centre_row (m)), back) << label << ": never in the orb column";
        EXPECT_EQ (image.getPixelAt (60, 138), c.selected ? selected : grab) << label;
        if (! c.orb && ! c.selected)
        {
            EXPECT_EQ (test::count_near (image, gold, 0), 0) << label;
        }
    }
    test::write_png (test::side_by_side (images), "lurna_orb");
}

TEST_F (LayeredImages, OrbColumnShareSplitsTheWidth)
{
    // The fader starts at share * width and keeps the rest, so 0.2 of 100 gives x 20 and width 80.
    // Shares outside 0..1 are not clamped: 1.5 starts at 150 with zero width, and -0.1 starts at
    // -10 with width 110.
    const struct
    {
        float share;
        juce::Rectangle<float> fader;
    } cases[] = {
        { 0.0f, { 0, 0, 100, 200 } },   { 0.2f, { 20, 0, 80, 200 } }, { 1.0f, { 100, 0, 0, 200 } },
        { 1.5f, { 150, 0, 0, 200 } },   { -0.1f, { -10, 0, 110, 200 } },
    };
    for (const auto& c : cases)
    {
        SliderWidget slider (nullptr, &lurna);
        auto& s = style (slider);
        s.orb_area_w = c.share;
        // The linear style asked for here does not stay; the slider is expected to report rotary
        // drag after sizing.
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setSize (100, 200);
        EXPECT_EQ (s.drawing_rect, c.fader) << c.share;
        EXPECT_EQ (s.whole_rect, juce::Rectangle<float> (0, 0, 100, 200)) << c.share;
        EXPECT_TRUE (s.taller_than_wide) << c.share;
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << c.share;
    }

    // Wide as well: the flag is always set.
    SliderWidget wide (nullptr, &lurna);
    wide.setSize (200, 50);
    EXPECT_TRUE (style (wide).taller_than_wide);
}
} // namespace ormo
