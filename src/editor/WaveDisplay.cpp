/*
 * Draws the newest rendered kick as a waveform under three layer-weight envelopes (transient,
 * body, tail), plus the fade-out curve, three grab handles, the selected curve with its points, a
 * time ruler, a next-beat line and a drop hint. update_path turns the parameters and kick samples
 * into cached paths and records the size and render count they match. paint rebuilds them on a
 * size change and stores painted_* snapshots of what it drew. A timer compares those records with
 * live values, rebuilding paths when render count, zoom or skew moved and only repainting for
 * curve, point, render or tempo changes.
 */
#include "editor/WaveDisplay.h"

#include "engine/Playhead.h"
#include "kick/VornCurve.h"
#include "kick/VornSynth.h"
#include "state/ParamRegistry.h"

#include <cmath>

namespace ormo
{
namespace
{
// Indexed by drop layer in the same transient, body, tail order as the layer paths and colours.
const juce::String layer_drop_texts[WaveDisplay::num_layers] = { "DROP TRANSIENT", "DROP BODY", "DROP TAIL" };

/** Catmull-Rom between k[i + 1] and k[i + 2] at p = i + f; 0 outside 0 .. n - 4. */
float sample_at (const juce::Array<float>& k, double p)
{
    const int n = k.size();
    // Four neighbours are needed, so fewer than four samples or a NaN position fall through to 0.
    // Example: p = 2.25 gives i = 2 and f = 0.25, reading k[2..5] and landing a quarter of the way
    // from k[3] to k[4].
    if (! (p >= 0.0 && p <= (double) (n - 4)))
        return 0.0f;
    const int i = (int) p;
    const auto f = (float) (p - (double) i);
    const float y0 = k.getUnchecked (i), y1 = k.getUnchecked (i + 1), y2 = k.getUnchecked (i + 2), y3 = k.getUnchecked (i + 3);
    // Cubic in Horner form: f = 0 returns y1 and f = 1 returns y2, with slopes (y2 - y0) / 2 and
    // (y3 - y1) / 2 at the two ends.
    const float c1 = (y2 - y0) / 2.0f;
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + y1;
}
} // namespace

WaveDisplay::WaveDisplay (PluginUi* ui,
                          RealTimePtr<RenderedKick>& kick,
                          std::shared_ptr<Playhead> playhead,
                          std::shared_ptr<VornFadeConverter> fade_converter,
                          int& render_count,
                          double& sample_rate,
                          ParamRegistry& registry,
                          OrmoUndoManager* undo_manager)
    : Layoutable (ui, *this, SizeHints { 1.0f, 1.0f }),
      _kick (kick),
      _render_count (render_count),
      _fade_converter (std::move (fade_converter)),
      _playhead (std::move (playhead)),
      _undo_manager (undo_manager),
      _wd_skew (registry.get_param ("wd_skew")),
      _wd_zoom (registry.get_param ("wd_zoom")),
      _fade_1_length (registry.get_param ("fade_1_length")),
      _fade_2_length (registry.get_param ("fade_2_length")),
      _fade_out_center (registry.get_param ("fade_out_center")),
      _fade_out_length (registry.get_param ("fade_out_length")),
      _clip_on (registry.get_param ("clip_on"))
{
    // All seven names must resolve. The playhead and fade converter are later dereferenced without
    // checks.
    jassert (_wd_skew && _wd_zoom && _fade_1_length && _fade_2_length && _fade_out_center && _fade_out_length && _clip_on);
    jassert (_fade_converter != nullptr && _playhead != nullptr);
    // The synthesiser's rate is written by the host's preparing thread and may already
    // belong to the next render; times are converted with the rate each kick carries.
    juce::ignoreUnused (sample_rate);

    // timerCallback polls for changes on this interval rather than being notified.
    startTimer (timer_interval_ms);

    // These tables hold pointers to the members themselves, so the values paint reads are the ones
    // stored here.
    _named_strings.add ("wave_clr", _wave_clr.get_name_ptr());
    _named_floats.add ("grab_h", &grab_h);
    _named_floats.add ("wave_thick", &wave_thick);
    _named_floats.add ("curve_dot_size", &curve_dot_size);
    _named_floats.add ("dot_thick", &dot_thick);
    _named_floats.add ("curve_thick", &curve_thick);
    _named_floats.add ("fade_thick", &fade_thick);
    _named_floats.add ("grab_thick", &grab_thick);
    _named_floats.add ("bottom_h", &bottom_h);
    _named_floats.add ("next_beat_thick", &next_beat_thick);
    _named_strings.add ("ruler_back_clr", _ruler_back_clr.get_name_ptr());
    _named_strings.add ("ruler_tick_clr", _ruler_tick_clr.get_name_ptr());
    _named_strings.add ("next_beat_clr", _next_beat_clr.get_name_ptr());
    _named_strings.add ("fade_grab_clr", _fade_grab_clr.get_name_ptr());
}

WaveDisplay::~WaveDisplay()
{
    unlink_from_all();
    // No timer callback may run once the component is gone.
    stopTimer();
    // A closed window sends no mouse-up: the host would keep the grab's or ruler's edits open.
    _end_drag();
}

float WaveDisplay::fade_y_corrected (float x)
{
    // A logistic curve of steepness 10 centred on 0.5, rescaled so that 0 maps to 0 and 1 maps to
    // 1. 0.5 stays 0.5 and the ends flatten; for example, 0.1 becomes about 0.011.
    static const float min = 1.0f / (1.0f + std::exp (5.0f));
    static const float max = 1.0f / (1.0f + std::exp (-5.0f));
    return (1.0f / (1.0f + std::exp (5.0f - 10.0f * x)) - min) / (max - min);
}

int WaveDisplay::get_ruler_top() const noexcept
{
    const int h = getHeight();
    // The ruler takes the bottom bottom_h share of the height. For example, 200 px with bottom_h
    // 0.1 puts its top at 180.
    return h - WaveTimeAxis::trunc_px ((double) h * (double) bottom_h);
}

int WaveDisplay::get_curve_top() const noexcept
{
    // The curve area starts grab_h of the way down the space above the ruler, leaving the top for
    // the grabs. With a ruler top of 180 and grab_h 0.1 that is 18.
    return WaveTimeAxis::trunc_px ((double) get_ruler_top() * (double) grab_h);
}

float WaveDisplay::y_of_value (float v) const noexcept
{
    const int top = get_curve_top();
    // Maps 1 to the curve top and 0 to the ruler top, linearly in between.
    return (float) top + (1.0f - v) * (float) (get_ruler_top() - top);
}

float WaveDisplay::_value_of (const std::shared_ptr<PluginParam>& param)
{
    // A missing parameter reads as 0.
    return param != nullptr ? param->float_value->get_ranged_value() : 0.0f;
}

int WaveDisplay::_grab_size() const noexcept
{
    // The side of each square grab, taken from the full height rather than from the ruler top.
    return WaveTimeAxis::trunc_px ((double) getHeight() * (double) grab_h);
}

int WaveDisplay::_grab_left (float x) const noexcept
{
    return WaveTimeAxis::trunc_px ((double) x - (double) _grab_size() / 2.0);
}

std::array<float, 3> WaveDisplay::_grab_xs() const
{
    // The order fade 1, fade 2, fade out is the index order used for the grab colours and the grab
    // tooltips.
    const auto axis = get_axis();
    return { axis.x_of (_value_of (_fade_converter->fade_1_center_param)),
             axis.x_of (_fade_converter->get_fade_2_absolute_center()),
             axis.x_of (_value_of (_fade_out_center)) };
}

juce::Rectangle<float> WaveDisplay::_ruler_band() const noexcept
{
    const int ruler_h = WaveTimeAxis::trunc_px ((double) getHeight() * (double) bottom_h);
    // The same rectangle _paint_ruler fills: the ruler area below a fade_thick strip at its top.
    return { 0.0f, (float) get_ruler_top() + fade_thick, (float) getWidth(), (float) ruler_h - fade_thick };
}

void WaveDisplay::resized()
{
    update_path();
}

void WaveDisplay::update_path()
{
    // The kick pointer is read once, and every path below is built from this one value.
    const auto kick = _kick.get_next();

    wave_path.clear();
    fade_out_path.clear();
    for (int l = 0; l < num_layers; ++l)
    {
        layer_paths[(size_t) l].clear();
        layer_fill_paths[(size_t) l].clear();
    }

    // Zoom and skew are cached so timerCallback can see them change. The visible window in seconds
    // is min + max - zoom, so a larger zoom shows less time.
    zoom = _value_of (_wd_zoom);
    window = _wd_zoom != nullptr ? _wd_zoom->description.min + _wd_zoom->description.max - zoom : 0.0f;
    skew = _value_of (_wd_skew);

    const double c1 = _value_of (_fade_converter->fade_1_center_param);
    const double l1 = _value_of (_fade_1_length);
    const double c2 = _fade_converter->get_fade_2_absolute_center();
    const double l2 = _value_of (_fade_2_length);
    const double co = _value_of (_fade_out_center);
    const double lo = _value_of (_fade_out_length);

    const int w = getWidth();
    const int hr = get_ruler_top();
    const int top = get_curve_top();
    const float hc = (float) (hr - top);
    const auto axis = get_axis();
    // Layer weights pass through fade_y_corrected, then weight 1 maps to the curve top and 0 to
    // the ruler top.
    auto y_of = [&] (double weight) { return (float) top + (1.0f - fade_y_corrected ((float) weight)) * hc; };

    // The rate the kick was rendered at, which always matches its samples.
    static const juce::Array<float> no_samples;
    // With no kick the samples are empty and the rate is 0, so every sample reads 0 and the wave
    // is a flat middle line.
    const auto& k = kick != nullptr ? kick->samples : no_samples;
    const double rate = kick != nullptr ? kick->sample_rate : 0.0;

    auto& transient = layer_paths[0];
    auto& body = layer_paths[1];
    auto& tail = layer_paths[2];
    bool body_started = false;
    bool tail_started = false;

    // Walks in half-pixel steps, so a 300 px width gives 600 points per path, each at the time the
    // axis maps to that x.
    for (int step = 0;; ++step)
    {
        const float x = (float) step * 0.5f;
        if (! (x < (float) w))
            break;

        const double t = axis.time_at (x);
        // Time in seconds times the rate gives the fractional sample index that sample_at
        // interpolates.
        const float s = rate > 0.0 ? sample_at (k, t * rate) : 0.0f;

        const auto f1 = CrossfadePair::at (t, c1, l1);
        const auto f2 = CrossfadePair::at (t, c2, l2);
        const auto fo = CrossfadePair::at (t, co, lo);
        // Each weight multiplies fade pairs: the transient uses a of fades 1 and 2, the body uses
        // b of fade 1 with a of fade 2, and the tail uses b of fade 2. All three also take a of
        // the fade out.
        const double w1 = f1.a * f2.a * fo.a;
        const double w2 = f1.b * f2.a * fo.a;
        const double w3 = f2.b * fo.a;

        if (step == 0)
            fade_out_path.startNewSubPath (0.0f, y_of (fo.a));
        else
            fade_out_path.lineTo (x, y_of (fo.a));

        // The tail opens at the first step where fade 2's b is non-zero. Opening past the left
        // edge, it starts on the ruler top so its fill rises from the baseline; once open, it
        // grows at every later step.
        if (! tail_started && f2.b > 0.0)
        {
            tail_started = true;
            if (step > 0)
                tail.startNewSubPath (x, (float) hr);
            else
                tail.startNewSubPath (0.0f, y_of (w3));
        }
        if (tail_started)
            tail.lineTo (x, y_of (w3));

        // The body only gains points while its weight is non-zero, so its path stops where fade 2
        // closes it.
        const bool body_audible = f1.b * f2.a > 0.0;
        if (! body_started && body_audible)
        {
            body_started = true;
            if (step > 0)
                body.startNewSubPath (x, (float) hr);
            else
                body.startNewSubPath (0.0f, y_of (w2));
        }
        if (body_started && body_audible)
            body.lineTo (x, y_of (w2));

        // Clamps the sample to ±1 and maps +1 to the curve top, -1 to the ruler top and 0 to the
        // middle.
        const float wave_y = (float) top + hc * (0.5f - 0.5f * juce::jlimit (-1.0f, 1.0f, s));
        if (step == 0)
        {
            wave_path.startNewSubPath (0.0f, wave_y);
            transient.startNewSubPath (0.0f, y_of (w1));
        }
        else
        {
            wave_path.lineTo (x, wave_y);
            // The transient stops growing once fade 1's a reaches 0.
            if (f1.a > 0.0)
                transient.lineTo (x, y_of (w1));
        }
    }

    if (! transient.isEmpty())
    {
        // Drops the transient to the ruler top at the end of fade 1. The fill then runs back along
        // the bottom and up the left edge to the curve top before closing.
        transient.lineTo (axis.x_of (c1 + l1 / 2.0), (float) hr);
        auto& fill = layer_fill_paths[0];
        fill = transient;
        fill.lineTo (0.0f, (float) hr);
        fill.lineTo (0.0f, (float) top);
        fill.closeSubPath();
    }
    if (! body.isEmpty())
    {
        auto& fill = layer_fill_paths[1];
        fill = body;
        // The body fill closes along the ruler top, from the end of fade 2 back to the start of
        // fade 1.
        fill.lineTo (axis.x_of (c2 + l2 / 2.0), (float) hr);
        fill.lineTo (axis.x_of (c1 - l1 / 2.0), (float) hr);
        fill.closeSubPath();
    }
    if (! tail.isEmpty())
    {
        auto& fill = layer_fill_paths[2];
        fill = tail;
        // The tail fill runs to the bottom-right corner, then back along the ruler top to the
        // start of fade 2.
        fill.lineTo ((float) w, (float) hr);
        fill.lineTo (axis.x_of (c2 - l2 / 2.0), (float) hr);
        fill.closeSubPath();
    }

    // Records what these paths match: paint rebuilds on a size change, and timerCallback rebuilds
    // on a new render.
    path_bounds = { 0, 0, w, getHeight() };
    path_render_count = _render_count;
}

void WaveDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (path_bounds != juce::Rectangle<int> (0, 0, w, h))
        update_path();

    const auto axis = get_axis();
    const auto hr = (float) get_ruler_top();
    const auto top = (float) get_curve_top();

    g.setColour (_wave_clr.get_colour());
    g.strokePath (wave_path, juce::PathStrokeType (wave_thick));

    // Values below 0.5 count as clip off.
    if (_value_of (_clip_on) < 0.5f)
    {
        // Without the hard clip the kick may run into the full-scale limits; these
        // lines cover the flat stretches there.
        const float x_end = axis.x_of (10.0);
        g.setColour (_full_scale_clr.get_colour());
        for (const float y : { hr, top })
        {
            juce::Path line;
            line.startNewSubPath (0.0f, y);
            line.lineTo (x_end, y);
            g.strokePath (line, juce::PathStrokeType (wave_thick + 1.0f));
        }
    }

    g.setColour (_fade_grab_clr.get_colour());
    g.strokePath (fade_out_path, juce::PathStrokeType (fade_thick));

    // Drawn from the tail back to the transient so the transient lies on top. Each fill fades from
    // half alpha at the component top to nearly clear at the ruler top.
    for (int l = num_layers - 1; l >= 0; --l)
    {
        const auto colour = _layer_clrs[(size_t) l].get_colour();
        g.setColour (colour);
        g.strokePath (layer_paths[(size_t) l], juce::PathStrokeType (fade_thick));
        g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x80), 0.0f, 0.0f,
                                                 colour.withAlpha ((juce::uint8) 0x03), 0.0f, hr, false));
        g.fillPath (layer_fill_paths[(size_t) l]);
    }

    _paint_grabs (g);

    // Snapshots the selected curve, its points version and its value. timerCallback compares these
    // with the live values to decide on a repaint.
    painted_curve = selected_curve.get();
    painted_points_version = selected_curve != nullptr ? selected_curve->points_version : -1;
    painted_curve_value = _value_of (selected_curve_param);
    if (_curve_is_selected())
        _paint_curve (g);

    _paint_ruler (g);
    _paint_next_beat (g);
    // Drawn last so the hint covers everything beneath it.
    _paint_drop_hint (g);

    painted_render_count = path_render_count;
    painted_bpm = _playhead->bpm.load();
}

void WaveDisplay::_paint_grabs (juce::Graphics& g)
{
    const auto xs = _grab_xs();
    NamedColour* colours[] = { &_grab_1_clr, &_grab_2_clr, &_fade_grab_clr };
    const auto gs = (float) _grab_size();
    const float half = gs / 2.0f;
    // Each handle is three stripes, each one sixth of its size tall and spaced a third apart,
    // above a line that runs from the top to half a fade thickness below the ruler top.
    const float line_end = (float) get_ruler_top() + fade_thick / 2.0f;

    for (size_t i = 0; i < xs.size(); ++i)
    {
        const auto left = (float) _grab_left (xs[i]);
        g.setColour (colours[i]->get_colour());
        for (const float y : { 0.0f, gs / 3.0f, 2.0f * gs / 3.0f })
            g.fillRect (juce::Rectangle<float> (left, y, gs, gs / 6.0f));
        juce::Path line;
        line.startNewSubPath (left + half, 0.0f);
        line.lineTo (left + half, line_end);
        g.strokePath (line, juce::PathStrokeType (grab_thick));
    }
}

void WaveDisplay::_paint_curve (juce::Graphics& g)
{
    const auto axis = get_axis();
    // Uses the value captured in paint, so the drawing matches what timerCallback compares
    // against. Each point's v is an offset from that value, clamped to 0..1.
    const float pv = painted_curve_value;
    const float ds = (float) getHeight() * curve_dot_size;
    const auto w = (float) getWidth();
    auto point_at = [&] (const VornCurve::Point& p) {
        return juce::Point<float> (axis.x_of (p.t), y_of_value (juce::jlimit (0.0f, 1.0f, p.v + pv)));
    };

    juce::Path path;
    juce::Array<juce::Point<float>> dots;
    for (int i = 0; i < selected_curve->get_num_points(); ++i)
    {
        const auto point = selected_curve->get_nth_point_sorted (i);
        const auto at = point_at (point);
        // The path starts at the left edge, level with the first point, so the curve reads flat
        // before it; a point at t 0 needs no extra segment.
        if (i == 0)
        {
            path.startNewSubPath (0.0f, at.y);
            if (point.t != 0.0f)
                path.lineTo (at);
        }
        else
        {
            path.lineTo (at);
        }
        dots.add (at);
    }

    // With no points, the curve is the parameter value drawn flat across the width; otherwise it
    // is held flat after the last point to the right edge.
    if (dots.isEmpty())
    {
        path.startNewSubPath (0.0f, y_of_value (pv));
        path.lineTo (w, y_of_value (pv));
    }
    else if (dots.getLast().x < w)
    {
        path.lineTo (w, dots.getLast().y);
    }

    g.setColour (_curve_clr.get_colour());
    g.strokePath (path, juce::PathStrokeType (curve_thick));

    // Dots are drawn after the line so they sit over it.
    for (const auto& at : dots)
    {
        const auto dot = juce::Rectangle<float> (ds, ds).withCentre (at);
        g.setColour (_point_fill_clr.get_colour());
        g.fillEllipse (dot);
        g.setColour (_curve_clr.get_colour());
        g.drawEllipse (dot, dot_thick);
    }
}

void WaveDisplay::_paint_ruler (juce::Graphics& g)
{
    const auto axis = get_axis();
    const int h = getHeight();
    const float y1 = (float) get_ruler_top() + fade_thick;
    const float rh = (float) WaveTimeAxis::trunc_px ((double) h * (double) bottom_h) - fade_thick;

    g.setColour (_ruler_back_clr.get_colour());
    g.fillRect (juce::Rectangle<float> (0.0f, y1, (float) getWidth(), rh));

    const auto step = RulerStep::for_window (window);
    const int n = step.num_ticks (window);
    // With no ticks from num_ticks the band stays empty.
    if (n <= 0)
        return;

    g.setColour (_ruler_tick_clr.get_colour());
    g.setFont (juce::Font (0.9f * rh));
    // The font is 90% of the band height, and the text baseline sits 80% of the way down it.
    const int baseline = WaveTimeAxis::trunc_px (y1 + 0.8 * rh);
    // Tick i sits at i * step_ms milliseconds. Tick 10 is full height and 2 px wide, the rest
    // reach 60% of the band, and only ticks 1 and 10 get labels.
    for (int i = 1; i <= n; ++i)
    {
        const float x = axis.x_of ((double) i * step.step_ms / 1000.0);
        if (i == 10)
            g.drawLine (x, y1, x, y1 + rh, 2.0f);
        else
            g.drawLine (x, y1, x, y1 + 0.6f * rh, 1.0f);
        if (i == 1 || i == 10)
            g.drawSingleLineText (i == 1 ? step.label_1 : step.label_10, WaveTimeAxis::trunc_px (x) + 5, baseline);
    }
}

void WaveDisplay::_paint_next_beat (juce::Graphics& g)
{
    // 60 / bpm is one beat in seconds, for example 0.5 at 120 bpm. At 0 bpm the division gives
    // infinity and nothing is drawn. next_beat is kept for the tooltip hit test.
    next_beat = (float) (60.0 / _playhead->bpm.load());
    if (! std::isfinite (next_beat))
        return; // no tempo, no beat to show
    const float x = get_axis().x_of (next_beat);
    juce::Path line;
    line.startNewSubPath (x, (float) getHeight());
    line.lineTo (x, (float) get_curve_top() - fade_thick);
    g.setColour (_next_beat_clr.get_colour());
    g.strokePath (line, juce::PathStrokeType (next_beat_thick));
}

void WaveDisplay::_paint_drop_hint (juce::Graphics& g)
{
    // Each of the three layers owns a third of the width, in layer order from the left.
    if (! drop_hover || drop_layer < 0 || drop_layer >= num_layers)
        return;
    const float third = (float) getWidth() / 3.0f;
    const auto area = juce::Rectangle<float> ((float) drop_layer * third, 0.0f, third, (float) getHeight());
    g.setColour (_drop_back_clr.get_colour());
    g.fillRect (area);
    g.setColour (_layer_clrs[(size_t) drop_layer].get_colour());
    g.setFont (juce::Font ((float) getHeight() / 4.0f));
    g.drawFittedText (layer_drop_texts[drop_layer], area.toNearestInt(), juce::Justification::centred, 2);
}

juce::String WaveDisplay::get_tooltip()
{
    // Converts the main mouse's screen position into this component's coordinates.
    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());
    return get_tooltip_at ({ WaveTimeAxis::trunc_px (mouse.x), WaveTimeAxis::trunc_px (mouse.y) });
}

juce::String WaveDisplay::get_tooltip_at (juce::Point<int> position)
{
    static const juce::String grab_texts[] = {
        "Drag left-right to set the fade point between TRANSIENT and BODY. Drag up-down to drag the fade-time.",
        "Drag left-right to set the fade point between BODY and TAIL. Drag up-down to drag the fade-time.",
        "Drag left-right to set the fade out position. Drag up-down to drag the fade-out-time.",
    };

    const auto xs = _grab_xs();
    const int gs = _grab_size();
    // Checked in priority order: the grab squares at the top, then the ruler band, then a 6 px
    // strip around the beat line, then the waveform text.
    for (size_t i = 0; i < xs.size(); ++i)
        if (juce::Rectangle<int> (_grab_left (xs[i]), 0, gs, gs).contains (position))
            return grab_texts[i];

    if (_ruler_band().toNearestIntEdges().contains (position))
        return "Drag up-down to zoom. Drag left-right to skew. Double-click to autozoom.";

    if (std::isfinite (next_beat))
    {
        const int beat_x = WaveTimeAxis::trunc_px (get_axis().x_of (next_beat));
        if (beat_x - 3 <= position.x && position.x < beat_x + 3 && 0 <= position.y && position.y < getHeight())
            return "The red line indicates the next beat with the current BPM.";
    }

    const juce::String waveform ("Displays the waveform of the kick");
    if (selected_curve == nullptr)
        return waveform + ".";
    return waveform + " and the " + selected_curve->display_name + " curve. Double-click to add / remove points.";
}

void WaveDisplay::timerCallback()
{
    // Changes that alter the cached paths rebuild and repaint at once; the checks below only
    // repaint. All comparisons are exact against the values cached in update_path and paint.
    if (path_render_count != _render_count || _value_of (_wd_skew) != skew || _value_of (_wd_zoom) != zoom)
    {
        update_path();
        repaint();
        return;
    }

    const bool changed = selected_curve.get() != painted_curve
                         || (selected_curve_param != nullptr && _value_of (selected_curve_param) != painted_curve_value)
                         || (selected_curve != nullptr && selected_curve->points_version != painted_points_version)
                         || painted_render_count != path_render_count
                         || _playhead->bpm.load() != painted_bpm;
    if (changed)
        repaint();
}
} // namespace ormo
