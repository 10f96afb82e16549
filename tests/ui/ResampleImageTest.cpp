/*
 * Checks resample_image, which scales a juce::Image to a given width and height, against sources
 * whose correct result is known: flat colours, a colour edge against transparency, and a
 * horizontal gradient. Sources are resampled to every size in a shared list that mixes reductions,
 * enlargements, a single pixel and a wide, flat strip. Results must keep the source's pixel format
 * and exact bounds, and a size of zero or below, or an invalid source, must give an invalid image.
 */
#include "support/UiHarness.h"
#include "ui/ResampleImage.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
// Builds a cleared image of the given format and size, then fills every pixel with the one colour.
juce::Image flat (juce::Image::PixelFormat format, int w, int h, juce::Colour colour)
{
    juce::Image image (format, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Widths and heights from 1 to 200, so the 37 × 23 and 40 × 20 sources are both shrunk and
// stretched.
const juce::Point<int> sizes[] = { { 80, 50 }, { 10, 7 }, { 1, 1 }, { 37, 23 }, { 200, 3 } };
} // namespace

TEST (ResampleImage, FlatColoursStayFlatInEveryFormat)
{
    const struct
    {
        juce::Image::PixelFormat format;
        juce::Colour colour;
    } cases[] = {
        { juce::Image::ARGB, juce::Colour (0xff3366cc) },
        { juce::Image::ARGB, juce::Colour (0x80c08040) },
        { juce::Image::RGB, juce::Colour (0xff3366cc) },
        { juce::Image::SingleChannel, juce::Colour (0xc8ffffff) },
    };
    for (const auto& c : cases)
    {
        const auto source = flat (c.format, 37, 23, c.colour);
        // The expected pixel is read back from the source rather than taken from the colour,
        // because each format keeps only part of a colour: RGB has no alpha and SingleChannel
        // keeps only alpha.
        const auto expected = source.getPixelAt (5, 5);
        for (const auto& size : sizes)
        {
            const auto out = resample_image (source, size.x, size.y);
            const auto label = juce::String ((int) c.format) + " to " + size.toString();
            ASSERT_TRUE (out.isValid()) << label;
            EXPECT_EQ (out.getFormat(), c.format) << label;
            EXPECT_EQ (out.getBounds(), juce::Rectangle<int> (0, 0, size.x, size.y)) << label;
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    ASSERT_EQ (out.getPixelAt (x, y), expected) << label << " at " << x << "," << y;
        }
    }
}

TEST (ResampleImage, EdgesOfAColourOnNothingKeepTheColour)
{
    // Left half a colour, right half transparent. Resampled as the premultiplied
    // colour it is, every pixel is that colour times its coverage, also where the
    // filter overshoots next to the edge: no fringe from the coverage applied
    // twice or not at all, no halo, red and blue where they were (the channel
    // order is kept).
    const juce::Colour colour (0xffe08040);
    juce::Image source (juce::Image::ARGB, 40, 20, true);
    // Columns 0 to 19 become opaque; columns 20 to 39 stay transparent.
    source.clear ({ 0, 0, 20, 20 }, colour);

    for (const auto& size : sizes)
    {
        // A one-pixel-wide result cannot hold both an opaque left edge and a transparent right
        // edge, so the 1 × 1 size is skipped.
        if (size.x < 4)
            continue;
        auto out = resample_image (source, size.x, size.y);
        const juce::Image::BitmapData pixels (out, juce::Image::BitmapData::readOnly);
        int partial = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                // Reads the raw stored pixel, which in an ARGB image is premultiplied; getPixelAt
                // would unpremultiply and hide a coverage error. At alpha 128, red must be about
                // 224 × 0.5 = 112.
                const auto& p = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                const float coverage = (float) p.getAlpha() / 255.0f;
                partial += p.getAlpha() > 0 && p.getAlpha() < 255 ? 1 : 0;
                const auto label = size.toString() + " at " + juce::String (x) + "," + juce::String (y);
                ASSERT_NEAR (p.getRed(), colour.getRed() * coverage, 1.0f) << label;
                ASSERT_NEAR (p.getGreen(), colour.getGreen() * coverage, 1.0f) << label;
                ASSERT_NEAR (p.getBlue(), colour.getBlue() * coverage, 1.0f) << label;
            }
        EXPECT_EQ (out.getPixelAt (0, 0), colour) << size.toString();
        EXPECT_EQ (out.getPixelAt (size.x - 1, 0).getAlpha(), 0) << size.toString();
        // At width 37 the edge falls at 20 × 37 / 40 = 18.5, inside a pixel, so at least one pixel
        // must be partly covered.
        if (size.x == 37)
        {
            EXPECT_GT (partial, 0) << "the edge is resampled, not cut";
        }
    }
}

TEST (ResampleImage, AGradientKeepsItsDirectionAndRange)
{
    // Red on the left to blue on the right, as an RGB image.
    juce::Image source (juce::Image::RGB, 64, 8, true);
    {
        juce::Graphics g (source);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffff0000), 0.0f, 0.0f, juce::Colour (0xff0000ff), 64.0f, 0.0f, false));
        g.fillAll();
    }
    // Shrinks the source by a factor of 4 in each direction; only row 2 is checked.
    const auto out = resample_image (source, 16, 4);
    EXPECT_GT (out.getPixelAt (0, 2).getRed(), 220);
    EXPECT_LT (out.getPixelAt (0, 2).getBlue(), 35);
    EXPECT_GT (out.getPixelAt (15, 2).getBlue(), 220);
    EXPECT_LT (out.getPixelAt (15, 2).getRed(), 35);
    // Red must never rise from one column to the next.
    for (int x = 1; x < 16; ++x)
        EXPECT_LE (out.getPixelAt (x, 2).getRed(), out.getPixelAt (x - 1, 2).getRed()) << x;
}

TEST (ResampleImage, NothingToResampleGivesNoImage)
{
    const auto source = flat (juce::Image::ARGB, 10, 10, juce::Colours::white);
    // A zero or negative width or height, or an empty source, each yield an invalid image.
    EXPECT_FALSE (resample_image (source, 0, 10).isValid());
    EXPECT_FALSE (resample_image (source, 10, 0).isValid());
    EXPECT_FALSE (resample_image (source, -3, 10).isValid());
    EXPECT_FALSE (resample_image (juce::Image(), 10, 10).isValid());
}
} // namespace ormo
