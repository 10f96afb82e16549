/*
 * Tests a fast turn-based cosine and sine, and the generative slider styles that draw figures from
 * a parameter's value and its modulated value. The fixture builds on StyledSliders: it looks up
 * colours by name, samples pixels by radius and angle around the centre of a 100 x 100 slider and
 * reads back the points of a drawn path. It also makes sliders whose bar colour is set to gold, so
 * the figure can be found by colour. Each test derives expected positions from the drawing-area
 * sizes stated in its comments, then checks pixels, path points or painted bounds, and writes a
 * PNG of the pictures.
 */
#include "widgets/styles/GenerativeSliderStyles.h"
#include "widgets/styles/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** 100 x 100 sliders: the drawing area is (2.5, 2.5, 95, 95), W = 95, the centre
    (50, 50); the inner square's circle has radius 43.7. */
struct Generative : test::StyledSliders
{
    Generative()
    {
        gold = colour ("gold");
        value_colour = colour ("bar_slider_val");
        grab = colour ("bar_slider_grab");
    }

    static juce::Colour at (const juce::Image& image, float radius, float angle)
    {
        // Every polar sample is taken around the fixed centre (50, 50), which matches the 100 x
        // 100 sliders used with it.
        return test::pixel_at (image, { 50.0f, 50.0f }, radius, angle);
    }

    /** The points of a path of one line through them, in order. */
    static juce::Array<juce::Point<float>> points_of (const juce::Path& path)
    {
        juce::Array<juce::Point<float>> points;
        for (juce::Path::Iterator i (path); i.next();)
        {
            // Only the first element may be something other than lineTo (the subpath's start); any
            // later move, curve or close fails the test.
            EXPECT_TRUE (i.elementType == juce::Path::Iterator::lineTo || points.isEmpty()) << "one line through all points";
            // The start point is recorded as well, so a path through n points gives n entries.
            points.add ({ i.x1, i.y1 });
        }
        return points;
    }

    /** A slider of the style with its figure in gold. */
    template <typename Style>
    std::unique_ptr<SliderWidget> gold_slider (const Style& style)
    {
        auto slider = std::make_unique<SliderWidget> (nullptr, &style);
        // The figure is drawn in the bar colour, so naming it gold lets pixel checks compare
        // against the fixture's gold.
        slider->bar_clr.set_name ("gold");
        return slider;
    }

    juce::Colour gold, value_colour, grab;
};
} // namespace

TEST (FastCosine, WithinThreeThousandthsOfTheTrueCosineAndSine)
{
    float worst_cos = 0.0f, worst_sin = 0.0f;
    // t runs from -1 to 2 turns in thousandths, 3001 samples over three full periods, including
    // negative turns.
    for (int i = -1000; i <= 2000; ++i)
    {
        const float t = (float) i / 1000.0f;
        worst_cos = juce::jmax (worst_cos, std::abs (fast_cos_turns (t) - std::cos (2.0f * pi * t)));
        worst_sin = juce::jmax (worst_sin, std::abs (fast_sin_turns (t) - std::sin (2.0f * pi * t)));
    }
    EXPECT_LE (worst_cos, 0.003f);
    EXPECT_LE (worst_sin, 0.003f);
    // A nonzero worst error shows the functions are not just calling the standard ones.
    EXPECT_GT (worst_cos, 0.0f) << "a polynomial, not the library";
}

TEST_F (Generative, ColourDotRingOutsideOrInBlackAndAlphaFollowsTheModulatedValue)
{
    // D = 0.96 W = 91.2; the dot's diameter follows m, the ring's v, from 0.15 D to D.
    // The ring is the dot's colour (with its alpha) while larger than the dot, else black.
    const juce::Colour black (0xff000000);
    // z = 0 gives 0.15 x 45.6 = 6.84, z = 0.5 gives 0.575 x 45.6 = 26.22, and z = 1 gives 45.6.
    const auto radius = [] (float z) { return (0.15f + 0.85f * z) * 91.2f / 2.0f; };
    const struct
    {
        float v, offset, alpha0, alpha1;
        int dot_alpha;
        bool black_ring;
    } cases[] = {
        { 0.5f, -0.3f, 1.0f, 1.0f, 255, false }, { 0.5f, 0.3f, 1.0f, 1.0f, 255, true }, { 0.5f, 0.0f, 1.0f, 1.0f, 255, true },
        { 0.25f, 0.0f, 0.0f, 1.0f, 64, true },   { 1.0f, 0.0f, 0.0f, 1.0f, 255, true }, { 0.5f, 0.5f, 0.0f, 0.5f, 128, true },
        { 0.5f, -0.5f, 0.0f, 1.0f, 0, false },   { 0.5f, -0.2f, 0.0f, 1.0f, 77, false },
    };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        ColourDotStyle style;
        style.alpha0 = c.alpha0;
        style.alpha1 = c.alpha1;
        auto slider = gold_slider (style);
        const auto image = paint_bound (*slider, "crv_gain", 100, 100, c.v, c.offset);
        images.add (image);
        // Clamped as the dot is: 0.5 + 0.5 = 1 and 0.5 - 0.5 = 0.
        const float m = juce::jlimit (0.0f, 1.0f, c.v + c.offset);
        const auto label = juce::String (c.v) + " + " + juce::String (c.offset);

        const auto dot = image.getPixelAt (50, 50);
        EXPECT_NEAR (dot.getAlpha(), c.dot_alpha, 1) << label;
        if (c.dot_alpha > 0)
        {
            // The colour is compared at full alpha, so partly transparent dots are still checked
            // for hue.
            EXPECT_TRUE (test::near_colour (dot.withAlpha ((juce::uint8) 255), gold, 4)) << label;
        }
        const auto ring = at (image, radius (c.v), 0.7f);
        if (c.black_ring)
            EXPECT_EQ (ring, black) << label;
        else
            EXPECT_NEAR (ring.getAlpha(), c.dot_alpha, 1) << label << ": the ring in the dot's colour";
        // Checked only when at least 4 pixels separate dot and ring. For 0.5 - 0.3, the ring is at
        // 26.22 and the dot at 14.59, so the sample at 20.4 must be fully transparent.
        if (radius (c.v) > radius (m) + 4.0f)
        {
            EXPECT_EQ (at (image, (radius (c.v) + radius (m)) / 2.0f, 2.0f).getAlpha(), 0) << label << ": between dot and ring";
        }
    }
    test::write_png (test::side_by_side (images), "clr_dot");
}

TEST_F (Generative, MoireSecondGratingCoversTheFirstAtTheMiddle)
{
    // Lines stand at 6.3 + i x 87.4 / n_lines for i below trunc (n_lines). At 0.5
    // the second grating lies on them; turned, it crosses between them.
    const auto strays = [] (const juce::Image& image, float n_lines)
    {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
            {
                // The pixel centre's distance from the first line, in units of the line spacing;
                // the nearest whole number is the nearest line's index.
                const float offset = ((float) x + 0.5f - 6.3f) / (87.4f / n_lines);
                const float to_line = std::abs (offset - std::round (offset)) * 87.4f / n_lines;
                const bool on_a_line = to_line < 1.5f && std::round (offset) >= 0.0f && std::round (offset) < std::floor (n_lines);
                n += ! on_a_line && image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            }
        return n;
    };
    juce::Array<juce::Image> images;
    // 8.5 tests a fractional count of lines; 5 tests a wider spacing of 17.48.
    for (const float n_lines : { 8.0f, 8.5f, 5.0f })
    {
        MoireLinesStyle style;
        style.n_lines = n_lines;
        auto slider = gold_slider (style);
        const auto middle = paint_bound (*slider, "crv_gain", 100, 100, 0.5f);
        // 0.3 is away from the middle, where the second grating is expected to be turned off the
        // first.
        const auto turned = paint_bound (*slider, "crv_gain", 100, 100, 0.3f);
        images.add (middle);
        images.add (turned);

        const float spacing = 87.4f / n_lines;
        for (int i = 1; i < (int) n_lines; ++i)
        {
            const float x = 6.3f + (float) i * spacing;
            int sum = 0;
            for (int px = (int) std::floor (x - 1.5f); px <= (int) std::floor (x + 1.5f); ++px)
                sum += middle.getPixelAt (px, 50).getAlpha();
            EXPECT_GT (sum, 200) << n_lines << ": line " << i;
        }
        EXPECT_EQ (strays (middle, n_lines), 0) << n_lines << ": only the lines of the first grating, " << (int) n_lines << " of them";
        // More than 100 stray pixels shows the turned grating draws outside the first grating's
        // lines.
        EXPECT_GT (strays (turned, n_lines), 100) << n_lines << ": the turned grating";
    }
    test::write_png (test::side_by_side (images), "moire_lines");
}

TEST_F (Generative, SpiralPointsAndReach)
{
    const struct
    {
        float n_points, n_circles, m;
        int points; // after the centre
    } cases[] = {
        { 20.0f, 8.0f, 1.0f, 21 }, { 100.0f, 8.0f, 0.0f, 31 }, { 100.0f, 8.0f, 1.0f, 101 }, { 100.0f, 8.0f, 0.5f, 66 },
        { -100.0f, 8.0f, 1.0f, 0 }, { -100.0f, 8.0f, 0.0f, 31 }, { 0.0f, 8.0f, 0.5f, 0 },  { 10.0f, 3.0f, 1.0f, 11 },
    };
    for (const auto& c : cases)
    {
        SpiralStyle style;
        style.n_points = c.n_points;
        style.n_circles = c.n_circles;
        SliderWidget slider (nullptr, &style);
        slider.setSize (100, 100);
        const auto points = points_of (style_of<SpiralStyle> (slider).spiral (c.m));
        const auto label = juce::String (c.n_points) + " points at " + juce::String (c.m);
        // The path also holds the centre, hence one more than the count after it.
        ASSERT_EQ (points.size(), c.points + 1) << label;
        EXPECT_EQ (points[0], juce::Point<float> (50.0f, 50.0f)) << label;
        if (c.points > 0)
        {
            // The last point's radius: (points - 1) x (W / 2) / n_points.
            const float reach = (float) (c.points - 1) * 47.5f / c.n_points;
            EXPECT_NEAR (points.getLast().getDistanceFrom ({ 50.0f, 50.0f }), std::abs (reach), 0.01f * std::abs (reach) + 0.01f) << label;
        }
    }

    // At 0 the spiral reaches 30 / n_points of the radius, at 1 the edge.
    juce::Array<juce::Image> images;
    for (const float m : { 0.0f, 0.5f, 1.0f })
    {
        SpiralStyle style;
        auto slider = gold_slider (style);
        images.add (paint_bound (*slider, "crv_gain", 100, 100, m));
    }
    test::write_png (test::side_by_side (images), "spiral");
}

TEST_F (Generative, StarMorphsFromOctagonThroughCrossToStar)
{
    // R = 47.5. The octagon's sides come no nearer the centre than 0.92 R; the
    // cross is the two axes; the star's lines touch the circle of 0.38 R at
    // 22.5 degrees and every 45 degrees on. All turned by 3.14 m.
    const struct
    {
        float m;
        bool spokes, star_lines;
    } cases[] = { { 0.0f, false, false }, { 0.5f, true, false }, { 1.0f, false, true } };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        StarStyle style;
        auto slider = gold_slider (style);
        const auto image = paint_bound (*slider, "crv_gain", 100, 100, c.m);
        images.add (image);
        const float turn = 3.14f * c.m;
        // At radius 24 along the four turned axes, only the cross at 0.5 is expected to be
        // strongly painted.
        for (const float a : { 0.0f, 0.5f * pi, pi, 1.5f * pi })
            EXPECT_EQ (at (image, 24.0f, a + turn).getAlpha() > 200, c.spokes) << c.m << " towards " << a;
        // 0.125 pi, 0.375 pi, 1.125 pi and 1.625 pi are 22.5, 67.5, 202.5 and 292.5 degrees, where
        // the star's lines touch 0.38 R.
        for (const float a : { 0.125f * pi, 0.375f * pi, 1.125f * pi, 1.625f * pi })
            EXPECT_EQ (at (image, 0.383f * 47.5f, a + turn).getAlpha() > 100, c.star_lines) << c.m << " towards " << a;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom ({ 50.0f, 50.0f }) < 0.9f * 47.5f - 1.0f && c.m == 0.0f)
                {
                    ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "the octagon leaves its inside empty at " << x << "," << y;
                }
        // Every figure reaches the circle on the axes.
        EXPECT_GT (at (image, 47.0f, turn + 0.5f * pi).getAlpha(), 100) << c.m;
    }
    test::write_png (test::side_by_side (images), "star");
}

TEST_F (Generative, RosePointCountAndNothingForNoPoints)
{
    // No points: its one point would lie nowhere (the step divides by zero) and is left out.
    for (const auto& [n_points, count] : { std::pair<float, int> { 0.0f, 0 }, { 2.5f, 3 }, { 100.0f, 101 }, { -1.0f, 0 } })
    {
        RoseStyle style;
        style.n_points = n_points;
        SliderWidget slider (nullptr, &style);
        slider.setSize (100, 100);
        EXPECT_EQ (points_of (style_of<RoseStyle> (slider).rose (0.5f)).size(), count) << n_points;
    }

    RoseStyle none;
    none.n_points = 0.0f;
    auto empty = gold_slider (none);
    // With no points nothing is painted at all, not even a stray dot at the centre.
    EXPECT_TRUE (test::painted_bounds (paint_bound (*empty, "crv_gain", 100, 100, 0.5f)).isEmpty());

    juce::Array<juce::Image> images;
    for (const float m : { 0.0f, 0.5f, 1.0f })
    {
        RoseStyle style;
        auto slider = gold_slider (style);
        const auto image = paint_bound (*slider, "crv_gain", 100, 100, m);
        images.add (image);
        const auto bounds = test::painted_bounds (image);
        EXPECT_GT (bounds.getWidth(), 40) << m;
        // The figure must be wider than 40 pixels and stay inside the square from 5 to 95.
        EXPECT_TRUE (juce::Rectangle<int> (5, 5, 90, 90).contains (bounds)) << m << ": within the inner circle";
    }
    test::write_png (test::side_by_side (images), "rose");
}

TEST_F (Generative, IrisPointerTurnsOnceOverTheRange)
{
    // "iris_pos_ring_clr" is not in the colour table: opaque red.
    const juce::Colour iris (0xffff0000);
    const juce::Colour black (0xff000000);
    juce::Array<juce::Image> images;
    // The pointer is expected at the top at 0 and 1 and at the bottom at 0.5; all three are
    // painted with an offset of 0.3.
    for (const auto& [v, up] : { std::pair<float, bool> { 0.0f, true }, { 0.5f, false }, { 1.0f, true } })
    {
        IrisPosStyle style;
        auto slider = gold_slider (style);
        const auto image = paint_bound (*slider, "crv_gain", 100, 100, v, 0.3f);
        images.add (image);
        EXPECT_EQ (image.getPixelAt (50, 25), up ? gold : iris) << v;
        EXPECT_EQ (image.getPixelAt (50, 75), up ? iris : gold) << v;
        // (44, 50) lies just left of the centre, inside the black pupil, while (25, 50) is on the
        // iris ring.
        EXPECT_EQ (image.getPixelAt (44, 50), black) << v << ": the pupil";
        EXPECT_EQ (image.getPixelAt (25, 50), iris) << v;
        EXPECT_TRUE (test::near_colour (at (image, 43.7f, 1.0f), gold, 2)) << v << ": the outline";
    }
    test::write_png (test::side_by_side (images), "irispos");
}

TEST_F (Generative, TiltFillFollowsTheModulatedValueAndTheOutlineTheValue)
{
    // The half disc's round side points right; turned by 162 degrees at 0 and by
    // 18 at 1, it points towards 252 and 108 degrees from the top.
    const auto facing = [] (float z) { return 0.5f * pi + TiltStyle::tilt_angle (z); };
    const struct
    {
        float v, offset;
    } cases[] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.5f, 0.0f }, { 0.5f, 0.4f } };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        TiltStyle style;
        auto slider = gold_slider (style);
        const auto image = paint_bound (*slider, "crv_gain", 100, 100, c.v, c.offset);
        images.add (image);
        // The modulated value is not clamped here; the cases keep it within 0 to 1, as 0.5 + 0.4 =
        // 0.9.
        const float m = c.v + c.offset;
        const auto label = juce::String (c.v) + " + " + juce::String (c.offset);
        EXPECT_EQ (at (image, 20.0f, facing (m)), gold) << label;
        EXPECT_EQ (at (image, 20.0f, facing (m) + pi).getAlpha(), 0) << label;
        // The outline's round side follows the unmodulated value, so with an offset fill and
        // outline point different ways.
        EXPECT_EQ (at (image, 43.7f, facing (c.v)), grab) << label << ": the outline's round side";
    }
    test::write_png (test::side_by_side (images), "tilt");
}

TEST_F (Generative, PanShowsOneCircleAtEitherEnd)
{
    // D = 66.5; the circles' centres lie 23.3 left and right of the middle.
    const auto top_of = [] (const juce::Image& image, float cx, float diameter)
    { return image.getPixelAt ((int) cx, (int) (50.0f - diameter / 2.0f)); };
    const struct
    {
        float m;
        float left, right; // diameters
    } cases[] = { { 0.0f, 66.5f, 0.0f }, { 0.5f, 66.5f, 66.5f }, { 1.0f, 0.0f, 66.5f }, { 0.25f, 66.5f, 33.25f } };
    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        PanStyle style;
        auto slider = gold_slider (style);
        const auto image = paint_bound (*slider, "crv_gain", 100, 100, c.m);
        images.add (image);
        for (const auto& [cx, diameter] : { std::pair<float, float> { 26.7f, c.left }, { 73.3f, c.right } })
        {
            if (diameter > 0.0f)
                EXPECT_GT (top_of (image, cx, diameter).getAlpha(), 200) << c.m << " at " << cx;
            else
                EXPECT_EQ (image.getPixelAt ((int) cx, 50).getAlpha(), 0) << c.m << ": no dot for no circle at " << cx;
        }
    }
    test::write_png (test::side_by_side (images), "pan");
}

TEST_F (Generative, GainWedgeSmallestBelowThreeHundredthsAndItsGradient)
{
    // 60 x 120: the drawing area (1.5, 3, 57, 114); the wedge at 1 begins 14.4 down.
    const auto wedge_at = [&] (float v)
    {
        GainStyle style;
        auto slider = gold_slider (style);
        return paint_unbound (*slider, 60, 120, v);
    };
    const auto smallest = wedge_at (0.03f);
    // Values of 0 and 0.02 draw exactly the 0.03 wedge, so that wedge is the smallest, while 0.05
    // already differs.
    EXPECT_TRUE (test::same_picture (wedge_at (0.0f), smallest));
    EXPECT_TRUE (test::same_picture (wedge_at (0.02f), smallest));
    EXPECT_FALSE (test::same_picture (wedge_at (0.05f), smallest));

    // The gradient runs from the wedge's top at 1 (row 14.4) to its apex (105.6):
    // top_clr at 0, bot_clr from 1 - db0 on.
    const auto top = colour ("red");
    const auto bottom = colour ("green");
    const auto gradient_at = [&] (float db0, float row)
    {
        // 91.2 is the run from 14.4 to 105.6. Row 40 gives (40.5 - 14.4) / 91.2 = 0.286. With db0
        // 0.7 the stop is 0.3, so that row is 0.954 of the way to bottom_clr.
        const float position = (row + 0.5f - 14.4f) / 91.2f;
        const float stop = 1.0f - db0;
        return position >= stop ? bottom : top.interpolatedWith (bottom, position / stop);
    };
    // The wedges at 0 and 0.5 lead the PNG so their sizes can be compared by eye.
    juce::Array<juce::Image> images { wedge_at (0.0f), wedge_at (0.5f) };
    // db0 of 1 puts the stop at 0, so every row checked is the bottom colour; db0 of 0 gives a
    // plain linear blend.
    for (const float db0 : { 0.0f, 0.7f, 1.0f, 0.3f })
    {
        GainStyle style;
        style.db0 = db0;
        auto slider = gold_slider (style);
        const auto image = paint_bound (*slider, "crv_gain", 60, 120, 1.0f);
        images.add (image);
        for (const int row : { 17, 40, 80 }) // clear of the outline near the apex
            EXPECT_TRUE (test::near_colour (image.getPixelAt (30, row), gradient_at (db0, (float) row), 3)) << db0 << " row " << row;
    }
    test::write_png (test::side_by_side (images), "gain");
}

TEST_F (Generative, SquareAreaCentredWithAMarginAndGainFollowingTheShape)
{
    // Only the background in gold: the circle fills the drawing area.
    const struct
    {
        int w, h;
        juce::Rectangle<int> square, gain;
    } sizes[] = {
        { 120, 60, { 31, 1, 58, 58 }, { 3, 1, 114, 58 } },
        { 60, 120, { 1, 31, 58, 58 }, { 1, 3, 58, 114 } },
    };
    std::vector<std::unique_ptr<ISliderStyle>> styles;
    // Every style is made through the keyword factory, so the check also covers each keyword's
    // mapping.
    for (const char* keyword : { "clr_dot", "moire_lines", "spiral", "star", "spread", "rose", "irispos", "tilt", "pan", "gain" })
        styles.push_back (ISliderStyle::create (keyword));

    juce::Array<juce::Image> images;
    for (const auto& size : sizes)
        for (const auto& style : styles)
        {
            SliderWidget slider (nullptr, style.get());
            style_of<GenerativeSliderStyle> (slider).back.set_name ("gold");
            // Bar and grab are made invisible so that only the gold background counts towards the
            // painted bounds.
            slider.bar_clr.set_name ("invisible");
            slider.grab_clr.set_name ("invisible");
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            const auto image = paint_unbound (slider, size.w, size.h, 1.0f);
            images.add (image);
            const bool gain = style->get_style_name() == "gain";
            // The square is centred: in 120 x 60, (120 - 58) / 2 = 31 and (60 - 58) / 2 = 1, with
            // a one-pixel margin across. Gain fills 114 x 58 instead.
            EXPECT_EQ (test::painted_bounds (image), gain ? size.gain : size.square) << style->get_style_name() << " " << size.w << "x" << size.h;
            EXPECT_EQ (slider._style->taller_than_wide, false) << "the flag is left alone";
        }
    test::write_png (test::side_by_side (images), "generative_areas");
}
} // namespace ormo
