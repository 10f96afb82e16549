/*
 * Tests EmbeddedResources lookup by generated name and its handling of hash collisions, the
 * installation of the embedded font, and BinaryImage, which loads a named resource as an image
 * shared through a cache. resource_hash recomputes the lookup's hash so that a colliding name can
 * be built. The BinaryImage tests check that pixels are decoded once and shared, and that each
 * object keeps the picture of its own name. They also check that data which is not an image gives
 * an invalid image, and that an unknown name logs each time while keeping the previous picture.
 */
#include "UiTestHelpers.h"
#include "foundation/TheLog.h"
#include "support/LogReader.h"
#include "support/UiHarness.h"
#include "ui/BinaryImage.h"
#include "ui/EmbeddedResources.h"

#include <gtest/gtest.h>

using namespace ormo;

namespace
{
/** The generated lookup's hash of a name: h = 31·h + signed byte. */
juce::uint32 resource_hash (const char* name)
{
    juce::uint32 h = 0;
    for (; *name != 0; ++name)
        h = 31u * h + (juce::uint32) (juce::int32) (signed char) *name;
    return h;
}
} // namespace

TEST (EmbeddedResources, NamedAfterTheirFilesWithDotsAsUnderscores)
{
    const auto font = EmbeddedResources::find ("Barlow_400Regular_ttf");
    ASSERT_TRUE (font);
    EXPECT_EQ (font.size, 98812u);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (font.data), 0x00010000u); // TrueType outlines

    const auto colours = EmbeddedResources::find ("named_colours_txt");
    ASSERT_TRUE (colours);
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (colours.data), (int) colours.size).contains ("gold"));

    // Lookup is exact: a dot for the underscore, a different case, a truncated name and the empty
    // name all fail.
    for (const char* missing : { "", "named_colours.txt", "Named_colours_txt", "named_colours_tx", "nothing" })
        EXPECT_FALSE (EmbeddedResources::find (missing)) << missing;
    EXPECT_EQ (EmbeddedResources::open ("nothing"), nullptr);
}

TEST (EmbeddedResources, ANameWithTheSameHashFindsNothing)
{
    // 31·'x' + 't' = 31·'y' + 'U': the two names share their hash.
    ASSERT_EQ (resource_hash ("named_colours_tyU"), resource_hash ("named_colours_txt"));
    // find must compare the whole name after the hashes match, or it would return the colour text
    // here.
    EXPECT_FALSE (EmbeddedResources::find ("named_colours_tyU"));
    EXPECT_TRUE (EmbeddedResources::find ("named_colours_txt"));
}

TEST (EmbeddedResources, DefaultFontInstallsAndDrawsText)
{
    test::ScopedDefaultFont font;
    ASSERT_NE (font.typeface, nullptr);
    EXPECT_EQ (font.typeface->getName(), "Barlow");
    // While the scope object lives, a plain juce::Font resolves to the embedded typeface.
    EXPECT_EQ (juce::Font (20.0f).getTypefacePtr()->getName(), "Barlow");

    juce::Image image (juce::Image::RGB, 120, 30, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (24.0f));
        g.drawText ("Kettrima", image.getBounds(), juce::Justification::centred);
    }
    test::write_png (image, "embedded_font_text");

    // More than 150 dark pixels shows that text was drawn; fewer than half of the 3600 shows it is
    // not a filled block.
    int covered = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            covered += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT (covered, 150);
    EXPECT_LT (covered, 120 * 30 / 2);
}

TEST (BinaryImage, DecodesOnceForANameGivenTwice)
{
    BinaryImage image;
    image.load ("knob_ring_png");
    ASSERT_TRUE (image.image.isValid());
    EXPECT_EQ (image.name, "knob_ring_png");
    EXPECT_EQ (image.image.getBounds(), juce::Rectangle<int> (0, 0, 50, 50));
    EXPECT_EQ (image.image.getPixelAt (25, 25).getAlpha(), 255); // the dot
    EXPECT_EQ (image.image.getPixelAt (1, 1).getAlpha(), 0);

    // Identical pixel-data pointers show that the second load did not decode again.
    const auto* pixels = image.image.getPixelData();
    image.load ("knob_ring_png");
    EXPECT_EQ (image.image.getPixelData(), pixels);
}

TEST (BinaryImage, LoadsShareTheDecodedPicturesOfTheirOwnResource)
{
    /** The resource decoded anew, without any cache. */
    const auto fresh = [] (const char* name) {
        const auto resource = EmbeddedResources::find (name);
        return juce::ImageFileFormat::loadFrom (resource.data, resource.size);
    };
    const auto same_pixels = [] (const juce::Image& a, const juce::Image& b) {
        // An invalid first image never matches, so a failed decode cannot pass as equal.
        if (! a.isValid() || a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const char* const names[] = { EmbeddedResources::maker_logo, EmbeddedResources::publisher_logo, "knob_ring_png" };
    BinaryImage first, second;
    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        first.load (name);
        second.load (name);
        EXPECT_TRUE (same_pixels (first.image, fresh (name)));
        // Two separate BinaryImage objects share one decoded buffer.
        EXPECT_EQ (first.image.getPixelData(), second.image.getPixelData()) << "decoded once";
    }
    // Each name has its own picture, whatever the other loads.
    first.load (names[0]);
    EXPECT_TRUE (same_pixels (first.image, fresh (names[0])));
    EXPECT_TRUE (same_pixels (second.image, fresh (names[2])));

    // Pictures nobody uses any more go; the next load decodes the same pixels again.
    first = {};
    second = {};
    // Once no object holds the pictures, releasing unused images removes them from the cache, and
    // the next load must decode equal pixels.
    juce::ImageCache::releaseUnusedImages();
    first.load (names[1]);
    EXPECT_TRUE (same_pixels (first.image, fresh (names[1])));
}

TEST (BinaryImage, DataThatIsNoImageGivesAnInvalidImage)
{
    // These resources exist but are not images.
    for (const char* name : { "named_colours_txt", "Barlow_400Regular_ttf" })
    {
        BinaryImage image;
        // A valid image is loaded first, so the invalid result shows it was replaced; the name
        // changes even though decoding fails.
        image.load ("knob_ring_png");
        image.load (name);
        EXPECT_FALSE (image.image.isValid()) << name;
        EXPECT_EQ (image.name, name);
    }
}

TEST (BinaryImage, AnUnknownNameLogsEachTimeAndKeepsTheImage)
{
    // Holding the shared log for the whole test keeps its messages available for counting.
    juce::SharedResourcePointer<TheLog> log;
    const juce::String message = "Can't access binary image 'no_such_image_png'";
    // The log is shared across tests, so counts are measured relative to this starting value.
    const auto before = test::count_in_log (message);

    BinaryImage image;
    image.load ("knob_ring_png");
    const auto* pixels = image.image.getPixelData();

    image.load ("no_such_image_png");
    image.load ("no_such_image_png");
    // Each failed load writes its own message, and repeated failures are not merged.
    EXPECT_EQ (test::count_in_log (message), before + 2);
    EXPECT_EQ (image.image.getPixelData(), pixels);
    EXPECT_EQ (image.name, "knob_ring_png");

    const auto empty_before = test::count_in_log ("Can't access binary image ''");
    // The empty name is also logged and leaves both the picture and the name unchanged.
    image.load ("");
    EXPECT_EQ (test::count_in_log ("Can't access binary image ''"), empty_before + 1);
    EXPECT_EQ (image.name, "knob_ring_png");
}
