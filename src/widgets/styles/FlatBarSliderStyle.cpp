/*
 * Paints a slider as a flat bar: resized stores the drawing area and its orientation, and each
 * paint call fills background, value bar and optional frame through _paint_bar, with the two-value
 * form adding a grab on top. value_bar and grab are pure geometry on a 0..1 position. resized must
 * run before painting, as it alone sets drawing_rect and taller_than_wide.
 */
#include "widgets/styles/FlatBarSliderStyle.h"

#include "state/ParamRegistry.h"
#include "widgets/SliderWidget.h"

namespace ormo
{
namespace
{
/** Disabled look: each channel times 1/1.4, truncated; alpha kept. */
juce::Colour darker (juce::Colour c)
{
    return c.darker (0.4f);
}
} // namespace

juce::Colour FlatBarSliderStyle::without_saturation (juce::Colour c)
{
    // Each channel takes the brightest one's value: (200, 50, 10) becomes (200, 200, 200).
    const auto m = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    return juce::Colour (m, m, m, c.getAlpha());
}

juce::Rectangle<float> FlatBarSliderStyle::value_bar (juce::Rectangle<float> r, float v, bool vertical, bool bipolar)
{
    const auto X = r.getX();
    const auto Y = r.getY();
    const auto W = r.getWidth();
    const auto H = r.getHeight();
    // Unipolar: the vertical bar rises from the bottom edge and the horizontal one grows from the
    // left; jmax keeps a negative v empty.
    if (! bipolar)
        return vertical ? juce::Rectangle<float> (X, Y + (1.0f - v) * H, W, juce::jmax (v * H, 0.0f))
                        : juce::Rectangle<float> (X, Y, juce::jmax (v * W, 0.0f), H);
    // Bipolar: the bar runs between the middle and the value; with H = 100, v = 0.8 spans Y+20 to
    // Y+50 and v = 0.2 spans Y+50 to Y+80.
    if (vertical)
        return v > 0.5f ? juce::Rectangle<float> (X, Y + (1.0f - v) * H, W, juce::jmax (v * H - H / 2.0f, 0.0f))
                        : juce::Rectangle<float> (X, Y + H / 2.0f, W, juce::jmax (H / 2.0f - v * H, 0.0f));
    return v > 0.5f ? juce::Rectangle<float> (X + W / 2.0f, Y, juce::jmax (v * W - W / 2.0f, 0.0f), H)
                    : juce::Rectangle<float> (X + v * W, Y, juce::jmax (W / 2.0f - v * W, 0.0f), H);
}

juce::Rectangle<float> FlatBarSliderStyle::grab (juce::Rectangle<float> r, float v, bool vertical, float size)
{
    if (vertical)
    {
        const auto c = size * r.getHeight();
        // The top works out to Y + (1 - v)(H - c): on the bottom edge at v = 0, on the top edge at
        // v = 1 and inside r between.
        return { r.getX(), r.getY() + (1.0f - v) * r.getHeight() - c + c * v, r.getWidth(), c };
    }
    const auto b = size * r.getWidth();
    return { r.getX() + (r.getWidth() - b) * v, r.getY(), b, r.getHeight() };
}

void FlatBarSliderStyle::resized (juce::Slider& slider, juce::Rectangle<float> const& bounds)
{
    drawing_rect = bounds;
    taller_than_wide = bounds.getWidth() < bounds.getHeight();
    // Set only when it differs from the current mode.
    if (slider.getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

void FlatBarSliderStyle::_paint_bar (juce::Graphics& g, float bar_value, bool bipolar, SliderWidget& slider)
{
    const bool enabled = slider.isEnabled();

    auto back = slider.slider_back_clr.get_colour();
    g.setColour (enabled ? back : darker (back));
    g.fillRect (drawing_rect);

    juce::Colour bar;
    if (enabled)
        bar = slider._selected ? slider.selected_clr.get_colour() : slider.bar_clr.get_colour();
    else
        bar = darker (without_saturation (slider.bar_clr.get_colour()));
    g.setColour (bar);
    g.fillRect (value_bar (drawing_rect, bar_value, taller_than_wide, bipolar));

    // with_frame is a float read as a flag. The frame is a bevel, dark on the bottom, left and top
    // and lighter along the bottom and right.
    if (slider.with_frame > 0.5f)
    {
        const auto X = drawing_rect.getX();
        const auto Y = drawing_rect.getY();
        const auto R = drawing_rect.getRight();
        const auto B = drawing_rect.getBottom();
        g.setColour (juce::Colour (0xff000000));
        g.drawLine (X, B - 1.0f, R, B - 1.0f, 2.0f);
        g.drawLine (X, B - 1.0f, X, Y, 2.0f);
        g.drawLine (X, Y, R, Y, 2.0f);
        g.setColour (juce::Colour (0xff535353));
        g.drawLine (X, B, R, B, 1.0f);
        g.drawLine (R, B, R, Y, 1.0f);
    }
}

void FlatBarSliderStyle::paint_slider (juce::Graphics& g, float value01, SliderWidget& slider)
{
    _paint_bar (g, value01, false, slider);
}

void FlatBarSliderStyle::paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider)
{
    // A slider without a parameter counts as unipolar. The bar shows the modulated value and the
    // grab shows the set value, drawn last so it stays on top.
    const bool bipolar = slider._param != nullptr && slider._param->description.bipolar;
    _paint_bar (g, modulated01, bipolar, slider);

    auto grab_colour = slider.grab_clr.get_colour();
    if (! slider.isEnabled())
        grab_colour = darker (without_saturation (grab_colour));
    g.setColour (grab_colour);
    g.fillRect (grab (drawing_rect, value01, taller_than_wide, slider.grab_size));
}
} // namespace ormo
