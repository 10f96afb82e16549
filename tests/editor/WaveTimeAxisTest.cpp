/*
 * Tests the waveform editor's time axis, which maps seconds to pixel columns over a window whose
 * start a skew exponent can stretch. It also tests the fade curve correction, the crossfade
 * weights around a cut and the ruler step chosen for a window. Each test runs a table of cases and
 * tags every failed expectation with that case's inputs.
 */
#include "editor/WaveDisplay.h"
#include "editor/WaveTimeAxis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ormo::test
{
TEST (WaveTimeAxis, EveryColumnMapsToATimeThatMapsBackToIt)
{
    struct Case
    {
        float window;
        float skew;
        int width;
    };
    const Case cases[] = { { 5.01f, 3.106f, 600 }, { 0.01f, 1.0f, 600 }, { 10.0f, 4.0f, 1200 }, { 0.5f, 2.7f, 37 } };
    for (const auto& c : cases)
    {
        const WaveTimeAxis axis { c.window, c.skew, c.width };
        // Half-pixel steps also test positions between columns, and the tolerance scales with the
        // width, so 600 columns allow 0.6 pixels.
        for (double x = 0.0; x < c.width; x += 0.5)
            EXPECT_NEAR (axis.x_of (axis.time_at (x)), x, 1.0e-3 * c.width) << "window " << c.window << " skew " << c.skew << " x " << x;
    }
}

TEST (WaveTimeAxis, SkewStretchesTheStartAndTimesBeyondTheWindowRunOnLinearly)
{
    const WaveTimeAxis linear { 2.0f, 1.0f, 400 };
    const WaveTimeAxis skewed { 2.0f, 3.0f, 400 };
    struct Case
    {
        double t;
        float linear_x;
        float skewed_x;
    };
    // Skewed: 400 x (t / 2)^(1/3) inside the window, 400 x t / 2 from its end on.
    const Case cases[] = { { 0.0, 0.0f, 0.0f },     { 0.25, 50.0f, 200.0f }, { 1.0, 200.0f, 317.48f },
                           { 2.0, 400.0f, 400.0f }, { 3.0, 600.0f, 600.0f }, { -0.5, -100.0f, -100.0f } };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (linear.x_of (c.t), c.linear_x, 0.01f) << c.t;
        EXPECT_NEAR (skewed.x_of (c.t), c.skewed_x, 0.01f) << c.t;
    }
    // With a zero window the time lands on column 0.
    EXPECT_EQ ((WaveTimeAxis { 0.0f, 3.0f, 400 }.x_of (1.0)), 0.0f) << "no window known yet";
    // With a width of 1, column 1.0 is the window's end, so it maps back to the full 2 seconds.
    EXPECT_NEAR ((WaveTimeAxis { 2.0f, 3.0f, 0 }.time_at (1.0)), 2.0, 1e-9) << "a width of 0 counts as 1";
}

TEST (WaveTimeAxis, FadeCorrectionKeepsBothEndsAndIsAnSCurve)
{
    EXPECT_NEAR (WaveDisplay::fade_y_corrected (0.0f), 0.0f, 1.0e-6f);
    EXPECT_NEAR (WaveDisplay::fade_y_corrected (1.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (WaveDisplay::fade_y_corrected (0.5f), 0.5f, 1.0e-6f);
    float last = -1.0f;
    // Stepping by 0.05 from 0 to 1 checks at each point that the curve rises and that y(x) + y(1 -
    // x) = 1.
    for (float x = 0.0f; x <= 1.0f; x += 0.05f)
    {
        const float y = WaveDisplay::fade_y_corrected (x);
        EXPECT_GT (y, last) << x;
        EXPECT_NEAR (y + WaveDisplay::fade_y_corrected (1.0f - x), 1.0f, 1.0e-5f) << "point symmetric about the middle, " << x;
        last = y;
    }
    EXPECT_LT (WaveDisplay::fade_y_corrected (0.2f), 0.2f) << "flat at the ends";
}

TEST (WaveTimeAxis, CrossfadePairs)
{
    const double c = 0.05;
    const double after_c = std::nextafter (c, 1.0);
    struct Case
    {
        double t;
        double length;
        double a;
    };
    // With length 0 the cut is hard: a is 1 up to c itself and 0 from the next double on. With
    // length 0.04 the weight falls linearly over c ± 0.02, so t = 0.04 is a quarter into the ramp
    // and gives a = 0.75.
    const Case cases[] = {
        { 0.0, 0.0, 1.0 },    { c, 0.0, 1.0 },       { after_c, 0.0, 0.0 }, { 1.0, 0.0, 0.0 },
        { 0.03, 0.04, 1.0 },  { 0.04, 0.04, 0.75 },  { c, 0.04, 0.5 },      { 0.06, 0.04, 0.25 },
        { 0.07, 0.04, 0.0 },  { 0.2, 0.04, 0.0 },
    };
    for (const auto& k : cases)
    {
        const auto pair = CrossfadePair::at (k.t, c, k.length);
        EXPECT_NEAR (pair.a, k.a, 1.0e-12) << k.t << " length " << k.length;
        EXPECT_NEAR (pair.a + pair.b, 1.0, 1.0e-12) << k.t << " length " << k.length;
    }
}

TEST (WaveTimeAxis, RulerStepsByWindow)
{
    struct Case
    {
        float window;
        int step_ms;
        const char* label_1;
        const char* label_10;
        int ticks;
    };
    // Ticks are the window divided by the step, rounded down in these cases: 10.01 s at 500 ms
    // gives 20.02, so 20, and 0.125 s at 10 ms gives 12.5, so 12. A zero window keeps the 1 ms
    // step and has no ticks.
    const Case cases[] = {
        { 11.0f, 1000, "1 s", "10 s", 11 },     { 10.01f, 500, "500 ms", "5 s", 20 }, { 5.01f, 200, "200 ms", "2 s", 25 },
        { 1.5f, 100, "100 ms", "1 s", 15 },     { 0.6f, 50, "50 ms", "500 ms", 12 }, { 0.3f, 20, "20 ms", "200 ms", 15 },
        { 0.125f, 10, "10 ms", "100 ms", 12 },  { 0.0625f, 5, "5 ms", "50 ms", 12 }, { 0.025f, 2, "2 ms", "20 ms", 12 },
        { 0.0100002f, 1, "1 ms", "10 ms", 10 }, { 0.0f, 1, "1 ms", "10 ms", 0 },
    };
    for (const auto& c : cases)
    {
        const auto step = RulerStep::for_window (c.window);
        EXPECT_EQ (step.step_ms, c.step_ms) << c.window;
        EXPECT_STREQ (step.label_1, c.label_1) << c.window;
        EXPECT_STREQ (step.label_10, c.label_10) << c.window;
        EXPECT_EQ (step.num_ticks (c.window), c.ticks) << c.window;
    }
}
} // namespace ormo::test
