#pragma once

#include "widgets/styles/ISliderStyle.h"

namespace ormo
{
/** The dial (keyword "dial"): an arc open at the bottom over the whole range, a
    value arc that follows the modulated value (from the top for a bipolar
    parameter) and a pointer at the value the user set. Centred at the size of the
    drawing rectangle's shorter side. */
class DialSliderStyle : public ISliderStyle
{
public:
    void paint_slider (juce::Graphics& g, float value01, SliderWidget& slider) override;
    void paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (juce::Slider& slider, juce::Rectangle<float> const& bounds) override;
    void add_named_parameters (Layoutable& element) override;
    juce::String get_style_name() override { return "dial"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<DialSliderStyle> (*this); }

    /** The square of the rectangle's shorter side, centred in it. */
    static juce::Rectangle<float> centred_square (juce::Rectangle<float> r);

    /** The pointer: a bar T/2 wide from the rim of a circle of radius R towards its
        centre, grab_size x R long, turned clockwise from the top by angle about
        the centre. */
    static juce::Path pointer (juce::Point<float> centre, float R, float T, float grab_size, float angle);

    /** Share of the full circle that the range covers, centred on the top. */
    float dial_frac = 0.8f;
    /** Value ring thickness as a share of the radius; also the pointer's width. */
    float thick = 0.1f;
    /** Background ring thickness; 0 or less takes thick. */
    float thick_back = -1.0f;
};
} // namespace ormo
