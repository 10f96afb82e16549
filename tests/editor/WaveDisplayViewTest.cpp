/*
 * Paints the wave display inside the fixture's test editor and checks the result three ways:
 * pixels of the snapshot, the points of the paths the display builds, and the tooltip text and
 * repaint requests it produces. The helpers count pixels of an exact or near colour in a clipped
 * area, and WaveDisplayView adds a default font and a picture method that snapshots and saves the
 * editor. A test sets parameters, calls update_path or paints, and only then reads the paths or
 * fields such as window, skew and next_beat, since next_beat is recorded by the paint. The last
 * test swaps in a cached image that counts repaint requests while the display's timer is ticked by
 * hand.
 */
#include "editor/WaveDisplayFixture.h"
#include "engine/Playhead.h"
#include "ui/NamedColour.h"

namespace ormo::test
{
namespace
{
// Turns a colour name into the colour that pixels are compared against below.
juce::Colour colour (const juce::String& name)
{
    return NamedColour (name).get_colour();
}

/** Pixels of the colour inside the area of the image. */
int count_wave_colour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c)
{
    int n = 0;
    // Clipping to the image keeps getPixelAt in range, so callers may pass areas that reach past
    // an edge, such as x - 1 at column 0; an area wholly outside counts 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y) == c ? 1 : 0;
    return n;
}

bool close_to (juce::Colour p, juce::Colour c)
{
    // Alpha is ignored and each channel may differ by at most 0x3F: against grey 0x80, a channel
    // of 0xBF counts and one of 0xC0 does not.
    return std::abs (p.getRed() - c.getRed()) < 0x40 && std::abs (p.getGreen() - c.getGreen()) < 0x40 && std::abs (p.getBlue() - c.getBlue()) < 0x40;
}

/** Pixels close to the colour (text and smoothed edges) inside the area. */
int count_near (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += close_to (image.getPixelAt (x, y), c) ? 1 : 0;
    return n;
}

/** Whether a line of the colour crosses the row at x: thin lines at fractional x are
    smoothed over two columns, so one of x - 1 .. x + 1 comes close to the colour. */
bool line_at (const juce::Image& image, int x, int y, juce::Colour c)
{
    // A three-by-one strip centred on x, so the row is checked at x - 1, x and x + 1.
    return count_near (image, { x - 1, y, 3, 1 }, c) > 0;
}

/** Whether the colour is drawn at the point or one pixel beside it. */
bool drawn_near (const juce::Image& image, juce::Point<float> at, juce::Colour c)
{
    // A three-by-three square around the truncated point.
    return count_near (image, { (int) at.x - 1, (int) at.y - 1, 3, 3 }, c) > 0;
}

// The font member lives for the whole test, so every picture taken in it is painted with the same
// default font.
struct WaveDisplayView : WaveDisplayFixture
{
    ScopedDefaultFont font;

    /** The editor with the display, painted. */
    juce::Image picture (const juce::String& name)
    {
        // Each picture is also written out as a PNG under its name, so a failing pixel check can
        // be looked at.
        auto image = snapshot (*editor);
        write_png (image, name);
        return image;
    }
};
} // namespace

TEST_F (WaveDisplayView, TheDefaultWindowShowsFiveSecondsWithTwoHundredMillisecondTicks)
{
    // Zoom 5 is the default the other expectations below rest on.
    ASSERT_FLOAT_EQ (ranged ("wd_zoom"), 5.0f);
    display->update_path();
    // At the default zoom the display's window is 5.01 s, a little more than the five seconds the
    // ticks cover.
    EXPECT_NEAR (display->window, 5.01f, 1.0e-5f);
    EXPECT_NEAR (display->skew, 3.106f, 1.0e-3f);

    const auto image = picture ("wave_display_default");
    const auto tick = colour ("shade9");
    const auto band = colour ("shade5");
    // With height 300 the ruler band is (int) (300 * 0.1) - 3 = 27 px tall, starting 3 px below
    // the ruler top.
    const int y1 = ruler_top() + 3;
    const int rh = (int) (height * 0.1f) - 3;
    // Truncation gives the column left of a fractional x; line_at also looks one column either
    // side of it.
    auto tick_x = [&] (double t) { return (int) std::trunc (axis().x_of (t)); };

    // Tick 10 (2 s) runs down the whole band, the others 60 % of it.
    EXPECT_TRUE (line_at (image, tick_x (2.0), y1 + rh - 2, tick));
    // Two pixels above the band's bottom the short tick at 3 s has already ended, so the band
    // colour shows there instead.
    EXPECT_FALSE (line_at (image, tick_x (3.0), y1 + rh - 2, tick));
    EXPECT_TRUE (line_at (image, tick_x (3.0), y1 + rh - 2, band));
    EXPECT_TRUE (line_at (image, tick_x (3.0), y1 + 2, tick));
    // 25 ticks of 200 ms reach exactly 5 s, and none is drawn past it.
    EXPECT_TRUE (line_at (image, tick_x (5.0), y1 + 2, tick)) << "tick 25, the last one";
    EXPECT_FALSE (line_at (image, tick_x (5.1), y1 + 2, tick)) << "no tick 26";

    // Labels right of ticks 1 and 10 only, below the short ticks.
    auto label_ink = [&] (double from, double to) {
        // The label area begins 5 px right of the from tick and ends 1 px left of the to tick;
        // with rh = 27 it starts (int) (0.62 * 27) = 16 px into the band and is (int) (0.2 * 27) =
        // 5 px tall.
        return count_near (image, { tick_x (from) + 5, y1 + (int) (0.62f * rh), tick_x (to) - tick_x (from) - 6, (int) (0.2f * rh) }, tick);
    };
    EXPECT_GT (label_ink (0.2, 0.4), 5) << "\"200 ms\"";
    EXPECT_GT (label_ink (2.0, 2.2), 5) << "\"2 s\"";
    // Ticks other than 1 and 10 have no label, so their areas hold no ink at all.
    EXPECT_EQ (label_ink (3.0, 3.2), 0);
    EXPECT_EQ (label_ink (0.8, 1.0), 0);
}

TEST_F (WaveDisplayView, FullZoomShowsTenMillisecondsInOneMillisecondTicks)
{
    // Zoom 10 is full zoom: the window shrinks to 10 ms.
    set_and_update ("wd_zoom", 10.0f);
    EXPECT_NEAR (display->window, 0.01f, 1.0e-6f);

    const auto image = picture ("wave_display_zoom_10");
    const auto tick = colour ("shade9");
    const int y1 = ruler_top() + 3;
    const int rh = (int) (height * 0.1f) - 3;
    // Each of the nine 1 ms ticks inside the window must reach two pixels into the band.
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE (line_at (image, (int) std::trunc (axis().x_of (i / 1000.0)), y1 + 2, tick)) << i << " ms";
    const int x1 = (int) std::trunc (axis().x_of (0.001));
    const int x2 = (int) std::trunc (axis().x_of (0.002));
    // The "1 ms" label sits right of the first tick, between it and the second.
    EXPECT_GT (count_near (image, { x1 + 5, y1 + (int) (0.62f * rh), x2 - x1, (int) (0.2f * rh) }, tick), 10) << "\"1 ms\"";
}

TEST_F (WaveDisplayView, TheWaveformFollowsTheKickAtTheRateItWasRenderedAt)
{
    // With skew 1 every case's expected y depends only on the sample value, so one number per case
    // covers the whole kick.
    set_and_update ("wd_skew", 1.0f);
    const float top = (float) curve_top();
    const float hc = (float) (ruler_top() - curve_top());
    struct Case
    {
        float value;
        double kick_rate;
        int length;
        float expected_y;
    };
    // y is top + (1 - value) / 2 * hc, clamped to the curve area: 0.5 gives 0.25 * hc, -0.5 gives
    // 0.75 * hc, and ±3 pin to the top or bottom. Kicks of 3 or 0 samples leave nothing drawn, so
    // the line stays at the middle.
    const Case cases[] = {
        { 0.5f, 48000.0, 48000, top + 0.25f * hc },
        { 0.5f, 96000.0, 48000, top + 0.25f * hc },
        { -0.5f, 24000.0, 48000, top + 0.75f * hc },
        { 3.0f, 48000.0, 48000, top },
        { -3.0f, 48000.0, 48000, top + hc },
        { 0.5f, 48000.0, 3, top + 0.5f * hc },
        { 0.5f, 48000.0, 0, top + 0.5f * hc },
    };
    for (const auto& c : cases)
    {
        // The same 48000 samples last 0.5 s at 96 kHz and 2 s at 24 kHz, so the end of the wave
        // moves with the kick's own rate, not the host's.
        publish_kick (std::vector<float> ((size_t) c.length, c.value), c.kick_rate);
        display->update_path();
        // At 96 kHz: (48000 - 4) / 96000 ≈ 0.49996 s. For a length of 3 or 0 this is negative, so
        // every point falls beyond the kick.
        const double last_time = (c.length - 4) / c.kick_rate; // samples are read up to n - 4
        int inside = 0, outside = 0;
        for (const auto& p : points_of (display->wave_path))
        {
            const double t = axis().time_at (p.x);
            // Points within 0.1 ms of the end are skipped, since they may fall on either side of
            // it.
            if (t <= last_time - 1.0e-4)
            {
                ++inside;
                EXPECT_NEAR (p.y, c.expected_y, 1.0e-3f) << "value " << c.value << " rate " << c.kick_rate << " t " << t;
            }
            else if (t > last_time + 1.0e-4)
            {
                ++outside;
                EXPECT_NEAR (p.y, top + 0.5f * hc, 1.0e-3f) << "beyond the kick, value " << c.value << " t " << t;
            }
        }
        // One point per half pixel: 2 * 600 = 1200, whatever the kick's length.
        EXPECT_EQ (points_of (display->wave_path).size(), (size_t) (2 * width)) << "half-pixel steps";
        // Only kicks longer than the 4 unread samples have points inside, so the split is checked
        // for them alone.
        if (c.length > 4)
        {
            EXPECT_GT (inside, 10) << c.kick_rate;
            EXPECT_GT (outside, 10) << c.kick_rate;
        }
    }
}

TEST_F (WaveDisplayView, AFadeOfLengthZeroEndsTheTransientRightAtItsCentre)
{
    set_ranged ("fade_1_center", 0.05f);
    // The centre is set first and the length last so that set_and_update rebuilds the paths with
    // both values in place.
    set_and_update ("fade_1_length", 0.0f);
    const float c1 = ranged ("fade_1_center");
    const auto transient = points_of (display->layer_paths[0]);
    ASSERT_GE (transient.size(), 3u);

    // With no fade length, TRANSIENT ends at its centre with zero weight, drawn on the ruler top.
    const auto last = transient.back();
    EXPECT_FLOAT_EQ (last.x, axis().x_of (c1));
    EXPECT_FLOAT_EQ (last.y, (float) ruler_top());

    // The point before last is the last half-pixel step not past the centre: its time is at or
    // before c1 and half a pixel later it is past.
    const auto before = transient[transient.size() - 2];
    EXPECT_LE (axis().time_at (before.x), c1);
    EXPECT_GT (axis().time_at (before.x + 0.5), c1) << "the last half-pixel step at or before the centre";
    // Up to that step TRANSIENT keeps full weight, drawn along the curve top.
    for (size_t i = 0; i + 1 < transient.size(); ++i)
        EXPECT_FLOAT_EQ (transient[i].y, (float) curve_top()) << "full weight along the top, point " << i;

    const auto body = points_of (display->layer_paths[1]);
    ASSERT_FALSE (body.empty());
    // BODY starts one half-pixel step after TRANSIENT's last full step, rising at once from the
    // ruler top to full weight.
    EXPECT_FLOAT_EQ (body.front().x, before.x + 0.5f) << "BODY starts on the next step";
    EXPECT_FLOAT_EQ (body.front().y, (float) ruler_top());
    EXPECT_FLOAT_EQ (body[1].y, (float) curve_top());
}

TEST_F (WaveDisplayView, AfterTheFadeOutEveryWeightLiesOnTheRulerTop)
{
    // The test takes the fade-out as over at centre plus half its length: 1.0 + 0.2 / 2 = 1.1 s.
    set_ranged ("fade_out_center", 1.0f);
    set_and_update ("fade_out_length", 0.2f);
    const float hr = (float) ruler_top();

    for (int layer = 0; layer < 3; ++layer)
    {
        for (const auto& p : points_of (display->layer_paths[(size_t) layer]))
        {
            if (axis().time_at (p.x) >= 1.1)
            {
                EXPECT_FLOAT_EQ (p.y, hr) << layer_name (layer) << " at " << p.x;
            }
        }
    }

    const auto tail = points_of (display->layer_paths[2]);
    // The last half-pixel step of a 600 px display is at 599.5.
    EXPECT_FLOAT_EQ (tail.back().x, width - 0.5f) << "TAIL runs to the right edge";
    EXPECT_FLOAT_EQ (tail.back().y, hr);
    EXPECT_FLOAT_EQ (points_of (display->fade_out_path).back().y, hr);

    // The TAIL area closes along the ruler top from the right edge back to where it fades in.
    const auto fill = points_of (display->layer_fill_paths[2]);
    ASSERT_GE (fill.size(), 2u);
    // The fill runs to the right edge at x = width, then back along the ruler top to where fade 2
    // starts, its centre minus half its length.
    EXPECT_EQ (fill[fill.size() - 2], juce::Point<float> ((float) width, hr));
    const double c2 = synth.fade_converter->get_fade_2_absolute_center();
    EXPECT_EQ (fill.back(), juce::Point<float> (axis().x_of (c2 - ranged ("fade_2_length") / 2.0), hr));
}

TEST_F (WaveDisplayView, TooltipsByRegion)
{
    const juce::String waveform = "Displays the waveform of the kick";
    const juce::String grab_1 = "Drag left-right to set the fade point between TRANSIENT and BODY. Drag up-down to drag the fade-time.";
    const juce::String grab_2 = "Drag left-right to set the fade point between BODY and TAIL. Drag up-down to drag the fade-time.";
    const juce::String grab_out = "Drag left-right to set the fade out position. Drag up-down to drag the fade-out-time.";
    const juce::String ruler = "Drag up-down to zoom. Drag left-right to skew. Double-click to autozoom.";
    const juce::String beat = "The red line indicates the next beat with the current BPM.";

    // The three grabs are set far apart so their squares cannot overlap.
    set_ranged ("fade_1_center", 0.02f);
    set_ranged ("fade_2_center", 0.2f);
    set_ranged ("fade_out_center", 1.5f);
    // At 120 BPM the next beat falls at 60 / 120 = 0.5 s.
    processor->playhead->bpm = 120.0;
    display->update_path();
    picture ("wave_display_tooltips"); // the paint records the next beat
    ASSERT_FLOAT_EQ (display->next_beat, 0.5f);

    const int gs = grab_size();
    const int beat_x = (int) std::trunc (axis().x_of (0.5));
    // Points are truncated toward zero to the pixel a mouse would report.
    auto at = [&] (juce::Point<float> p) { return juce::Point<int> ((int) p.x, (int) p.y); };
    struct Case
    {
        juce::Point<int> position;
        juce::String without_curve;
        juce::String with_curve;
    };
    const juce::String rest = waveform + ".";
    const juce::String rest_with_curve = waveform + " and the Gain curve. Double-click to add / remove points.";
    // The cases probe the grab squares up to gs / 2 - 1 px from a centre, one grab height below
    // grab 2, the ruler near its bottom and at the right edge, and columns from beat_x - 3 to
    // beat_x + 2 as the beat line, with beat_x + 3 and beat_x - 4 already outside it.
    const Case cases[] = {
        { at (grab_centre (0)), grab_1, grab_1 },
        { at (grab_centre (0)) + juce::Point<int> (gs / 2 - 1, gs / 2 - 1), grab_1, grab_1 },
        { at (grab_centre (1)), grab_2, grab_2 },
        { at (grab_centre (2)), grab_out, grab_out },
        { at (grab_centre (2)) + juce::Point<int> (0, gs), rest, rest_with_curve },
        { { 5, height - 2 }, ruler, ruler },
        { { width - 1, ruler_top() + 4 }, ruler, ruler },
        { { beat_x - 3, height / 2 }, beat, beat },
        { { beat_x + 2, height / 2 }, beat, beat },
        { { beat_x + 3, height / 2 }, rest, rest_with_curve },
        { { beat_x - 4, height / 2 }, rest, rest_with_curve },
        { { width / 2 + 100, height / 2 }, rest, rest_with_curve },
    };
    for (const auto& c : cases)
        EXPECT_EQ (display->get_tooltip_at (c.position), c.without_curve) << c.position.toString();

    // A selected curve changes only the waveform text; grabs, ruler and beat line keep theirs.
    select_curve ("crv_gain");
    for (const auto& c : cases)
        EXPECT_EQ (display->get_tooltip_at (c.position), c.with_curve) << c.position.toString();
}

TEST_F (WaveDisplayView, TheTooltipFollowsTheMouse)
{
    KETTRIMA_NEEDS_DISPLAY();
    TestWindow window (*editor, width, height);

    // The test processes share one X server, and every other test window opens at the
    // origin: the real pointer is moved only inside a window in the far corner, and off
    // every window again afterwards, so it never enters another test's window.
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
    // The window's peer is moved to the bottom-right corner of all screens combined.
    window.peer().setBounds ({ screen.getRight() - width, screen.getBottom() - height, width, height }, false);
    const auto park_pointer = [&] { juce::Desktop::setMousePosition (screen.getBottomRight() - juce::Point<int> (1, 1)); };
    // The guard parks the pointer whenever the test returns, including after a failed ASSERT.
    const juce::ScopeGuard parked { park_pointer };

    window.move_to ({ 5.0f, height - 2.0f });
    juce::Desktop::setMousePosition (display->localPointToGlobal (juce::Point<int> (5, height - 2)));
    // Waits until the display itself reports the pointer at the point, not just until the move has
    // been asked for.
    ASSERT_TRUE (run_message_loop_until ([&] { return display->getMouseXYRelative() == juce::Point<int> (5, height - 2); }, 2000));
    // The same point gave the ruler text through get_tooltip_at in TooltipsByRegion.
    EXPECT_EQ (display->get_tooltip(), "Drag up-down to zoom. Drag left-right to skew. Double-click to autozoom.");
}

TEST_F (WaveDisplayView, TheNextBeatLineSitsAtTheTempo)
{
    struct Case
    {
        double bpm;
        double seconds;
    };
    // The beat falls at 60 / bpm seconds: 0.5 s at 120 and 0.75 s at 80.
    for (const auto& c : { Case { 120.0, 0.5 }, Case { 80.0, 0.75 } })
    {
        processor->playhead->bpm = c.bpm;
        const auto image = picture ("wave_display_next_beat_" + juce::String ((int) c.bpm));
        EXPECT_FLOAT_EQ (display->next_beat, (float) c.seconds);
        const int x = (int) std::trunc (axis().x_of (c.seconds));
        // The red line covers its column but not three columns to either side.
        EXPECT_TRUE (line_at (image, x, height - 2, colour ("red"))) << c.bpm;
        EXPECT_FALSE (line_at (image, x + 3, height - 2, colour ("red"))) << c.bpm;
        EXPECT_FALSE (line_at (image, x - 3, height - 2, colour ("red"))) << c.bpm;
    }
}

TEST_F (WaveDisplayView, APictureOfTheKickWithItsGrabsAndASelectedCurve)
{
    // Placed by the kick editor's own layout line.
    open_editor ("wave_display H=6 grab_h=0.05 wave_thick=1.5 curve_dot_size=0.05 dot_thick=2.5 curve_thick=2.5 fade_thick=3.5 "
                 "grab_thick=3.5 bottom_h=0.07 next_beat_thick=3.0 ruler_back_clr=\"shade2\" ruler_tick_clr=\"shade6\"");
    const std::pair<const char*, float> floats[] = { { "grab_h", 0.05f },      { "wave_thick", 1.5f }, { "curve_dot_size", 0.05f },
                                                     { "dot_thick", 2.5f },    { "curve_thick", 2.5f }, { "fade_thick", 3.5f },
                                                     { "grab_thick", 3.5f },   { "bottom_h", 0.07f },  { "next_beat_thick", 3.0f } };
    // Each key of the layout line must come out in the display's named floats with its value, and
    // H in its size hints.
    for (const auto& [key, value] : floats)
        EXPECT_EQ (*display->_named_floats.find (key), value) << key;
    EXPECT_EQ (display->_size_hints.H, 6.0f);

    // The gain value 0.3 is added to every point, so the points draw at 0.8, 0.2 and 0.5.
    set_ranged ("crv_gain", 0.3f);
    auto gain = curve ("crv_gain");
    add_point (*gain, 0.0, 0.5);
    add_point (*gain, 0.12, -0.1);
    add_point (*gain, 0.6, 0.2);
    select_curve ("crv_gain");
    const auto image = picture ("wave_display_kick_and_curve");

    // A point: filled in the panel colour, outlined in the curve colour.
    const float ds = height * display->curve_dot_size;
    // The middle point: 0.3 + (-0.1) = 0.2 at 0.12 s.
    const juce::Point<float> point (axis().x_of (0.12), display->y_of_value (0.2f));
    EXPECT_EQ (image.getPixelAt ((int) point.x, (int) point.y), colour ("panel_back_clr"));
    // With the dot size 0.05, ds = 300 * 0.05 = 15 px, so the outline is checked 7.5 px above and
    // right of the centre.
    EXPECT_TRUE (drawn_near (image, point - juce::Point<float> (0.0f, ds / 2.0f), colour ("curve_clr")));
    EXPECT_TRUE (drawn_near (image, point + juce::Point<float> (ds / 2.0f, 0.0f), colour ("curve_clr")));
    // The curve: straight from the first point (0.3 + 0.5 at 0 s) to the second, and
    // level from the last one (0.3 + 0.2) to the right edge.
    const juce::Point<float> first (0.0f, display->y_of_value (0.8f));
    // A spot 30 % of the way from the first point to the second lies on the straight segment
    // between them.
    EXPECT_TRUE (drawn_near (image, first + (point - first) * 0.3f, colour ("curve_clr")));
    EXPECT_TRUE (drawn_near (image, { width - 3.0f, display->y_of_value (0.5f) }, colour ("curve_clr")));

    // Grab 1: three bars and a line from the top down through the curve area.
    const auto g1 = grab_centre (0);
    const int gs = grab_size();
    // gs = (int) (300 * 0.05) = 15, so rows 1 and 6 fall in bars, row 4 in the gap, and row 20 on
    // the line below the square.
    const int left = (int) g1.x - gs / 2;
    EXPECT_EQ (image.getPixelAt (left + 1, 1), colour ("grab_1_clr"));
    EXPECT_EQ (image.getPixelAt (left + 1, gs / 3 + 1), colour ("grab_1_clr"));
    EXPECT_NE (image.getPixelAt (left + 1, gs / 6 + 2), colour ("grab_1_clr")) << "a gap between the bars";
    EXPECT_EQ (image.getPixelAt ((int) g1.x, gs + 5), colour ("grab_1_clr")) << "the line below the bars";
    EXPECT_EQ (image.getPixelAt ((int) grab_centre (1).x, 1), colour ("grab_2_clr"));
    EXPECT_EQ (image.getPixelAt ((int) grab_centre (2).x, 1), colour ("fade_grab_clr"));

    // The ruler band between two ticks, in the layout's colour.
    EXPECT_EQ (image.getPixelAt ((int) std::trunc (axis().x_of (3.1)), height - 2), colour ("shade2"));

    // The kick itself: without it the curve area's first tenth of a second looks different.
    publish_kick (std::vector<float> (1000, 0.0f), rate);
    display->update_path();
    const auto silent = picture ("wave_display_silent_kick");
    int differing = 0;
    for (int y = curve_top(); y < ruler_top(); ++y)
        for (int x = 0; x < (int) axis().x_of (0.1); ++x)
            differing += image.getPixelAt (x, y) != silent.getPixelAt (x, y) ? 1 : 0;
    // Only the curve area before 0.1 s is compared, where the loaded layers differ most from
    // silence.
    EXPECT_GT (differing, 500);
}

TEST_F (WaveDisplayView, WithoutTheClipTwoFullScaleLinesCoverTheLimits)
{
    const int x = (int) std::trunc (axis().x_of (2.0)); // past every fade: nothing else drawn at the top
    for (const float clip : { 1.0f, 0.0f })
    {
        // clip_on is first 1, then 0.
        set_and_update ("clip_on", clip);
        // The display alone: it paints no background of its own.
        const auto image = snapshot (*display);
        write_png (image, "wave_display_clip_" + juce::String ((int) clip));
        const auto at_top = image.getPixelAt (x, curve_top());
        // The snapshot is of the display alone, so where it draws nothing the pixel stays
        // transparent.
        if (clip > 0.5f)
            EXPECT_EQ (at_top.getAlpha(), 0) << "nothing drawn there";
        else
            EXPECT_EQ (at_top, colour ("panel_back_clr"));
    }
}

TEST_F (WaveDisplayView, TheDropHintShowsTheLayerUnderTheFiles)
{
    // 100 samples of 0.1 at 48 kHz: a short file that only has to exist for the drag.
    const auto file = write_wav ("dropped.wav", 48000.0, 100, { [] (int) { return 0.1f; } });
    const juce::StringArray files { file.getFullPathName() };
    // The drag enters at the middle of the width, over the middle third.
    display->fileDragEnter (files, width / 2, 10);
    const auto image = picture ("wave_display_drop_body");
    // The hint's background starts at width / 3, so 2 px inside it shows shade2 and 2 px outside
    // does not.
    EXPECT_EQ (image.getPixelAt (width / 3 + 2, 2), colour ("shade2"));
    EXPECT_NE (image.getPixelAt (width / 3 - 2, 2), colour ("shade2"));
    EXPECT_GT (count_wave_colour (image, { width / 3, 0, width / 3, height }, colour ("wave_2_clr")), 100) << "\"DROP BODY\"";

    // Clearing drop_layer by hand removes the hint without a drag exit.
    display->drop_layer = -1;
    const auto without = picture ("wave_display_drop_none");
    EXPECT_NE (without.getPixelAt (width / 3 + 2, 2), colour ("shade2")) << "no layer, no hint";
}

namespace
{
/** Counts the display's repaint requests: a component hands every repaint of itself
    to its cached image first. */
struct WaveRepaintCounter : juce::CachedComponentImage
{
    // Nothing is painted here: the counter only records requests, and snapshots paint the display
    // themselves.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++requests;
        // In JUCE, false tells the component the cached image handles the repaint, so the peer is
        // not asked to repaint too.
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++requests;
        return false;
    }
    void releaseResources() override {}
    // Calls of both invalidate methods, counted together.
    int requests = 0;
};
} // namespace

TEST_F (WaveDisplayView, TheTimerRepaintsOnlyWhatChanged)
{
    EXPECT_TRUE (display->isTimerRunning());
    EXPECT_EQ (display->getTimerInterval(), 50);
    // Stopping the timer leaves only the manual ticks below, so each count belongs to one known
    // tick.
    display->stopTimer(); // ticked by hand below

    // The component takes ownership of the cached image, so it is not deleted here.
    auto* counter = new WaveRepaintCounter;
    display->setCachedComponentImage (counter);
    // JUCE drops repaint requests of a component that is not visible, so the counter would stay at
    // 0 without this.
    display->setVisible (true);

    // One tick; what it asked to repaint is painted, as the window would.
    auto tick = [&] {
        const int before = counter->requests;
        display->timerCallback();
        const int asked = counter->requests - before;
        if (asked > 0)
            snapshot (*display);
        return asked;
    };
    // Waits until the synth has no render pending, so a change that renders is published before
    // the ticks.
    auto settle_renders = [&] { return run_message_loop_until ([&] { return ! synth.needs_update.load(); }, 2000); };

    EXPECT_EQ (tick(), 1) << "the first tick builds and paints";
    EXPECT_EQ (tick(), 0);
    EXPECT_EQ (tick(), 0) << "nothing changed, nothing painted";

    auto gain = curve ("crv_gain");
    struct Change
    {
        const char* what;
        std::function<void()> make;
        bool renders;
    };
    const Change changes[] = {
        { "a new render", [&] { set_ranged ("fade_1_length", 0.03f); }, true },
        { "zoom", [&] { set_ranged ("wd_zoom", 4.0f); }, false },
        { "skew", [&] { set_ranged ("wd_skew", 2.0f); }, false },
        { "the selected curve", [&] { display->selected_curve = gain; }, false },
        { "the curve parameter", [&] { display->selected_curve_param = model.param_registry->get_param ("crv_gain"); }, false },
        { "the curve value", [&] { set_ranged ("crv_gain", 0.7f); }, true },
        { "the points", [&] { add_point (*gain, 0.1, 0.1); }, true },
        { "the tempo", [&] { processor->playhead->bpm = 93.0; }, false },
        { "no curve any more", [&] { display->selected_curve = nullptr; display->selected_curve_param = nullptr; }, false },
    };
    for (const auto& change : changes)
    {
        // The published render count before the change tells whether the change produced a new
        // render.
        const int render = synth.published_render_count;
        change.make();
        ASSERT_TRUE (settle_renders()) << change.what;
        // Changes to the sound render again; zoom, skew, curve selection and tempo only change the
        // view.
        EXPECT_EQ (synth.published_render_count != render, change.renders) << change.what;
        // Each change costs exactly one repaint request, and the next tick asks for none.
        EXPECT_EQ (tick(), 1) << change.what;
        EXPECT_EQ (tick(), 0) << "quiet again after " << change.what;
    }
    // The display's built and painted renders have caught up with every render the synth
    // published.
    EXPECT_EQ (display->path_render_count, synth.published_render_count);
    EXPECT_EQ (display->painted_render_count, synth.published_render_count);
    EXPECT_FLOAT_EQ (display->zoom, 4.0f);
    EXPECT_FLOAT_EQ (display->skew, 2.0f);
    // With no curve selected, the painted points version is -1 and the painted curve is null.
    EXPECT_EQ (display->painted_points_version, -1);
    EXPECT_EQ (display->painted_curve, nullptr);
    EXPECT_EQ (display->painted_bpm, 93.0);
}
} // namespace ormo::test
