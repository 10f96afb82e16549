/*
 * Runs the artwork tool into a fresh folder and checks that it draws the committed resources
 * again: each listed PNG must decode to the same size and pixels as its committed copy, and the
 * SVG must match as text. Comparing decoded pixels lets two PNG files with different bytes but
 * equal pictures pass.
 */
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#ifndef KETTRIMA_ARTWORK_TOOL
 #error "KETTRIMA_ARTWORK_TOOL must come from the build"
#endif
#ifndef KETTRIMA_RESOURCES_DIR
 #error "KETTRIMA_RESOURCES_DIR must come from the build"
#endif

namespace ormo::test
{
namespace
{
/** Whether two pictures have the same size and the same pixels. */
::testing::AssertionResult same_pixels (const juce::Image& a, const juce::Image& b)
{
    // loadFrom yields an invalid image for a missing or undecodable file.
    if (! a.isValid() || ! b.isValid())
        return ::testing::AssertionFailure() << "a picture does not decode";
    // Comparing bounds checks width and height at once.
    if (a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";
    // Stops at the first differing pixel and names its position.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (ArtworkTool, DrawsTheCommittedLogosAgain)
{
    const auto folder = make_temp_folder ("artwork");
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { KETTRIMA_ARTWORK_TOOL, folder.getFullPathName() }));
    // Waits until the tool ends, so the exit code read next is its final one.
    const auto output = tool.readAllProcessOutput();
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    const juce::File committed (KETTRIMA_RESOURCES_DIR);
    for (const char* png : { "quilmora_logo.png", "tarvo_logo.png", "knob_ring.png", "layer_disc.png", "layer_needle.png", "layer_rings.png",
                             "layer_petals.png", "layer_rays.png", "fader_hills.png", "fader_wave.png" })
        EXPECT_TRUE (same_pixels (juce::ImageFileFormat::loadFrom (folder.getChildFile (png)),
                                  juce::ImageFileFormat::loadFrom (committed.getChildFile (png))))
            << png;
    // The SVG is compared as text, character for character.
    EXPECT_EQ (folder.getChildFile ("kettrima_logo.svg").loadFileAsString(), committed.getChildFile ("kettrima_logo.svg").loadFileAsString());
}
} // namespace ormo::test
