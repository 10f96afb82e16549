#include "foundation/TheLog.h"
#include "support/LogReader.h"
#include "widgets/styles/StyleTestSupport.h"
#include "widgets/styles/VendralStyle.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
/** 60 x 200 sliders: grab and line thickness 4 pixels each by default, so the value
    line lies at 6 + (1 - v) x 194. */
struct ImageFader : test::StyledSliders
{
    ImageFader() { fader.image = "fader_hills_png"; }

    static VendralStyle& style (SliderWidget& slider) { return style_of<VendralStyle> (slider); }

    static float line_at (float v) { return 6.0f + (1.0f - v) * 194.0f; }

    /** The display image's colour at a fractional row (rows blended as drawn). */
    static juce::Colour display_at (const juce::Image& display, int x, float row)
    {
        const int r0 = juce::jlimit (0, display.getHeight() - 1, (int) std::floor (row));
        const int r1 = juce::jmin (display.getHeight() - 1, r0 + 1);
        return display.getPixelAt (x, r0).interpolatedWith (display.getPixelAt (x, r1), row - std::floor (row));
    }

    juce::SharedResourcePointer<TheLog> log;
    VendralStyle fader;
};
} // namespace

TEST_F (ImageFader, ValueLineImageAndOpacity)
{
    SliderWidget with_image (nullptr, &fader), without (nullptr, &fader);
    style (without).image = "";

    const struct
    {
        float v, opacity;
    } cases[] = { { 1.0f, 1.0f }, { 0.5f, 0.5f }, { 0.1f, 0.1f }, { 0.05f, 0.1f }, { 0.0f, 0.1f } };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        const auto image = paint_bound (with_image, "crv_gain", 60, 200, c.v);
        const auto under = paint_bound (without, "crv_gain", 60, 200, c.v);
        images.add (image);
        const auto& display = style (with_image).display_image;
        ASSERT_EQ (display.getBounds(), juce::Rectangle<int> (0, 0, 60, 200));
        const float yv = line_at (c.v);

        // Nothing above the line and ring (both 4 thick, the ring 4 wide about the line).
        for (int y = 0; y < (int) yv - 4; ++y)
            for (const int x : { 0, 30, 59 })
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << c.v << " at " << x << "," << y;

        // Below the line: the image over what is there without it, at the opacity.
        for (const int x : { 3, 29, 56 })
            for (const float below : { 6.0f, 40.0f, 100.0f }) // clear of line and ring
            {
                const int y = (int) (yv + below);
                if (y >= 200)
                    continue;
                const auto shown = display_at (display, x, (float) y + 0.5f - yv - 0.5f);
                const auto u = under.getPixelAt (x, y);
                const auto p = image.getPixelAt (x, y);
                const auto expected = u.interpolatedWith (shown, c.opacity);
                EXPECT_TRUE (test::near_colour (p, expected, 3)) << c.v << " at " << x << "," << y;
            }
    }
    test::write_png (test::side_by_side (images), "vendral_values");

    // At 1 the image's lowest G/2 + T rows lie below the slider; at 0 it is out of view.
    const auto top = paint_bound (with_image, "crv_gain", 60, 200, 1.0f);
    EXPECT_TRUE (test::near_colour (top.getPixelAt (20, 199), style (with_image).display_image.getPixelAt (20, 193), 2));
    const auto bottom = paint_bound (with_image, "crv_gain", 60, 200, 0.0f);
    for (int y = 0; y < 196; ++y)
        ASSERT_EQ (bottom.getPixelAt (20, y).getAlpha(), 0) << y;
}

TEST_F (ImageFader, LinesAreNeverThinnerThanOnePixel)
{
    // The line's upper half lies over nothing: the alpha above the line adds up to
    // half its thickness.
    const struct
    {
        float thick;
        float line;
    } cases[] = { { 0.0f, 1.0f }, { 0.001f, 1.0f }, { 0.005f, 1.0f }, { 0.01f, 2.0f }, { 0.02f, 4.0f } };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        SliderWidget slider (nullptr, &fader);
        style (slider).thick = c.thick;
        style (slider).image = "";
        const auto image = paint_bound (slider, "crv_gain", 60, 200, 1.0f);
        images.add (image);
        const float yv = 2.0f + c.line;
        int alpha = 0;
        for (int y = 0; (float) y + 1.0f <= yv; ++y)
            alpha += image.getPixelAt (5, y).getAlpha();
        EXPECT_NEAR (alpha, 255.0f * c.line / 2.0f, 8.0f) << c.thick;
        EXPECT_EQ (image.getPixelAt (5, (int) (yv + c.line)).getAlpha(), 255) << c.thick << ": the dark region";
    }
    test::write_png (test::side_by_side (images), "vendral_thickness");
}

TEST_F (ImageFader, ResamplesOncePerSizeAtTheNextPaint)
{
    SliderWidget slider (nullptr, &fader);
    auto& s = style (slider);
    paint_bound (slider, "crv_gain", 60, 200, 0.5f);
    test::snapshot (slider);
    EXPECT_EQ (s.resamplings, 1);
    EXPECT_EQ (s.display_image.getBounds(), juce::Rectangle<int> (0, 0, 60, 200));
    EXPECT_EQ (s.source_image.getBounds(), juce::Rectangle<int> (0, 0, 1024, 699));

    slider.setSize (80, 240);
    EXPECT_EQ (s.resamplings, 1) << "not before the next paint";
    test::snapshot (slider);
    test::snapshot (slider);
    EXPECT_EQ (s.resamplings, 2);
    EXPECT_EQ (s.display_image.getBounds(), juce::Rectangle<int> (0, 0, 80, 240));

    // No area: nothing to resample to; the kept image is used again afterwards.
    juce::Image canvas (juce::Image::ARGB, 4, 4, true);
    for (const auto& size : { juce::Point<int> (0, 240), juce::Point<int> (80, 0), juce::Point<int> (80, 240) })
    {
        slider.setSize (size.x, size.y);
        juce::Graphics g (canvas);
        slider.paint (g);
    }
    EXPECT_EQ (s.resamplings, 2);
    EXPECT_EQ (s.display_image.getBounds(), juce::Rectangle<int> (0, 0, 80, 240));

    // A copy shares both images.
    auto copy = s.clone();
    EXPECT_EQ (dynamic_cast<VendralStyle&> (*copy).display_image.getPixelData(), s.display_image.getPixelData());
}

TEST_F (ImageFader, NamesAreTakenUpAtTheNextPaintAndTriedOnce)
{
    SliderWidget slider (nullptr, &fader), never (nullptr, &fader);
    style (never).image = "";
    auto& s = style (slider);
    paint_bound (slider, "crv_gain", 60, 200, 0.7f);
    ASSERT_TRUE (s.display_image.isValid());

    // An empty name removes the image at the next paint.
    s.image = "";
    EXPECT_TRUE (s.display_image.isValid());
    const auto emptied = test::snapshot (slider);
    EXPECT_FALSE (s.display_image.isValid());
    EXPECT_FALSE (s.source_image.isValid());
    EXPECT_TRUE (test::same_picture (emptied, paint_bound (never, "crv_gain", 60, 200, 0.7f)));

    // An unknown name: logged at the first paint only, no image.
    const juce::String message = "Can't access binary image 'no_such_picture_png'";
    const int before = test::count_in_log (message);
    s.image = "no_such_picture_png";
    for (int i = 0; i < 3; ++i)
        test::snapshot (slider);
    EXPECT_EQ (test::count_in_log (message), before + 1);
    EXPECT_FALSE (s.display_image.isValid());
    EXPECT_EQ (s.loaded_name, "no_such_picture_png");

    // Back to a picture: taken up again.
    s.image = "fader_wave_png";
    test::snapshot (slider);
    EXPECT_EQ (s.source_image.getBounds(), juce::Rectangle<int> (0, 0, 663, 232));
    EXPECT_EQ (s.display_image.getBounds(), juce::Rectangle<int> (0, 0, 60, 200));
}

TEST_F (ImageFader, UnboundSliderDrawsTheSamePictureAtItsProportion)
{
    SliderWidget bound (nullptr, &fader), unbound (nullptr, &fader);
    for (const float v : { 0.2f, 0.7f })
        EXPECT_TRUE (test::same_picture (paint_bound (bound, "crv_gain", 60, 200, v, 0.3f), paint_unbound (unbound, 60, 200, v))) << v;
}
} // namespace ormo
