/*
 * Draws the generative slider styles, each a figure built from the set value and the modulated
 * value. The base paint call fills the background and then calls the subclass's _paint_figure,
 * which is measured against the drawing area that resized stores, so resized must run first.
 * add_named_parameters hands layouts pointers to the style's own fields, numbers before colours.
 * The spiral and rose use the polynomial cosine and sine here, and add_point drops non-finite
 * points, so a zero count draws fewer points instead of bad ones.
 */
#include "widgets/styles/GenerativeSliderStyles.h"

#include "ui/Layoutable.h"
#include "widgets/SliderWidget.h"

#include <cmath>

namespace ormo
{
namespace
{
float frac (float z) noexcept
{
    // Fractional part towards zero; the callers pass non-negative values, so the result lies in
    // 0..1.
    return z - std::trunc (z);
}

float polynomial (float a) noexcept
{
    return 0.9975f - 19.45375f * a + 59.87f * a * a - 55.9f * a * a * a;
}

juce::PathStrokeType stroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

/** The outline of the circle of the diameter about the point. */
void circle_outline (juce::Graphics& g, juce::Point<float> centre, float diameter, float thickness)
{
    g.drawEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter, thickness);
}

void fill_circle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
}

/** Adds a point to the path, the first one as its start, unless it lies nowhere
    (a count of 0 divides by zero). */
void add_point (juce::Path& path, bool& started, float x, float y)
{
    if (! std::isfinite (x) || ! std::isfinite (y))
        return;
    if (started)
        path.lineTo (x, y);
    else
        path.startNewSubPath (x, y);
    started = true;
}
} // namespace

float fast_cos_turns (float t) noexcept
{
    // Cosine is even, so |t| is used, and d is the offset from the nearest half turn. At t = 0, d²
    // = 0.25 gives 0.9975; at t = 0.5, d = 0 gives -0.9975.
    const float d = frac (std::abs (t)) - 0.5f;
    return -polynomial (d * d);
}

float fast_sin_turns (float t) noexcept
{
    // Shifting back a quarter turn turns the cosine into the sine: t = 0.25 gives 0.9975.
    const float d = frac (std::abs (t - 0.25f)) - 0.5f;
    return -polynomial (d * d);
}

// The base ----------------------------------------------------------------------

void GenerativeSliderStyle::paint_slider (juce::Graphics& g, float value01, SliderWidget& slider)
{
    paint_slider (g, value01, value01, slider);
}

void GenerativeSliderStyle::paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider)
{
    _paint_background (g);
    _paint_figure (g, value01, modulated01, slider);
}

void GenerativeSliderStyle::_paint_background (juce::Graphics& g)
{
    g.setColour (back.get_colour());
    g.fillEllipse (drawing_rect);
}

void GenerativeSliderStyle::resized (juce::Slider&, juce::Rectangle<float> const& bounds)
{
    // The largest square that fits, centred and shrunk by 2.5 % per side: 200 × 100 bounds give a
    // side of 95 at X + 52.5, Y + 2.5.
    const float s = juce::jmin (bounds.getWidth(), bounds.getHeight());
    drawing_rect = { bounds.getX() + (bounds.getWidth() - s) / 2.0f + 0.025f * s,
                     bounds.getY() + (bounds.getHeight() - s) / 2.0f + 0.025f * s, 0.95f * s, 0.95f * s };
}

void GenerativeSliderStyle::add_named_parameters (Layoutable& element)
{
    _add_floats (element);
    _add_colours (element);
}

void GenerativeSliderStyle::_add_colours (Layoutable& element)
{
    element._named_strings.add ("back", back.get_name_ptr());
}

juce::Rectangle<float> GenerativeSliderStyle::_inner_square() const
{
    const auto W = drawing_rect.getWidth();
    const auto H = drawing_rect.getHeight();
    // x starts 0.04 W in and y centres the square on the height, so on a square drawing area the
    // inner square is centred both ways.
    return { drawing_rect.getX() + 0.04f * W, drawing_rect.getY() + (H - 0.92f * W) / 2.0f, 0.92f * W, 0.92f * W };
}

// clr_dot -----------------------------------------------------------------------

void ColourDotStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("ring_thick", &ring_thick);
    element._named_floats.add ("min_r", &min_r);
    element._named_floats.add ("alpha0", &alpha0);
    element._named_floats.add ("alpha1", &alpha1);
}

void ColourDotStyle::_paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    const float W = drawing_rect.getWidth();
    // Both diameters run linearly from min_r·D to D, where D leaves room for the ring: W = 100
    // with the defaults gives D = 96, 14.4 at 0 and 96 at 1.
    const float D = (1.0f - ring_thick) * W;
    const float dm = (min_r + (1.0f - min_r) * m) * D;
    const float dv = (min_r + (1.0f - min_r) * v) * D;

    // A factor below 0 makes the dot transparent rather than wrapping the byte.
    const auto colour = slider.bar_clr.get_colour();
    const float a = alpha0 + (alpha1 - alpha0) * m;
    const float alpha = a > 0.0f ? (float) colour.getAlpha() * a : 0.0f;
    const auto dot = colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (alpha)));

    g.setColour (dot);
    fill_circle (g, _centre(), dm);
    // A ring no larger than the dot would vanish in the dot's colour, so it is drawn black.
    g.setColour (dv > dm ? dot : juce::Colour (0xff000000));
    circle_outline (g, _centre(), dv, ring_thick * W);
}

// moire_lines -------------------------------------------------------------------

void MoireLinesStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("n_lines", &n_lines);
    element._named_floats.add ("line_thick", &line_thick);
}

void MoireLinesStyle::_paint_figure (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float W = drawing_rect.getWidth();
    const auto inner = _inner_square();
    const float X0 = inner.getX();
    const float Y0 = inner.getY();
    const float L = inner.getWidth();

    // Restores clip and transform on return, so the rotation below does not reach later painting.
    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path circle;
    circle.addEllipse (inner);
    g.reduceClipRegion (circle);
    g.reduceClipRegion (inner.toNearestInt());

    g.setColour (slider.bar_clr.get_colour());
    // The count is truncated but the spacing uses the float: n_lines = 8.5 gives 8 lines, L / 8.5
    // apart.
    const int n = (int) n_lines;
    const auto x_of = [&] (int i) { return X0 + (float) i * L / n_lines; };
    // No count of lines has no spacing: such lines lie nowhere and are left out.
    for (int i = 0; i < n; ++i)
        if (std::isfinite (x_of (i)))
            g.drawLine (x_of (i), Y0, x_of (i), Y0 + L, 1.0f);

    // Turns about the drawing area's centre (for a square area) by 5.14 m - 2.57 radians: 0 at m =
    // 0.5 and ±2.57 at the ends.
    g.addTransform (juce::AffineTransform::rotation (5.14f * m - 2.57f, X0 + 0.46f * W, Y0 + 0.46f * W));
    // Thinner at low m and capped at one pixel: W = 100 and line_thick 0.04 give 0.8 at m = 0 and
    // 1 from m = 0.05 up.
    const float thickness = juce::jmin (line_thick * W * (m + 0.2f), 1.0f);
    // Four extra lines on the left and 20 px past each end extend the grating beyond the inner
    // square before it is turned.
    for (int i = -4; i < n; ++i)
        if (std::isfinite (x_of (i)))
            g.drawLine (x_of (i), Y0 - 20.0f, x_of (i), Y0 + L + 20.0f, thickness);
}

// spiral ------------------------------------------------------------------------

void SpiralStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("n_circles", &n_circles);
    element._named_floats.add ("n_points", &n_points);
    element._named_floats.add ("line_thick", &line_thick);
}

juce::Path SpiralStyle::spiral (float m) const
{
    const auto c = _centre();
    const float W = drawing_rect.getWidth();
    juce::Path path;
    bool started = false;
    // The path starts at the centre, even when no other point follows.
    add_point (path, started, c.x, c.y);

    // The point count grows with m: with n_points = 100 there are 31 points besides the centre at
    // m = 0, 66 at 0.5 and 101 at 1.
    const int k = (int) ((n_points - 30.0f) * m);
    if (k < -30)
        return path;
    const int points = juce::jmax (k + 30, 0) + 1;
    float t = m;
    for (int i = 0; i < points; ++i)
    {
        // Each point turns n_circles / n_points turns further, starting from m, and moves W / 2 /
        // n_points outwards, so point n_points would reach the edge.
        t += n_circles / n_points;
        const float r = (float) i * (W / 2.0f) / n_points;
        add_point (path, started, c.x - r * fast_cos_turns (t), c.y + r * fast_sin_turns (t));
    }
    return path;
}

void SpiralStyle::_paint_figure (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float W = drawing_rect.getWidth();
    g.setColour (slider.bar_clr.get_colour());
    g.strokePath (spiral (m), stroke (line_thick * W));
    // The ring's diameter is reduced by its own thickness, so its outer edge meets the drawing
    // area's edge.
    circle_outline (g, _centre(), (1.0f - line_thick) * W, line_thick * W);
}

// star --------------------------------------------------------------------------

void StarStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("line_thick", &line_thick);
}

void StarStyle::_paint_figure (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const auto c = _centre();
    const float x = drawing_rect.getX();
    const float R = drawing_rect.getWidth() / 2.0f;
    // d runs from -0.707 R at 0, through 0 at 0.5, to 0.707 R at 1; a negative d moves each inner
    // point onto the opposite diagonal.
    const float d = R * (inner_at_0 + (inner_at_1 - inner_at_0) * m);

    juce::Path star;
    // Outer points (left, top, right, bottom, with x as the left edge) alternate with inner points
    // on the diagonals, and the last line returns to the start.
    star.startNewSubPath (x, c.y);
    star.lineTo (c.x + d, c.y + d);
    star.lineTo (c.x, c.y - R);
    star.lineTo (c.x - d, c.y + d);
    star.lineTo (c.x + R, c.y);
    star.lineTo (c.x - d, c.y - d);
    star.lineTo (c.x, c.y + R);
    star.lineTo (c.x + d, c.y - d);
    star.lineTo (x, c.y);
    // The turn belongs to the path, not to the graphics context.
    star.applyTransform (juce::AffineTransform::rotation (3.14f * m, c.x, c.y));

    g.setColour (slider.bar_clr.get_colour());
    g.strokePath (star, stroke (line_thick * drawing_rect.getWidth()));
}

// spread ------------------------------------------------------------------------

void SpreadStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("line_thick", &line_thick);
    element._named_floats.add ("radius", &radius);
}

void SpreadStyle::_paint_figure (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float W = drawing_rect.getWidth();
    const float cx = _centre().x;
    const float D = radius * W;
    const float yt = drawing_rect.getY() + (1.0f - radius) * W / 2.0f;
    // The circles move apart by (1 - radius)·off each way: W = 100, radius 0.7 and m = 1 give D =
    // 70, off = 35 and a shift of 10.5.
    const float off = (D / 2.0f) * m;

    g.setColour (slider.bar_clr.get_colour());
    g.drawEllipse (cx - D / 2.0f - (1.0f - radius) * off, yt, D, D, line_thick * W);
    g.drawEllipse (cx - D / 2.0f + (1.0f - radius) * off, yt, D, D, line_thick * W);
}

// rose --------------------------------------------------------------------------

void RoseStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("n_points", &n_points);
    element._named_floats.add ("line_thick", &line_thick);
    element._named_floats.add ("max_phi", &max_phi);
    element._named_floats.add ("min_fact", &min_fact);
    element._named_floats.add ("max_fact", &max_fact);
}

juce::Path RoseStyle::rose (float m) const
{
    const auto c = _centre();
    const float fact = min_fact + (max_fact - min_fact) * m;
    const float step = max_phi / n_points;
    const float Rr = 0.46f * drawing_rect.getWidth();
    float phi = 0.2f;

    juce::Path path;
    bool started = false;
    // This is also false for a NaN count, which therefore draws nothing.
    if (! (n_points >= 0.0f))
        return path;
    for (int k = 1;; ++k)
    {
        // The radius uses the angle before the step and the point uses the angle after it; a
        // negative r puts the point on the opposite side of the centre.
        const float r = Rr * fast_cos_turns (fact * phi);
        phi += step;
        add_point (path, started, c.x - r * fast_cos_turns (phi), c.y + r * fast_sin_turns (phi));
        // Stops after trunc(n_points) + 1 points. A count of 0 draws one point, whose infinite
        // step makes add_point drop it.
        if ((float) k > n_points)
            break;
    }
    return path;
}

void RoseStyle::_paint_figure (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    g.setColour (slider.bar_clr.get_colour());
    g.strokePath (rose (m), stroke (line_thick * drawing_rect.getWidth()));
}

// irispos -----------------------------------------------------------------------

void IrisPosStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("line_thick", &line_thick);
    element._named_floats.add ("radius", &radius);
}

void IrisPosStyle::_paint_figure (juce::Graphics& g, float v, float, SliderWidget& slider)
{
    const float W = drawing_rect.getWidth();
    const auto inner = _inner_square();
    const auto ic = inner.getCentre();

    g.setColour (iris_clr.get_colour());
    g.fillEllipse (inner);
    g.setColour (slider.bar_clr.get_colour());
    g.drawEllipse (inner, line_thick * W);

    g.setColour (juce::Colour (0xff000000));
    fill_circle (g, ic, radius * W);

    juce::Path pointer;
    // A line from the top of the inner square to its centre, 2.5 line thicknesses wide, turned
    // clockwise on screen by a full turn over the value.
    pointer.addLineSegment ({ ic.x, inner.getY(), ic.x, ic.y }, 2.5f * line_thick * W);
    pointer.applyTransform (juce::AffineTransform::rotation (6.2831855f * v, ic.x, ic.y));
    g.setColour (slider.bar_clr.get_colour());
    g.fillPath (pointer);
}

// tilt --------------------------------------------------------------------------

void TiltStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("line_thick", &line_thick);
}

void TiltStyle::_paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    const auto ic = _inner_square().getCentre();
    const float r = 0.46f * drawing_rect.getWidth();

    // The right half of the inner circle, in steps of 0.05 radians.
    juce::Path half;
    half.startNewSubPath (ic.x, ic.y - r);
    if (r > 0.0f)
    {
        // Points run from the top round the right side; the loop stops at 3.1 and the last line
        // reaches the bottom. A radius of zero or less keeps only the start point.
        for (float a = 0.0f; a < 3.1415927f; a += 0.05f)
            half.lineTo (ic.x + r * std::sin (a), ic.y - r * std::cos (a));
        half.lineTo (ic.x + r * std::sin (3.1415927f), ic.y + r);
    }

    // Closed for the fill too: the framework fills an open path without its
    // closing edge, which leaves the half disc empty at most angles.
    auto filled = half;
    filled.closeSubPath();
    // The fill follows the modulated value and the outline below follows the set value, each from
    // its own copy of the half path.
    filled.applyTransform (juce::AffineTransform::rotation (tilt_angle (m), ic.x, ic.y));
    g.setColour (slider.bar_clr.get_colour());
    g.fillPath (filled);

    auto outlined = half;
    outlined.closeSubPath();
    outlined.applyTransform (juce::AffineTransform::rotation (tilt_angle (v), ic.x, ic.y));
    g.setColour (slider.grab_clr.get_colour());
    g.strokePath (outlined, stroke (line_thick * drawing_rect.getWidth()));
}

// pan ---------------------------------------------------------------------------

void PanStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("line_thick", &line_thick);
    element._named_floats.add ("radius", &radius);
    element._named_floats.add ("dist", &dist);
}

void PanStyle::_paint_figure (juce::Graphics& g, float, float m, SliderWidget& slider)
{
    const float W = drawing_rect.getWidth();
    const auto c = _centre();
    const float D = radius * W;
    // Each circle is full on its own half of the range: with D = 70 and m = 0.75, left is 35 and
    // right is 70.
    const float left = D * juce::jmin (2.0f - 2.0f * m, 1.0f);
    const float right = D * juce::jmin (2.0f * m, 1.0f);

    // A circle of no size is no circle, not a dot of the line's thickness.
    g.setColour (slider.bar_clr.get_colour());
    if (left > 0.0f)
        circle_outline (g, { c.x - dist * D / 2.0f, c.y }, left, line_thick * W);
    if (right > 0.0f)
        circle_outline (g, { c.x + dist * D / 2.0f, c.y }, right, line_thick * W);
}

// gain --------------------------------------------------------------------------

void GainStyle::resized (juce::Slider&, juce::Rectangle<float> const& bounds)
{
    // A 2.5 % margin on each axis of the bounds rather than a centred square, so the wedge
    // stretches with the slider.
    drawing_rect = { bounds.getX() + 0.025f * bounds.getWidth(), bounds.getY() + 0.025f * bounds.getHeight(),
                     0.95f * bounds.getWidth(), 0.95f * bounds.getHeight() };
}

void GainStyle::_add_floats (Layoutable& element)
{
    element._named_floats.add ("line_thick", &line_thick);
    element._named_floats.add ("db0", &db0);
}

void GainStyle::_add_colours (Layoutable& element)
{
    // Replaces the base list, so back is registered here as well, after the two gradient colours.
    element._named_strings.add ("top_clr", top_clr.get_name_ptr());
    element._named_strings.add ("bot_clr", bot_clr.get_name_ptr());
    element._named_strings.add ("back", back.get_name_ptr());
}

void GainStyle::_paint_background (juce::Graphics& g)
{
    g.setColour (back.get_colour());
    g.fillRect (drawing_rect);
}

juce::Path GainStyle::wedge (float z) const
{
    const float x = drawing_rect.getX();
    const float y = drawing_rect.getY();
    const float W = drawing_rect.getWidth();
    const float H = drawing_rect.getHeight();
    const float cx = x + W / 2.0f;
    // The apex stays at 90 % of the height and the top edge rises to 10 % at 1: H = 100 and z =
    // 0.5 put it at y + 50, 0.2375 W either side of the centre.
    const float zz = z < 0.03f ? 0.03f : juce::jmin (z, 1.0f);
    const float yz = y + 0.1f * H + (1.0f - zz) * 0.8f * H;

    juce::Path path;
    path.startNewSubPath (cx, y + 0.9f * H);
    path.lineTo (cx - 0.475f * W * zz, yz);
    path.lineTo (cx + 0.475f * W * zz, yz);
    path.closeSubPath();
    return path;
}

void GainStyle::_paint_figure (juce::Graphics& g, float v, float m, SliderWidget& slider)
{
    const float y = drawing_rect.getY();
    const float H = drawing_rect.getHeight();

    // Runs vertically over the wedge's full extent; the extra bot_clr stop at 1 - db0 makes the
    // lower db0 share solid, so db0 = 0.7 puts it at y + 0.34 H.
    juce::ColourGradient gradient (top_clr.get_colour(), 0.0f, y + 0.1f * H, bot_clr.get_colour(), 0.0f, y + 0.9f * H, false);
    // A share outside 0..1 is taken as its nearer end, as the framework would.
    gradient.addColour (juce::jlimit (0.0, 1.0, 1.0 - (double) db0), bot_clr.get_colour());
    g.setGradientFill (gradient);
    // Filled at the modulated value and outlined at the set value, with a stroke of 0.95 W times
    // line_thick.
    g.fillPath (wedge (m));

    g.setColour (slider.bar_clr.get_colour());
    g.strokePath (wedge (v), stroke (0.95f * drawing_rect.getWidth() * line_thick));
}
} // namespace ormo
