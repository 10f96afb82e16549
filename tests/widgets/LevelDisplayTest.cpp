#include "PaintedWidgets.h"
#include "engine/PeakMeter.h"
#include "support/TestEnvironment.h"
#include "widgets/LevelDisplay.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
using test::colour_of;

struct LevelDisplays : ::testing::Test
{
    LevelDisplays()
    {
        display.hot_clr.set_name ("shade5");
        display.inactive_clr.set_name ("shade3");
        display.active_clr.set_name ("shade7");
    }

    /** Each segment's colour, read in the middle of its lit half; transparent
        colours stand for segments that are not drawn. */
    std::vector<juce::Colour> segments (int count, float pitch, int height = 10)
    {
        const auto image = test::painted (display, (int) std::round (pitch * display.n_leds), height);
        std::vector<juce::Colour> out;
        for (int i = 0; i < count; ++i)
        {
            out.push_back (image.getPixelAt ((int) ((float) i * pitch + 0.25f * pitch), height / 2));
            EXPECT_EQ (image.getPixelAt ((int) ((float) i * pitch + 0.75f * pitch), height / 2).getAlpha(), 0) << "gap of segment " << i;
        }
        return out;
    }

    test::EditorLooks looks;
    std::shared_ptr<PeakMeter> meter = std::make_shared<PeakMeter>();
    LevelDisplay display { nullptr, meter };
};

/** Counts its paints. */
struct CountingDisplay : LevelDisplay
{
    using LevelDisplay::LevelDisplay;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        LevelDisplay::paint (g);
    }
    int paints = 0;
};
} // namespace

TEST_F (LevelDisplays, LevelLightsSegmentsUpToItsPositionAndClipsRecolourThem)
{
    const struct
    {
        float level;
        int lit;
    } cases[] = { { 0.0f, 0 }, { 0.000001f, 0 }, { 0.5f, 40 }, { 0.7071f, 42 }, { 1.0f, 44 }, { 1.5f, 47 }, { 4.0f, 50 } };

    const auto active = colour_of ("shade7"), inactive = colour_of ("shade3"), hot = colour_of ("shade5");
    const auto clipped = colour_of ("red"), hot_clipped = colour_of ("alarm_red");
    juce::Array<juce::Image> pictures;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        meter->level = c.level;
        for (const bool clip : { false, true })
        {
            meter->clipped = clip;
            const auto colours = segments (50, 10.0f);
            for (int i = 0; i < 50; ++i)
            {
                // 60 dB below 0 dB and 12 dB above over 50 segments: 0..41 low, 42..49 high.
                const bool low = i < 42;
                const bool lit = i < c.lit;
                const auto expected = low ? (lit ? (clip ? clipped : active) : inactive) : (lit && clip ? hot_clipped : hot);
                EXPECT_EQ (colours[(size_t) i], expected) << "segment " << i << (clip ? " clipped" : "");
            }
            EXPECT_FLOAT_EQ (display._last_painted_norm, LevelDisplay::position_of (c.level, 60.0f));
        }
        pictures.add (test::snapshot (display));
    }
    test::write_png (test::gallery (pictures, 6, true), "level_display");
}

TEST_F (LevelDisplays, PositionSpansTheRangeBelowZeroToTwelveAbove)
{
    EXPECT_FLOAT_EQ (LevelDisplay::position_of (0.0f, 60.0f), 0.0f);
    EXPECT_FLOAT_EQ (LevelDisplay::position_of (1e-6f, 60.0f), 0.0f);
    EXPECT_NEAR (LevelDisplay::position_of (std::pow (10.0f, -3.0103f / 20.0f), 60.0f), 60.0f / 72.0f, 1e-5f) << "0 dB on the display";
    EXPECT_FLOAT_EQ (LevelDisplay::position_of (100.0f, 60.0f), 1.0f);
    EXPECT_NEAR (LevelDisplay::position_of (std::pow (10.0f, -3.0103f / 20.0f), 30.0f), 30.0f / 42.0f, 1e-5f);
}

TEST_F (LevelDisplays, SegmentCountIsTheWholePartOfNLeds)
{
    meter->level = 4.0f; // everything lit
    display.n_leds = 10.5f;
    const auto image = test::painted (display, 210, 10); // pitch 20, half of it drawn
    for (int i = 0; i < 10; ++i)
    {
        // 0 dB lies at 60 x 10 / 72 = 8.33 segments.
        EXPECT_EQ (image.getPixelAt (i * 20 + 2, 5), colour_of (i <= 8 ? "shade7" : "shade5")) << i;
        EXPECT_GT (image.getPixelAt (i * 20 + 9, 5).getAlpha(), 0) << i;
        EXPECT_EQ (image.getPixelAt (i * 20 + 10, 5).getAlpha(), 0) << i;
    }
    EXPECT_EQ (image.getPixelAt (202, 5).getAlpha(), 0) << "no eleventh segment";

    for (const float n : { 0.0f, -3.0f, 0.9f })
    {
        display.n_leds = n;
        EXPECT_EQ (test::count_pixels (test::painted (display, 210, 10), juce::Colour()), 210 * 10) << n;
    }
}

TEST_F (LevelDisplays, RepaintsOnlyWhenThePositionMoves)
{
    KETTRIMA_NEEDS_DISPLAY();
    // A neighbour in the same window tells the window's own repaints (exposures)
    // from the display's.
    struct Neighbour : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    } neighbour;
    juce::Component content;
    CountingDisplay counting (nullptr, meter);
    content.addAndMakeVisible (counting);
    content.addAndMakeVisible (neighbour);
    counting.setBounds (0, 0, 200, 10);
    neighbour.setBounds (0, 10, 200, 10);
    const auto own_paints = [&] { return counting.paints - neighbour.paints; };

    meter->level = 0.5f;
    test::TestWindow window (content, 200, 20);
    // Away from the origin, where the other test processes open their windows: their
    // windows coming and going would expose parts of this one and repaint it.
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
    window.peer().setBounds ({ screen.getX(), screen.getBottom() - 20, 200, 20 }, false);
    ASSERT_TRUE (test::run_message_loop_until ([&] { return counting.paints > 0; }, 2000));
    EXPECT_FLOAT_EQ (counting._last_painted_norm, LevelDisplay::position_of (0.5f, 60.0f));

    counting.paints = neighbour.paints = 0;
    test::run_message_loop_for (150); // four or more ticks at the same level
    EXPECT_EQ (own_paints(), 0);

    // A new position repaints the display. An exposure of the whole window at the same
    // moment (other test processes' windows) would hide that repaint: then another level.
    bool repainted_alone = false;
    for (const float level : { 1.0f, 0.8f, 1.2f })
    {
        counting.paints = neighbour.paints = 0;
        meter->level = level;
        ASSERT_TRUE (test::run_message_loop_until ([&] { return counting._last_painted_norm == LevelDisplay::position_of (level, 60.0f); }, 2000));
        if (neighbour.paints == 0)
        {
            repainted_alone = counting.paints > 0;
            break;
        }
    }
    EXPECT_TRUE (repainted_alone);

    // The output falls silent: one repaint to show it, then none.
    meter->level = 0.0f;
    ASSERT_TRUE (test::run_message_loop_until ([&] { return counting._last_painted_norm == 0.0f; }, 2000));
    counting.paints = neighbour.paints = 0;
    test::run_message_loop_for (150);
    EXPECT_EQ (own_paints(), 0);
}

TEST_F (LevelDisplays, WithoutAMeterOnlyTheFrameIsDrawnAndTheTimerIdles)
{
    LevelDisplay empty (nullptr, nullptr);
    empty.timerCallback();
    ASSERT_TRUE (empty._named_strings.set ("frame_type", "flat"));
    ASSERT_TRUE (empty._named_strings.set ("frame_clr", "gold"));
    const auto image = test::painted (empty, 100, 10);
    EXPECT_GT (test::count_pixels (image, colour_of ("gold")), 0);
    EXPECT_EQ (test::count_pixels (image, colour_of ("shade3")), 0) << "no segment";
    EXPECT_FLOAT_EQ (empty._last_painted_norm, -1.0f);
    test::run_message_loop_for (80); // its timer ticks without a meter
}

TEST_F (LevelDisplays, FollowsTheMeterAsTheAudioThreadFillsIt)
{
    meter->set_sample_rate (48000.0);
    std::vector<float> block (256, 1.0f);
    meter->process (block.data(), (int) block.size());
    auto colours = segments (50, 10.0f);
    EXPECT_EQ (colours[41], colour_of ("shade7")) << "full scale lights every segment up to 0 dB";

    block.assign (256, 1.5f); // a clip
    meter->process (block.data(), (int) block.size());
    colours = segments (50, 10.0f);
    EXPECT_EQ (colours[41], colour_of ("red"));
    EXPECT_EQ (colours[46], colour_of ("alarm_red"));
    EXPECT_EQ (colours[47], colour_of ("shade5"));
}
} // namespace ormo
