#pragma once

#include "ui/NamedColour.h"
#include "widgets/styles/ISliderStyle.h"

namespace ormo
{
/** The image fader (keyword "vendral"): below the value line a dark region, a
    faint gradient and an embedded image that slides down with the value and
    fades towards the low end; the value line, broken by a ring in its middle,
    marks the value. The modulated value is not shown.

    The image named by `image` is taken up at the next paint after the name
    changed (a name is tried once), and resampled to the slider's size once per
    name and size, never while the slider has no area. */
class VendralStyle : public ISliderStyle
{
public:
    void paint_slider (juce::Graphics& g, float value01, SliderWidget& slider) override;
    void paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (juce::Slider& slider, juce::Rectangle<float> const& bounds) override;
    void add_named_parameters (Layoutable& element) override;
    juce::String get_style_name() override { return "vendral"; }
    /** The copy shares source and display images. */
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<VendralStyle> (*this); }

    /** Where the value line lies in the drawing rectangle, and its thickness. */
    static float value_line_y (juce::Rectangle<float> r, float v, float thick, float grab_size);
    static float line_thickness (juce::Rectangle<float> r, float thick);

    /** Name of the embedded image to show. */
    juce::String image;
    /** Thickness of the value line and ring, as a share of the height. */
    float thick = 0.02f;
    /** The image as decoded, and resampled to the slider's size. */
    juce::Image source_image;
    juce::Image display_image;
    /** The name source and display were made for. */
    juce::String loaded_name;
    /** How often a display image was made. */
    int resamplings = 0;

private:
    /** The region below the value line, darkened. */
    NamedColour _shade0 { "shade0" };

    void _take_up_image (int width, int height);
};
} // namespace ormo
