#pragma once

#include "ui/BinaryImage.h"
#include "ui/NamedColour.h"
#include "widgets/styles/ISliderStyle.h"

namespace ormo
{
/** The layered-image fader (keyword "lurna"): two embedded images, layers a and
    b, each turned, scaled, moved and faded by amounts given for value 0 and value
    1 and interpolated at the value; a mask hides the fader above the value (for a
    bipolar parameter, outside the span between centre and value); a grab bar at
    the value; and, while the parameter has routed modulation, an orb at the
    fader's left edge at the modulated value. A column of orb_area_w of the width
    on the left is painted over in the background colour. */
class LurnaSliderStyle : public ISliderStyle
{
public:
    /** Rotation (degrees, clockwise), translation (shares of the slider's width and
        height), scale (times 0.005 x the slider's height) and alpha (0 transparent,
        1 opaque; below 0 transparent) of one layer at both ends of the range. */
    struct Layer
    {
        float R[2] {}, TX[2] {}, TY[2] {}, SX[2] {}, SY[2] {}, AL[2] {};
        juce::String file;
        BinaryImage image;
    };

    void paint_slider (juce::Graphics& g, float value01, SliderWidget& slider) override;
    void paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (juce::Slider& slider, juce::Rectangle<float> const& bounds) override;
    void add_named_parameters (Layoutable& element) override;
    /** Loads each layer's image whose file name is not empty. */
    void named_paremters_have_been_updated() override;
    juce::String get_style_name() override { return "lurna"; }
    /** The copy shares the decoded images. */
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<LurnaSliderStyle> (*this); }

    /** A layer's transform at the value, on a slider w x h pixels. */
    static juce::AffineTransform layer_transform (const Layer& layer, float v, int w, int h);

    /** A layer's alpha byte at the value (interpolated by u, see paint). */
    static juce::uint8 layer_alpha (const Layer& layer, float u);

    Layer layer_a;
    Layer layer_b;
    NamedColour non_bar_clr { "shade4" };
    NamedColour img_back_clr { "shade4" };
    NamedColour orb_clr { "slider_selected" };
    float orb_area_w = 0.2f;
    float orb_size = 3.0f;
    /** The slider's whole local bounds; drawing_rect holds the fader area right of the orb column. */
    juce::Rectangle<float> whole_rect;

private:
    /** Background, layers and masks. */
    void _paint_picture (juce::Graphics& g, float v, bool bipolar, SliderWidget& slider);
};
} // namespace ormo
