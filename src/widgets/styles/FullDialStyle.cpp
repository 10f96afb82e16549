/*
 * Paints a full dial: resized stores the drawing area, add_named_parameters exposes dial_frac and
 * thick to layouts by name, and both paint calls draw a ring and a pointer at the set value in one
 * colour, greyed when disabled.
 */
#include "widgets/styles/FullDialStyle.h"

#include "ui/Layoutable.h"
#include "widgets/SliderWidget.h"
#include "widgets/styles/DialSliderStyle.h"
#include "widgets/styles/SliderStyleColours.h"

namespace ormo
{
void FullDialStyle::resized (juce::Slider&, juce::Rectangle<float> const& bounds)
{
    drawing_rect = bounds;
    taller_than_wide = bounds.getWidth() < bounds.getHeight();
}

void FullDialStyle::add_named_parameters (Layoutable& element)
{
    element._named_floats.add ("dial_frac", &dial_frac);
    element._named_floats.add ("thick", &thick);
}

void FullDialStyle::paint_slider (juce::Graphics& g, float value01, SliderWidget& slider)
{
    paint_slider (g, value01, value01, slider);
}

void FullDialStyle::paint_slider (juce::Graphics& g, float value01, float, SliderWidget& slider)
{
    const auto value_colour = slider.bar_clr.get_colour();
    g.setColour (slider.isEnabled() ? value_colour : greyed (value_colour));

    const auto square = DialSliderStyle::centred_square (drawing_rect);
    const float s = square.getWidth();
    juce::Path ring;
    // Two pi to float precision: the framework closes the ring as a full circle.
    ring.addPieSegment (square, 0.0f, 6.2831855f, 1.0f - thick);
    g.fillPath (ring);

    // The angle is 2π at v = 0.5 and moves dial_frac·π either way: with 0.8 it runs from 1.2π at 0
    // to 2.8π at 1.
    const float angle = dial_frac * (6.28318f * value01 - 3.14159f) + 6.28318f;
    g.fillPath (DialSliderStyle::pointer (square.getCentre(), s / 2.0f, thick * s, slider.grab_size, angle));
}
} // namespace ormo
