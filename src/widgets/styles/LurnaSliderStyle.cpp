/*
 * Paints the layered-image fader. resized splits the slider's bounds into an orb column on the
 * left (orb_area_w of the width) and the fader area kept in drawing_rect, with whole_rect keeping
 * the full bounds, so it must run before any paint. Each paint fills the background, draws both
 * image layers transformed at the value and faded, masks the fader, then repaints the orb column.
 * The bound paint then adds the grab bar and, with routed modulation, the orb.
 * add_named_parameters registers member addresses on the owning element, so each layout pass
 * writes straight into the layers and colours, and named_paremters_have_been_updated then loads
 * the images.
 */
#include "widgets/styles/LurnaSliderStyle.h"

#include "state/ParamRegistry.h"
#include "ui/Layoutable.h"
#include "widgets/SliderWidget.h"

namespace ormo
{
namespace
{
// Linear interpolation between the two ends: ends {10, 30} at t = 0.25 give 10 + 20 * 0.25 = 15.
float at (const float (&ends)[2], float t)
{
    return ends[0] + (ends[1] - ends[0]) * t;
}

/** A band of the fader, never of negative height. */
juce::Rectangle<float> band (float x, float y, float w, float h)
{
    return { x, y, w, juce::jmax (h, 0.0f) };
}
} // namespace

// Builds 6 kinds x 2 layers x 2 ends = 24 float names, then the orb floats and the file and colour
// names.
void LurnaSliderStyle::add_named_parameters (Layoutable& element)
{
    auto& floats = element._named_floats;
    const struct
    {
        const char* kind;
        // A pointer to a two-float array member, so one loop can reach the same field in either
        // layer.
        float (Layer::*ends)[2];
    } kinds[] = { { "R", &Layer::R }, { "TX", &Layer::TX }, { "TY", &Layer::TY },
                  { "SX", &Layer::SX }, { "SY", &Layer::SY }, { "AL", &Layer::AL } };
    // Each name is kind, layer letter and end: "SX", layer_b, end 1 gives "SX_b1", bound to
    // layer_b.SX[1].
    for (const auto& k : kinds)
        for (auto* layer : { &layer_a, &layer_b })
            for (int end = 0; end < 2; ++end)
                floats.add (juce::String (k.kind) + "_" + (layer == &layer_a ? "a" : "b") + juce::String (end), &(layer->*k.ends)[end]);
    floats.add ("orb_area_w", &orb_area_w);
    floats.add ("orb_size", &orb_size);

    auto& strings = element._named_strings;
    strings.add ("file_a", &layer_a.file);
    strings.add ("file_b", &layer_b.file);
    strings.add ("non_bar_clr", non_bar_clr.get_name_ptr());
    strings.add ("img_back_clr", img_back_clr.get_name_ptr());
    strings.add ("orb_clr", orb_clr.get_name_ptr());
}

void LurnaSliderStyle::named_paremters_have_been_updated()
{
    // An empty name never clears a loaded image.
    for (auto* layer : { &layer_a, &layer_b })
        if (layer->file.isNotEmpty())
            layer->image.load (layer->file);
}

void LurnaSliderStyle::resized (juce::Slider& slider, juce::Rectangle<float> const& bounds)
{
    // Bounds 100 wide with orb_area_w 0.2 give a 20-pixel orb column and an 80-pixel fader area
    // starting 20 to the right; jmax keeps the width at 0 when orb_area_w exceeds 1.
    const float ow = orb_area_w * bounds.getWidth();
    drawing_rect = { bounds.getX() + ow, bounds.getY(), juce::jmax (0.0f, bounds.getWidth() - ow), bounds.getHeight() };
    whole_rect = bounds;
    // Set whatever the bounds' shape, so this style always counts as vertical.
    taller_than_wide = true;
    if (slider.getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

juce::AffineTransform LurnaSliderStyle::layer_transform (const Layer& layer, float v, int w, int h)
{
    // The scale unit is 0.005 of the slider's height, so on a 200-pixel-high slider an SX of 1
    // keeps the image's width. The steps run in a fixed order: rotate about the slider's centre,
    // then scale, then translate by shares of w and h.
    const float k = 0.005f * (float) h;
    return juce::AffineTransform::rotation (at (layer.R, v) * 0.017453294f, (float) w / 2.0f, (float) h / 2.0f)
        .scaled (at (layer.SX, v) * k, at (layer.SY, v) * k)
        .translated (at (layer.TX, v) * (float) w, at (layer.TY, v) * (float) h);
}

juce::uint8 LurnaSliderStyle::layer_alpha (const Layer& layer, float u)
{
    // Below 0 is transparent rather than a wrapped byte.
    const float alpha = at (layer.AL, u);
    // The negated comparison also sends a NaN alpha to 0.
    if (! (alpha > 0.0f))
        return 0;
    // AL {0, 1} at u = 0.5 gives 127.5, rounded to 128; values above 1 stop at 255.
    return (juce::uint8) juce::jmin (255, juce::roundToInt (255.0f * alpha));
}

void LurnaSliderStyle::_paint_picture (juce::Graphics& g, float v, bool bipolar, SliderWidget& slider)
{
    const auto fx = drawing_rect.getX();
    const auto fy = drawing_rect.getY();
    const auto fw = drawing_rect.getWidth();
    const auto fh = drawing_rect.getHeight();

    g.setColour (img_back_clr.get_colour());
    g.fillRect (drawing_rect);

    // The layers may cover the whole slider; the orb column is painted over afterwards.
    const float u = bipolar ? 2.0f * std::abs (v - 0.5f) : v;
    for (const auto* layer : { &layer_a, &layer_b })
    {
        if (! layer->image.image.isValid())
            continue;
        g.setColour (juce::Colours::white.withAlpha (layer_alpha (*layer, u)));
        // The transform uses the whole slider's size, not the fader area.
        g.drawImageTransformed (layer->image.image, layer_transform (*layer, v, slider.getWidth(), slider.getHeight()));
    }

    g.setColour (non_bar_clr.get_colour());
    // Bipolar masks: v = 0.8 hides the top 0.2 of the height and the lower half, leaving the span
    // from centre up to the value. v = 0.3 hides the upper half and the bottom 0.3.
    if (bipolar)
    {
        g.fillRect (band (fx, fy, fw, fh * juce::jmin (1.0f - v, 0.5f)));
        g.fillRect (band (fx, fy + fh * (1.0f - juce::jmin (v, 0.5f)), fw, fh * juce::jmin (v, 0.5f)));
    }
    else
    {
        g.fillRect (band (fx, fy, fw, fh * (1.0f - v)));
    }

    g.setColour (img_back_clr.get_colour());
    g.fillRect (juce::Rectangle<float> (whole_rect.getX(), whole_rect.getY(), juce::jmax (0.0f, orb_area_w * whole_rect.getWidth()),
                                        whole_rect.getHeight()));
}

void LurnaSliderStyle::paint_slider (juce::Graphics& g, float value01, SliderWidget& slider)
{
    _paint_picture (g, value01, false, slider);
}

void LurnaSliderStyle::paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider)
{
    // Only the bound paint can show the bipolar mask; the unbound one always masks from the top.
    const bool bipolar = slider._param != nullptr && slider._param->description.bipolar;
    _paint_picture (g, value01, bipolar, slider);

    const auto fx = drawing_rect.getX();
    const auto fy = drawing_rect.getY();
    const auto fh = drawing_rect.getHeight();

    // The bar travels fh - G, so its top is at fy for value 1 and its bottom at fy + fh for value
    // 0. Example: fh 100 and grab_size 0.1 give G = 10; value 0.5 puts its top at fy + 45.
    const float G = slider.grab_size * fh;
    g.setColour (slider._selected ? slider.selected_clr.get_colour() : slider.grab_clr.get_colour());
    g.fillRect (juce::Rectangle<float> (fx, fy + (1.0f - value01) * (fh - G), drawing_rect.getWidth(), G));

    if (slider._param == nullptr)
        return;
    const auto computer = slider._param->modulated_value.offset_computer.get_next();
    // The orb is drawn only while the offset computer holds at least one pair.
    if (computer == nullptr || computer->get_num_pairs() < 1)
        return;
    // The orb's diameter is a multiple of the grab height: G = 10 with orb_size 3 gives 30; it
    // travels fh - D by the modulated value.
    const float D = G * orb_size;
    g.setColour (slider._selected ? slider.selected_clr.get_colour() : orb_clr.get_colour());
    g.fillEllipse (fx, fy + (1.0f - modulated01) * (fh - D), D, D);
}
} // namespace ormo
