/*
 * Checks the embedded artwork. Two raster logos must decode to images of fixed sizes on
 * transparent ground, and four vector drawings must be white shapes that replaceColour can
 * recolour completely. Helpers look a resource up by name and decode it, render a drawable into a
 * transparent image, and composite a picture over the panel colour. The composites are saved with
 * test::write_png.
 */
#include "support/UiHarness.h"
#include "ui/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
// The same value as panel_back_clr in the embedded colour text.
const juce::Colour panel { 0xff131313 };

juce::Image decoded (const char* name)
{
    const auto resource = EmbeddedResources::find (name);
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value. The invalid image or nullptr lets the caller's own ASSERT stop the test.
    EXPECT_TRUE (resource) << name;
    return resource ? juce::ImageFileFormat::loadFrom (resource.data, resource.size) : juce::Image();
}

std::unique_ptr<juce::Drawable> drawing (const char* name)
{
    const auto resource = EmbeddedResources::find (name);
    EXPECT_TRUE (resource) << name;
    return resource ? juce::Drawable::createFromImageData (resource.data, resource.size) : nullptr;
}

/** The drawing fitted into a transparent picture of that size. */
juce::Image rendered (const juce::Drawable& d, int width, int height)
{
    // The final true clears the image to fully transparent, so uncovered pixels keep an alpha of
    // 0.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    d.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}

/** The picture over the editor's panel colour, as the editor shows it. */
juce::Image on_panel (const juce::Image& picture, float opacity = 1.0f)
{
    juce::Image out (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
    juce::Graphics g (out);
    // The panel is painted first and the picture is drawn over it at the given opacity.
    g.fillAll (panel);
    g.setOpacity (opacity);
    g.drawImageAt (picture, 0, 0);
    return out;
}
} // namespace

TEST (EmbeddedArtwork, LogosAreTransparentPicturesOfTheirSizes)
{
    const struct
    {
        const char* name;
        int width, height;
    } logos[] = { { EmbeddedResources::maker_logo, 981, 193 }, { EmbeddedResources::publisher_logo, 1264, 640 } };
    for (const auto& logo : logos)
    {
        SCOPED_TRACE (logo.name);
        const auto image = decoded (logo.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), logo.width);
        EXPECT_EQ (image.getHeight(), logo.height);
        EXPECT_TRUE (image.hasAlphaChannel());

        // Pixels with partial alpha, such as anti-aliased edges, count as neither transparent nor
        // opaque.
        int transparent = 0, opaque = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto a = image.getPixelAt (x, y).getAlpha();
                transparent += a == 0 ? 1 : 0;
                opaque += a == 255 ? 1 : 0;
            }
        // For the first logo the area is 981 × 193 = 189333, which needs more than 94666
        // transparent and more than 9466 opaque pixels.
        const int area = logo.width * logo.height;
        EXPECT_GT (transparent, area / 2) << "drawn on a transparent ground";
        EXPECT_GT (opaque, area / 20);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (logo.width - 1, logo.height - 1).getAlpha(), 0);
        // As the image buttons show them when idle.
        test::write_png (on_panel (image, 0.8f), juce::String ("artwork_") + logo.name);
    }
}

TEST (EmbeddedArtwork, VectorPicturesAreOpaqueWhiteAndTakeAnyColourByReplacement)
{
    const struct
    {
        const char* name;
        const char* view_box;
    } pictures[] = {
        { EmbeddedResources::product_logo, "0 0 504 300" },
        { EmbeddedResources::menu_icon, "0 0 600 600" },
        { EmbeddedResources::previous_icon, "0 0 600 825" },
        { EmbeddedResources::next_icon, "0 0 600 825" },
    };
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name);
        const auto resource = EmbeddedResources::find (picture.name);
        ASSERT_TRUE (resource);
        // The SVG text is parsed as XML only to read its viewBox attribute.
        const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) resource.data, (int) resource.size));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), picture.view_box);

        auto d = drawing (picture.name);
        ASSERT_NE (d, nullptr);
        const auto size = juce::StringArray::fromTokens (picture.view_box, false);
        // Drawings are rendered at half their viewBox size, for example 504 × 300 to 252 × 150 and
        // 600 × 825 to 300 × 412.
        const int width = size[2].getIntValue() / 2, height = size[3].getIntValue() / 2;

        // Every covered pixel is white.
        const auto white = rendered (*d, width, height);
        int covered = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto p = white.getPixelAt (x, y);
                // Fully transparent pixels are skipped; partly covered edge pixels must still be
                // white in every channel.
                if (p.getAlpha() == 0)
                    continue;
                ++covered;
                EXPECT_GE (juce::jmin (p.getRed(), p.getGreen(), p.getBlue()), 250) << x << "," << y;
            }
        EXPECT_GT (covered, width * height / 20);

        // Replacing opaque white reaches every part: the same shape in the new colour.
        const juce::Colour gold (0xffe3c37c);
        // replaceColour returns true only when it found white to replace.
        EXPECT_TRUE (d->replaceColour (juce::Colours::white, gold));
        const auto recoloured = rendered (*d, width, height);
        int full = 0, still_white = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto before = white.getPixelAt (x, y);
                const auto after = recoloured.getPixelAt (x, y);
                // Equal alpha at every pixel shows that the shape is unchanged.
                EXPECT_EQ (after.getAlpha(), before.getAlpha()) << x << "," << y;
                full += after.getAlpha() == 255 && after == gold ? 1 : 0;
                // Gold's blue channel is 0x7c, below 0x90, while white's is 0xff, so any covered
                // pixel with blue above 0x90 is leftover white.
                still_white += after.getAlpha() > 0 && after.getBlue() > 0x90 ? 1 : 0;
            }
        EXPECT_GT (full, covered / 4);
        EXPECT_EQ (still_white, 0);
        // The white version is saved over the panel at full opacity.
        test::write_png (on_panel (white), juce::String ("artwork_") + picture.name);
    }
}
} // namespace ormo
