/*
 * Paints a dial into the square centred in the rectangle stored by resized. It draws a background
 * ring over the full range, then a value ring following the modulated value, starting at the range
 * start or at the top for a bipolar parameter. A pointer bar marks the unmodulated value. Angles
 * run clockwise from the top, so the range spans two pi times dial_frac centred there.
 */
#include "widgets/styles/DialSliderStyle.h"

#include "state/ParamRegistry.h"
#include "ui/Layoutable.h"
#include "widgets/SliderWidget.h"
#include "widgets/styles/SliderStyleColours.h"

namespace ormo
{
namespace
{
// The dials' own constants, a little below pi and two pi.
constexpr float pi5 = 3.14159f;
constexpr float two_pi5 = 6.28318f;

// inner is the hole's share of the square, so 1 minus a thickness leaves a ring that thick.
void fill_pie (juce::Graphics& g, juce::Rectangle<float> square, float from, float to, float inner)
{
    juce::Path pie;
    pie.addPieSegment (square.getX(), square.getY(), square.getWidth(), square.getHeight(), from, to, inner);
    g.fillPath (pie);
}
} // namespace

juce::Rectangle<float> DialSliderStyle::centred_square (juce::Rectangle<float> r)
{
    // A 100 by 60 rectangle at the origin gives a 60 square at x 20, y 0.
    const float s = juce::jmin (r.getWidth(), r.getHeight());
    return { r.getX() + (r.getWidth() - s) / 2.0f, r.getY() + (r.getHeight() - s) / 2.0f, s, s };
}

juce::Path DialSliderStyle::pointer (juce::Point<float> centre, float R, float T, float grab_size, float angle)
{
    // A negative width or length gives the rectangle between the same edges.
    const float x0 = -T / 4.0f, x1 = T / 4.0f;
    // The bar starts at the rim, R above the centre, and reaches grab_size times R inwards.
    const float y0 = -R, y1 = -R + grab_size * R;
    juce::Path bar;
    bar.addRectangle (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (x0, x1), juce::jmin (y0, y1),
                                                                  juce::jmax (x0, x1), juce::jmax (y0, y1)));
    // Rotated about the origin first, then moved, so it turns about the dial centre.
    bar.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    return bar;
}

void DialSliderStyle::resized (juce::Slider&, juce::Rectangle<float> const& bounds)
{
    drawing_rect = bounds;
    taller_than_wide = bounds.getWidth() < bounds.getHeight();
}

void DialSliderStyle::add_named_parameters (Layoutable& element)
{
    element._named_floats.add ("dial_frac", &dial_frac);
    element._named_floats.add ("thick", &thick);
    element._named_floats.add ("thick_back", &thick_back);
}

void DialSliderStyle::paint_slider (juce::Graphics& g, float value01, SliderWidget& slider)
{
    // Without modulation the value ring and the pointer show the same value.
    paint_slider (g, value01, value01, slider);
}

void DialSliderStyle::paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider)
{
    const bool enabled = slider.isEnabled();
    const auto square = centred_square (drawing_rect);
    const float s = square.getWidth();
    const float f = dial_frac;
    // With dial_frac 0.8, a0 is about 3.77 and a1 about 8.80, a span of about 5.03 centred on the
    // top angle two pi.
    const float a0 = two_pi5 - pi5 * f;
    const float a1 = two_pi5 + pi5 * f;

    const auto back = slider.slider_back_clr.get_colour();
    g.setColour (enabled ? back : darkened (back));
    fill_pie (g, square, a0, a1, 1.0f - (thick_back > 0.0f ? thick_back : thick));

    // A wider background ring gets the value ring over its middle.
    const float s2 = thick_back > 0.0f ? s * ((thick - thick_back) * 0.5f + 1.0f) : s;
    // Thick 0.1 with thick_back 0.2 gives s2 = 0.95 times s.
    const auto value_square = square.withSizeKeepingCentre (s2, s2);

    const bool bipolar = slider._param != nullptr && slider._param->description.bipolar;
    const float from = bipolar ? 0.0f : a0;
    // Bipolar: at modulated01 0.5 the ring is empty at the top; 0 ends at minus pi times f, the
    // same angle as a0, and 1 at pi times f, the same as a1.
    const float to = bipolar ? (two_pi5 * modulated01 - pi5) * f : a0 + two_pi5 * f * modulated01;

    if (enabled)
        g.setColour (slider._selected ? slider.selected_clr.get_colour() : slider.bar_clr.get_colour());
    else
        g.setColour (greyed (slider.bar_clr.get_colour()));
    fill_pie (g, value_square, from, to, 1.0f - thick);

    g.setColour (slider.grab_clr.get_colour());
    // value01 0 points at a0 and 1 at a1.
    g.fillPath (pointer (value_square.getCentre(), s2 / 2.0f, thick * s2, slider.grab_size, f * two_pi5 * value01 + a0));
}
} // namespace ormo
