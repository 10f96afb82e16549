/*
 * Paints the image fader. resized keeps the bounds, and each paint first calls _take_up_image so
 * the image matches the current name and slider size. It then fills the region below the value
 * line dark, lays a faint gradient over it, draws the image translated down to the line, and draws
 * the line and its ring. value_line_y and line_thickness are static, so the geometry can be
 * computed without a style. The unbound paint passes the value as the modulated value, and that
 * value is not drawn.
 */
#include "widgets/styles/VendralStyle.h"

#include "ui/BinaryImage.h"
#include "ui/Layoutable.h"
#include "ui/ResampleImage.h"
#include "widgets/SliderWidget.h"
#include "widgets/styles/SliderStyleColours.h"

namespace ormo
{
void VendralStyle::resized (juce::Slider&, juce::Rectangle<float> const& bounds)
{
    drawing_rect = bounds;
    // Unlike the layered fader, the orientation here follows the bounds' shape.
    taller_than_wide = bounds.getWidth() < bounds.getHeight();
}

void VendralStyle::add_named_parameters (Layoutable& element)
{
    element._named_strings.add ("image", &image);
    element._named_floats.add ("thick", &thick);
}

float VendralStyle::line_thickness (juce::Rectangle<float> r, float thick_share)
{
    // At least one pixel: a height of 100 with thick 0.02 gives 2.
    return juce::jmax (thick_share * r.getHeight(), 1.0f);
}

float VendralStyle::value_line_y (juce::Rectangle<float> r, float v, float thick_share, float grab_size)
{
    const float T = line_thickness (r, thick_share);
    const float G = grab_size * r.getHeight();
    // The line travels from G/2 + T below the top to the bottom. Example: y 0, height 100, G 10, T
    // 2 put value 1 at 7 and value 0 at 7 + 93 = 100.
    return r.getY() + G / 2.0f + T + (1.0f - v) * (r.getHeight() - G / 2.0f - T);
}

void VendralStyle::_take_up_image (int width, int height)
{
    // loaded_name is updated even when loading fails, so an unknown name is tried only once until
    // the name changes.
    if (image != loaded_name)
    {
        // A fresh loader: an unknown name is logged once, here, and leaves no image.
        BinaryImage loader;
        loader.load (image);
        source_image = loader.image;
        // The display image starts as the decoded one, so a decode already at the slider's size is
        // never resampled.
        display_image = loader.image;
        loaded_name = image;
    }

    // With no decoded image, or a slider with no area, the previous display image stays.
    if (! source_image.isValid() || width <= 0 || height <= 0)
        return;
    if (display_image.isValid() && display_image.getWidth() == width && display_image.getHeight() == height)
        return;
    display_image = resample_image (source_image, width, height);
    ++resamplings;
}

void VendralStyle::paint_slider (juce::Graphics& g, float value01, SliderWidget& slider)
{
    paint_slider (g, value01, value01, slider);
}

void VendralStyle::paint_slider (juce::Graphics& g, float value01, float, SliderWidget& slider)
{
    _take_up_image (slider.getWidth(), slider.getHeight());

    const auto x = drawing_rect.getX();
    const auto y = drawing_rect.getY();
    const auto w = drawing_rect.getWidth();
    const auto h = drawing_rect.getHeight();
    const float v = value01;
    const float T = line_thickness (drawing_rect, thick);
    const float G = slider.grab_size * h;
    const float yv = value_line_y (drawing_rect, v, thick, slider.grab_size);

    const juce::Rectangle<float> below (x, yv, w, y + h - yv);
    g.setColour (darkened (_shade0.get_colour()));
    g.fillRect (below);
    g.setGradientFill (juce::ColourGradient (slider.bar_clr.get_colour().withAlpha ((juce::uint8) 0x26), x, y,
                                             juce::Colours::black.withAlpha ((juce::uint8) 0x26), x, y + h, false));
    g.fillRect (below);

    if (display_image.isValid())
    {
        // Its lower part lies below the slider, where the slider's clip cuts it off.
        g.setOpacity (v < 0.1f ? 0.1f : juce::jmin (v, 1.0f));
        g.drawImageTransformed (display_image, juce::AffineTransform::translation (0.0f, yv));
    }

    g.setColour (slider.bar_clr.get_colour());
    // The two half-lines end at the edges of a ring of diameter G centred across the width.
    g.drawLine (x, yv, x + (w - G) / 2.0f, yv, T);
    g.drawLine (x + w, yv, x + (w + G) / 2.0f, yv, T);
    g.drawEllipse (x + (w - G) / 2.0f, yv - G / 2.0f, G, G, T);
}
} // namespace ormo
