/*
 * Checks the software-rendered OGL_Layout layer on its own: its start state, how it paints the
 * panel and the resize grip, how it sizes its children, and how often its timer repaints.
 * TestLayer builds the layer with a null editor. The Layer fixture loads the embedded colour table
 * before each test, so the named colours the pixel checks use can be resolved. Tests read the
 * layer's members directly and call timerCallback by hand where timing matters.
 */
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"
#include "ui/plugin_ui/OGL_Layout.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ormo;

namespace
{
// Turns a colour-table name into a juce::Colour, so pixel checks compare against the same table
// entry the layer paints with.
juce::Colour ogl_named_colour (const char* name)
{
    return NamedColour (name).get_colour();
}

/** A layer without an editor, in software. */
class TestLayer : public OGL_Layout
{
public:
    TestLayer() : OGL_Layout (nullptr, true, 5) {}
};

class Layer : public ::testing::Test
{
protected:
    void SetUp() override { test::read_embedded_colours(); }
};
} // namespace

TEST_F (Layer, SoftwareLayerIsOpaqueAndRunsItsTimerWithoutAContext)
{
    TestLayer layer;
    // With no editor and no GL context, the configurator stays at state 0, yet the timer still
    // runs at 100 ms.
    EXPECT_EQ (layer._configurator._context, nullptr);
    EXPECT_EQ (layer._configurator._state, 0);
    EXPECT_FALSE (layer._open_gl_active);
    EXPECT_TRUE (layer.isOpaque());
    EXPECT_TRUE (layer.isTimerRunning());
    EXPECT_EQ (layer.getTimerInterval(), 100);
}

TEST_F (Layer, PaintsPanelAndResizeGripInTheBottomRightCorner)
{
    // The grip is v = corner_size × width wide: 22.4 at 1120 pixels. Its first
    // light line runs from (width − v, height + 1) to (width + 1, height − v);
    // three more follow, each 0.3 v further into the corner, each with a dark
    // line beside it.
    struct Case
    {
        int width, height;
        float corner_size;
    };
    // The second and third cases share v = 44.8 (0.04 × 1120 and 0.02 × 2240), so the grip size
    // depends on corner_size × width and not on the image height.
    for (const auto& c : { Case { 1120, 800, 0.02f }, Case { 1120, 800, 0.04f }, Case { 2240, 1600, 0.02f } })
    {
        SCOPED_TRACE (juce::String (c.width) + " wide, corner " + juce::String (c.corner_size));
        TestLayer layer;
        // ASSERT ends the case if the layer knows no float named corner_size, because every later
        // check depends on it.
        ASSERT_TRUE (layer._named_floats.set ("corner_size", c.corner_size));
        layer.setSize (c.width, c.height);
        const auto image = test::snapshot (layer);
        // The corner, eight times enlarged.
        test::write_png (image.getClippedImage ({ c.width - 50, c.height - 50, 50, 50 }).rescaled (400, 400, juce::Graphics::lowResamplingQuality),
                         "layer_grip_" + juce::String (c.width) + "_" + juce::String (juce::roundToInt (c.corner_size * 100)));

        const auto panel = ogl_named_colour ("panel_back_clr");
        const auto v = c.corner_size * (float) c.width;
        const auto w = c.width, h = c.height;
        EXPECT_EQ (image.getPixelAt (5, 5), panel);
        EXPECT_EQ (image.getPixelAt (w / 2, h - 1), panel);
        EXPECT_EQ (image.getPixelAt (w - 1, h / 2), panel);

        // Where the grip begins along the bottom row and along the right column
        // (the pixel that holds the line's end, give or take its thickness).
        auto first_not_panel = [&] (auto pixel_at) {
            for (int i = 0; i < w; ++i)
                if (pixel_at (i) != panel)
                    return i;
            return -1;
        };
        const auto bottom = first_not_panel ([&] (int x) { return image.getPixelAt (x, h - 1); });
        const auto right = first_not_panel ([&] (int y) { return image.getPixelAt (w - 1, y); });
        // At v = 22.4 the thickness is 1.68, so the bottom edge must start between 1095.92 and
        // 1099.6.
        const auto thickness = 0.075f * v;
        EXPECT_GE (bottom, (float) w - v - thickness);
        EXPECT_LE (bottom, (float) w - v + 2.0f);
        EXPECT_GE (right, (float) h - v - thickness);
        EXPECT_LE (right, (float) h - v + 2.0f);

        // From the corner inwards along the diagonal: four light lines, apart.
        const auto light = ogl_named_colour ("resize_grab_light");
        const auto dark = ogl_named_colour ("resize_grab_dark");
        const auto threshold = (light.getRed() + dark.getRed()) / 2;
        int light_runs = 0, brightest = 0;
        bool in_run = false;
        // Walks the diagonal from the bottom-right pixel inwards for v + 3 pixels (i = 0 .. 24 at
        // v = 22.4). Each rise of the red channel above the light/dark midpoint counts as one
        // light line.
        for (int i = 0; i <= (int) v + 2; ++i)
        {
            const auto red = image.getPixelAt (w - 1 - i, h - 1 - i).getRed();
            brightest = juce::jmax (brightest, (int) red);
            if (red > threshold && ! in_run)
                ++light_runs;
            in_run = red > threshold;
        }
        EXPECT_EQ (light_runs, 4);
        // At least one diagonal pixel must lie more than three quarters of the way from panel red
        // to light red, and none may be brighter than the light colour itself.
        EXPECT_GT (brightest, (panel.getRed() + 3 * light.getRed()) / 4);
        EXPECT_LE (brightest, light.getRed());
    }
}

TEST_F (Layer, EveryChildGetsTheWholeLayerInItsMargins)
{
    TestLayer layer;
    // At 400 × 300, the 0.1 and 0.25 entries become the 40-pixel left inset and 75-pixel top inset
    // (0.1 × 400 and 0.25 × 300). The element still reaches the right and bottom edges.
    test::TestElement plain, with_margins ({ 1.0f, 1.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f });
    layer.addAndMakeVisible (plain);
    layer.addAndMakeVisible (with_margins);
    layer.setSize (400, 300);
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (with_margins.getBounds(), juce::Rectangle<int> (40, 75, 360, 225));
    layer.setSize (200, 100);
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
}

TEST_F (Layer, TimerRepaintsOnTheFirstTickAndThenEveryEleventh)
{
    // Every repaint of a visible component reaches its cached image first.
    struct CountingImage : public juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        // Each invalidation bumps the shared counter, which is how the test sees a repaint
        // request.
        bool invalidateAll() override { return ++*repaints > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++*repaints > 0; }
        void releaseResources() override {}
        int* repaints;
    };

    TestLayer layer;
    // The timer is stopped so that only the explicit timerCallback calls below count as ticks.
    layer.stopTimer();
    layer.setBounds (0, 0, 200, 100);
    // Bounds and visibility are needed for a repaint to reach the cached image at all.
    layer.setVisible (true);
    int repaints = 0;
    auto* image = new CountingImage;
    image->repaints = &repaints;
    // The component takes ownership of the image and deletes it when it is replaced.
    layer.setCachedComponentImage (image);

    std::vector<int> repainted;
    for (int tick = 1; tick <= 30; ++tick)
    {
        const auto before = repaints;
        layer.timerCallback();
        if (repaints > before)
            repainted.push_back (tick);
    }
    // Ticks 1, 12 and 23 mean one repaint on the first tick and then one every 11 ticks.
    EXPECT_EQ (repainted, (std::vector<int> { 1, 12, 23 }));
    // Removing the image deletes it while the local counter it points to still exists.
    layer.setCachedComponentImage (nullptr);
}
