#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace ormo
{
/** The wave display's time axis: `window` seconds across `width` pixels, with the
    start of the kick stretched by `skew` (1 is linear, above 1 gives the first
    milliseconds more room). Times at or beyond the window run on linearly. */
struct WaveTimeAxis
{
    float window = 0.0f;
    float skew = 1.0f;
    int width = 0;

    /** The x of a time in seconds: W x g(t / window), g(u) = u^(1 / skew) inside 0..1, else u.
        0 while no window is known. */
    float x_of (double seconds) const noexcept
    {
        if (! (window > 0.0f))
            return 0.0f;
        const double u = seconds / (double) window;
        const double g = (u > 0.0 && u < 1.0) ? std::pow (u, 1.0 / (double) skew) : u;
        return (float) ((double) width * g);
    }

    /** The time of a pixel column: window x h(x / max(W, 1)), h(u) = u^skew inside 0..1, else u. */
    double time_at (double x) const noexcept
    {
        const double u = x / (double) juce::jmax (width, 1);
        const double h = (u > 0.0 && u < 1.0) ? std::pow (u, (double) skew) : u;
        return (double) window * h;
    }

    /** A coordinate cut to a whole pixel (toward zero), held inside the int range so
        that far-off times (beyond the window, a tempo of almost 0) stay harmless. */
    static int trunc_px (double v) noexcept
    {
        if (! (v == v))
            return 0;
        constexpr double limit = 1.0e9;
        return (int) std::trunc (juce::jlimit (-limit, limit, v));
    }
};

/** The weights (a, b) of the two sides of a cross-fade of length L centred on c, at a
    time t, in double precision: a hard switch just after c when L is 0, else a linear
    ramp over c - L/2 .. c + L/2. */
struct CrossfadePair
{
    double a = 1.0;
    double b = 0.0;

    static CrossfadePair at (double t, double c, double length) noexcept
    {
        if (length == 0.0)
            return t <= c ? CrossfadePair { 1.0, 0.0 } : CrossfadePair { 0.0, 1.0 };
        const double d = 2.0 * (t - c) / length;
        if (d <= -1.0)
            return { 1.0, 0.0 };
        if (d >= 1.0)
            return { 0.0, 1.0 };
        return { 0.5 - d / 2.0, 0.5 + d / 2.0 };
    }
};

/** The ruler's tick step for a window: the first row whose threshold the window in
    milliseconds divided by 11 reaches, with the labels of ticks 1 and 10. */
struct RulerStep
{
    int step_ms = 1;
    const char* label_1 = "1 ms";
    const char* label_10 = "10 ms";

    static RulerStep for_window (float window_seconds) noexcept
    {
        static constexpr struct
        {
            float threshold;
            RulerStep step;
        } rows[] = {
            { 1000.0f, { 1000, "1 s", "10 s" } },
            { 500.0f, { 500, "500 ms", "5 s" } },
            { 200.0f, { 200, "200 ms", "2 s" } },
            { 100.0f, { 100, "100 ms", "1 s" } },
            { 50.0f, { 50, "50 ms", "500 ms" } },
            { 20.0f, { 20, "20 ms", "200 ms" } },
            { 10.0f, { 10, "10 ms", "100 ms" } },
            { 5.0f, { 5, "5 ms", "50 ms" } },
            { 2.0f, { 2, "2 ms", "20 ms" } },
        };
        const float s = window_seconds * 90.909096f;
        for (const auto& row : rows)
            if (s >= row.threshold)
                return row.step;
        return {};
    }

    /** How many ticks fit into the window: trunc (1000 x window / step). */
    int num_ticks (float window_seconds) const noexcept
    {
        return WaveTimeAxis::trunc_px (1000.0 * (double) window_seconds / (double) step_ms);
    }
};
} // namespace ormo
