/*
 * Exercises OGL_Layout, the opaque layer that may hand its painting to an OpenGL context. It is
 * tested with OpenGL switched off, as a panel with a resize grip, as a parent that sizes its
 * children, through its timer, and against a supported and a refused driver. Most checks count
 * lines in a log file that persists across tests, so each test compares counts taken before and
 * after an action rather than totals. The refused-driver case reruns this test binary as a child
 * process with Mesa capped at OpenGL 2.1, and the child branch of that same test performs the
 * checks.
 */
#include "UiTestHelpers.h"
#include "support/LogReader.h"
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"
#include "ui/GlxErrorFilter.h"
#include "ui/OGL_Layout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

using namespace ormo;

namespace
{
// Exact texts the layer writes to the log; counting them before and after an action shows whether
// the layer took a given path. Each gpu_lines entry is the prefix of one machine-description line
// and ends just before its value.
const juce::String disabled_line = "open_gl disabled in plugin settings - no try to activate opengl.";
const juce::String refused_line = "OpenGL - forcibly removed context because card/version is not supported:";
const juce::String removed_line = "OpenGL - context removed, painting without OpenGL.";
const juce::StringArray gpu_lines { "OpenGL/GPU: Vendor:  ", "OpenGL/GPU: Render:  ", "OpenGL/GPU: Version: ", "OpenGL/GPU: Shader:  " };

// Looks a colour up by name among the embedded colours, so it works only after
// test::read_embedded_colours has run, as the fixture does in SetUp.
juce::Colour named (const char* name)
{
    return NamedColour (name).get_colour();
}

/** The layer, counting its paints (which may run on the OpenGL thread). */
class CountingLayer : public OGL_Layout
{
public:
    // Passes no parent and the given flag to OGL_Layout: tests pass true to stay off the GPU and
    // false to let the layer try a context.
    explicit CountingLayer (bool open_gl_disabled) : OGL_Layout (nullptr, open_gl_disabled, 5) {}

    void paint (juce::Graphics& g) override
    {
        // Counts only after the base painting has finished, so a test that waits for paints > 0
        // knows at least one full paint completed.
        OGL_Layout::paint (g);
        ++paints;
    }

    std::atomic<int> paints { 0 };
};

// Reads the embedded colours before every test so that named() resolves.
class Layer : public ::testing::Test
{
protected:
    void SetUp() override { test::read_embedded_colours(); }

    /** Keeps the log open across the test, so its lines stay in one file. */
    Logging _log { 1 };
};
} // namespace

TEST_F (Layer, DisabledLayerLogsSoAndNeverTriesOpenGl)
{
    // The log persists across tests, so counts are taken now and compared as differences below.
    const auto disabled = test::count_in_log (disabled_line);
    const auto open_gl = test::count_in_log ("OpenGL");

    CountingLayer layer (true);
    // A disabled layer creates no context and leaves the configurator's state at 0, the value the
    // display tests wait to see change.
    EXPECT_EQ (layer._configurator._context, nullptr);
    EXPECT_EQ (layer._configurator._state, 0);
    EXPECT_TRUE (layer.isOpaque());
    // The timer runs at 100 ms even without OpenGL.
    EXPECT_TRUE (layer.isTimerRunning());
    EXPECT_EQ (layer.getTimerInterval(), 100);
    EXPECT_EQ (test::count_in_log (disabled_line), disabled + 1);
    // No line containing "OpenGL" is added at all, so no activation was attempted.
    EXPECT_EQ (test::count_in_log ("OpenGL"), open_gl);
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
    // Doubling either the corner size or the width doubles v, so the three cases check that the
    // grip scales with both.
    for (const auto& c : { Case { 1120, 800, 0.02f }, Case { 1120, 800, 0.04f }, Case { 2240, 1600, 0.02f } })
    {
        SCOPED_TRACE (juce::String (c.width) + " wide, corner " + juce::String (c.corner_size));
        CountingLayer layer (true);
        // set must succeed, or the grip would keep some other size and the numbers below would not
        // apply.
        ASSERT_TRUE (layer._named_floats.set ("corner_size", c.corner_size));
        layer.setSize (c.width, c.height);
        const auto image = test::snapshot (layer);
        // The corner, eight times enlarged.
        test::write_png (image.getClippedImage ({ c.width - 50, c.height - 50, 50, 50 }).rescaled (400, 400, juce::Graphics::lowResamplingQuality),
                         "layer_grip_" + juce::String (c.width) + "_" + juce::String (juce::roundToInt (c.corner_size * 100)));

        const auto panel = named ("panel_back_clr");
        const auto v = c.corner_size * (float) c.width;
        const auto w = c.width, h = c.height;
        // Pixels well away from the corner show the plain panel colour: top left, middle of the
        // bottom row, middle of the right column.
        EXPECT_EQ (image.getPixelAt (5, 5), panel);
        EXPECT_EQ (image.getPixelAt (w / 2, h - 1), panel);
        EXPECT_EQ (image.getPixelAt (w - 1, h / 2), panel);

        // Where the grip begins along the bottom row and along the right column
        // (the pixel that holds the line's end, give or take its thickness).
        auto first_not_panel = [&] (auto pixel_at) {
            // Returns the first index whose pixel differs from the panel, or -1 if every pixel
            // matches, which then fails the lower bounds below.
            for (int i = 0; i < w; ++i)
                if (pixel_at (i) != panel)
                    return i;
            return -1;
        };
        const auto bottom = first_not_panel ([&] (int x) { return image.getPixelAt (x, h - 1); });
        const auto right = first_not_panel ([&] (int y) { return image.getPixelAt (w - 1, y); });
        // Worked for the first case: v = 22.4 and thickness = 1.68, so the grip must begin between
        // column 1095.92 and 1099.6 on the bottom row and between row 775.92 and 779.6 on the
        // right column.
        const auto thickness = 0.075f * v;
        EXPECT_GE (bottom, (float) w - v - thickness);
        EXPECT_LE (bottom, (float) w - v + 2.0f);
        EXPECT_GE (right, (float) h - v - thickness);
        EXPECT_LE (right, (float) h - v + 2.0f);

        // From the corner inwards along the diagonal: four light lines, apart.
        const auto light = named ("resize_grab_light");
        const auto dark = named ("resize_grab_dark");
        // A pixel counts as light when its red lies above the midpoint between the light and dark
        // grip reds; only the red channel is compared.
        const auto threshold = (light.getRed() + dark.getRed()) / 2;
        int light_runs = 0, brightest = 0;
        bool in_run = false;
        // Walks the diagonal from the corner pixel inwards to a little beyond v, counting each
        // entry into a light run; a run several pixels long counts once, and the dark line after
        // each light one ends the run.
        for (int i = 0; i <= (int) v + 2; ++i)
        {
            const auto red = image.getPixelAt (w - 1 - i, h - 1 - i).getRed();
            brightest = juce::jmax (brightest, (int) red);
            if (red > threshold && ! in_run)
                ++light_runs;
            in_run = red > threshold;
        }
        EXPECT_EQ (light_runs, 4);
        // The brightest pixel must reach at least three quarters of the way from panel red to
        // light red, yet never exceed the light red itself.
        EXPECT_GT (brightest, (panel.getRed() + 3 * light.getRed()) / 4);
        EXPECT_LE (brightest, light.getRed());
    }
}

TEST_F (Layer, EveryChildGetsTheWholeLayerInItsMargins)
{
    // Children are only added; setSize alone lays them out.
    CountingLayer layer (true);
    test::TestElement plain, with_margins ({ 1.0f, 1.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f });
    layer.addAndMakeVisible (plain);
    layer.addAndMakeVisible (with_margins);
    layer.setSize (400, 300);
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    // The expected bounds match a left offset of 0.1 × 400 = 40 and a top offset of 0.25 × 300 =
    // 75, with the child filling the remaining 360 × 225.
    EXPECT_EQ (with_margins.getBounds(), juce::Rectangle<int> (40, 75, 360, 225));
    layer.setSize (200, 100);
    // A second resize lays the children out again from the new size.
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
}

TEST_F (Layer, TimerRepaintsOnTheFirstTickAndThenEveryEleventh)
{
    // Every repaint of a visible component reaches its cached image first.
    struct CountingImage : public juce::CachedComponentImage
    {
        // Draws nothing; only the invalidation calls matter, each bumping the shared counter and
        // reporting success.
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++*repaints > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++*repaints > 0; }
        void releaseResources() override {}
        int* repaints;
    };

    CountingLayer layer (true);
    // Stopped so that only the manual ticks below call timerCallback.
    layer.stopTimer();
    layer.setBounds (0, 0, 200, 100);
    // Given a size and made visible, because repaints of an invisible or empty component do not
    // reach the cached image.
    layer.setVisible (true);
    int repaints = 0;
    auto* image = new CountingImage;
    image->repaints = &repaints;
    // The component takes ownership of the image.
    layer.setCachedComponentImage (image);

    std::vector<int> repainted;
    for (int tick = 1; tick <= 30; ++tick)
    {
        const auto before = repaints;
        layer.timerCallback();
        if (repaints > before)
            repainted.push_back (tick);
    }
    // Ticks 1, 12 and 23 repaint: the first tick, then every eleventh after it, with ten quiet
    // ticks between.
    EXPECT_EQ (repainted, (std::vector<int> { 1, 12, 23 }));
    // Detaches and deletes the image while the counter it points to is still alive; the layer
    // outlives that local counter.
    layer.setCachedComponentImage (nullptr);
}

TEST_F (Layer, SupportedDriverKeepsTheContextAndTheMachineIsLoggedOnce)
{
    KETTRIMA_NEEDS_DISPLAY();
    // Two layers in turn: each must get and keep its own context, while the machine description is
    // logged over both rounds only once.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("layer " + juce::String (round + 1));
        const auto created = test::count_in_log ("OpenGL - created context with supported shader language version: ");
        const auto trying = test::count_in_log ("OpenGL - trying to activate ... ");
        const auto renderer = test::count_in_log ("OpenGL - masterlayout has been set as renderer.");
        const auto supported = test::count_in_log ("OpenGL - detected supported card and driver:");

        // Deleted while its window still shows it, as an editor goes before its window.
        auto owned = std::make_unique<CountingLayer> (false);
        auto& layer = *owned;
        // Building with OpenGL allowed creates the context and sets the layer as renderer at once,
        // before any window shows it.
        ASSERT_NE (layer._configurator._context, nullptr);
        EXPECT_EQ (test::count_in_log ("OpenGL - trying to activate ... "), trying + 1);
        EXPECT_EQ (test::count_in_log ("OpenGL - masterlayout has been set as renderer."), renderer + 1);

        {
            test::TestWindow window (layer, 300, 200);
            // Waits up to ten seconds for the configurator to leave state 0, which happens only
            // once the window shows the layer.
            ASSERT_TRUE (test::run_message_loop_until ([&] { return layer._configurator._state != 0; }, 10000));
            EXPECT_EQ (layer._configurator._state, 1);
            EXPECT_TRUE (layer._open_gl_active);
            EXPECT_TRUE (layer._configurator._context->isAttached());
            EXPECT_EQ (test::count_in_log ("OpenGL - created context with supported shader language version: "), created + 1);
            EXPECT_EQ (test::count_in_log ("OpenGL - detected supported card and driver:"), supported + 1);

            // The framework paints the layer into the context.
            layer.repaint();
            // Paints arrive asynchronously, so the message loop keeps running until at least one
            // has been counted.
            EXPECT_TRUE (test::run_message_loop_until ([&] { return layer.paints.load() > 0; }, 5000));
            owned.reset();
        }
        // Neither round may log the refusal line.
        EXPECT_EQ (test::count_in_log (refused_line), 0);
    }
    // Counted over both rounds: each machine line appears exactly once, and the version line has a
    // single space before its value.
    for (const auto& line : gpu_lines)
        EXPECT_EQ (test::count_in_log (line), 1) << line;
    EXPECT_FALSE (test::read_log_file().contains ("OpenGL/GPU: Version:  "));
}

namespace
{
/** Runs in a child process on a driver limited to OpenGL 2.1. */
void check_refused_driver()
{
    // Opens the log and loads the colours itself before building a layer with OpenGL allowed, as
    // the child process runs this in place of the parent's checks.
    Logging log (1);
    test::read_embedded_colours();
    auto owned = std::make_unique<CountingLayer> (false);
    auto& layer = *owned;
    ASSERT_NE (layer._configurator._context, nullptr);
    {
        test::TestWindow window (layer, 300, 200);
        ASSERT_TRUE (test::run_message_loop_until ([&] { return layer._configurator._state != 0; }, 10000));
        // On the capped driver the configurator settles on state 2 and the layer reports OpenGL
        // inactive.
        EXPECT_EQ (layer._configurator._state, 2);
        EXPECT_FALSE (layer._open_gl_active);

        // The detach message deletes the context; the queued information lines
        // run before the context goes.
        ASSERT_TRUE (test::run_message_loop_until ([&] { return layer._configurator._context == nullptr; }, 5000));
        EXPECT_EQ (test::count_in_log (refused_line), 1);
        EXPECT_EQ (test::count_in_log (removed_line), 1);
        for (const auto& line : gpu_lines)
            EXPECT_EQ (test::count_in_log (line), 1) << line;
        EXPECT_TRUE (test::read_log_file().contains ("OpenGL/GPU: Version: 2.1"));
        // The failed core-context request raised X errors that the filter absorbed instead of
        // letting them end the process.
        EXPECT_GT (GlxErrorFilter::swallowed_errors(), 0);

        // Software painting from now on.
        const auto paints = layer.paints.load();
        layer.repaint();
        // Makes the window's peer paint now rather than at the message loop's next repaint.
        window.peer().performAnyPendingRepaintsNow();
        EXPECT_TRUE (test::run_message_loop_until ([&] { return layer.paints.load() > paints; }, 2000));
        // A software snapshot still shows the panel colour at (10, 10), so the layer keeps
        // painting without the GPU.
        EXPECT_EQ (test::snapshot (layer).getPixelAt (10, 10), named ("panel_back_clr"));
        owned.reset();
    }
    // Printing the log on failure puts it into the child's output, which the parent attaches to
    // its own failure messages.
    if (::testing::Test::HasFailure())
        std::cout << test::read_log_file() << std::endl;
}
} // namespace

TEST_F (Layer, DriverBelowOpenGl3IsRefusedAndTheEditorPaintsOn)
{
    KETTRIMA_NEEDS_DISPLAY();
    // The child process sees this variable and runs the real checks; the parent only launches it
    // and judges the result.
    if (std::getenv ("KETTRIMA_OPENGL_CHILD") != nullptr)
    {
        check_refused_driver();
        return;
    }

    // Mesa limited to OpenGL 2.1 has no core context: the request raises an X
    // error, which without the filter ends the whole process.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    juce::ChildProcess child;
    // Runs this same executable through env with the two variables set, filtered by suite and test
    // name to exactly this test.
    ASSERT_TRUE (child.start (juce::StringArray { "/usr/bin/env",
                                                  "MESA_GL_VERSION_OVERRIDE=2.1",
                                                  "KETTRIMA_OPENGL_CHILD=1",
                                                  self,
                                                  juce::String ("--gtest_filter=") + info->test_suite_name() + "." + info->name() }));
    // Reads all output first, then waits at most 30 seconds for the child to finish.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (30000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // A filter that matched no test would also exit with 0, so the summary must also report
    // exactly one passed test.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test.")) << output;
}
