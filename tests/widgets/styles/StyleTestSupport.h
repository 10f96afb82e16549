#pragma once

#include "widgets/WidgetTestSupport.h"
#include "widgets/SliderWidget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ormo::test
{
/** Whether two colours differ by at most the tolerance per channel. */
inline ::testing::AssertionResult near_colour (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const auto d = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    if (d (actual.getRed(), expected.getRed()) <= tolerance && d (actual.getGreen(), expected.getGreen()) <= tolerance
        && d (actual.getBlue(), expected.getBlue()) <= tolerance && d (actual.getAlpha(), expected.getAlpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
}

/** The disabled look as the colour rules give it: each channel times 1 / 1.4, truncated. */
inline juce::Colour darker_by_rule (juce::Colour c)
{
    const auto scale = [] (juce::uint8 v) { return (juce::uint8) ((float) v / 1.4f); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}

/** Red, green and blue all the largest of the three, then darker by the rule. */
inline juce::Colour grey_by_rule (juce::Colour c)
{
    const auto m = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    return darker_by_rule (juce::Colour (m, m, m, c.getAlpha()));
}

/** The pixel at a distance from a centre in a direction, clockwise from the top
    in radians. */
inline juce::Colour pixel_at (const juce::Image& image, juce::Point<float> centre, float radius, float angle)
{
    const auto x = centre.x + radius * std::sin (angle);
    const auto y = centre.y - radius * std::cos (angle);
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
}

/** Calls f (x, y, colour) for every pixel, reading the image once. */
template <typename F>
void for_each_pixel (const juce::Image& image, F&& f)
{
    juce::Image copy (image);
    const juce::Image::BitmapData pixels (copy, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            f (x, y, pixels.getPixelColour (x, y));
}

/** The smallest rectangle of pixels that are not transparent. */
inline juce::Rectangle<int> painted_bounds (const juce::Image& image)
{
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
    for_each_pixel (image,
                    [&] (int x, int y, juce::Colour c)
                    {
                        if (c.getAlpha() == 0)
                            return;
                        x0 = juce::jmin (x0, x);
                        y0 = juce::jmin (y0, y);
                        x1 = juce::jmax (x1, x);
                        y1 = juce::jmax (y1, y);
                    });
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1);
}

/** How many pixels are within the tolerance of the colour. */
inline int count_near (const juce::Image& image, juce::Colour colour, int tolerance = 1)
{
    int n = 0;
    for_each_pixel (image, [&] (int, int, juce::Colour c) { n += near_colour (c, colour, tolerance) ? 1 : 0; });
    return n;
}

/** Whether two pictures have the same size and pixels. */
inline bool same_picture (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    juce::Image copy (b);
    const juce::Image::BitmapData other (copy, juce::Image::BitmapData::readOnly);
    bool same = true;
    for_each_pixel (a, [&] (int x, int y, juce::Colour c) { same = same && c == other.getPixelColour (x, y); });
    return same;
}

/** A kick model for styled sliders: a slider with a copy of a style, bound to a
    parameter at a position and modulated by an offset, painted at its size. */
struct StyledSliders : WidgetModel
{
    /** The slider's own copy of its style. */
    template <typename Style>
    static Style& style_of (SliderWidget& slider)
    {
        auto* style = dynamic_cast<Style*> (slider._style.get());
        EXPECT_NE (style, nullptr);
        return *style;
    }

    juce::Image paint_bound (SliderWidget& slider, const juce::String& id, int w, int h, float v, float offset = 0.0f)
    {
        auto p = param (id);
        p->float_value->set_value_01_wo_um (v);
        p->modulated_value.agg_offset.set (offset);
        slider.sync_to (p, nullptr);
        slider.setSize (w, h);
        return snapshot (slider);
    }

    /** An unbound slider at a proportion of its own range 0..1. */
    static juce::Image paint_unbound (SliderWidget& slider, int w, int h, float v)
    {
        slider.setRange (0.0, 1.0);
        slider.setValue ((double) v, juce::dontSendNotification);
        slider.setSize (w, h);
        return snapshot (slider);
    }
};
} // namespace ormo::test
