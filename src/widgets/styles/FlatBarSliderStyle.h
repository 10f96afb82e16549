#pragma once

#include "widgets/styles/ISliderStyle.h"

namespace ormo
{
/** The flat bar (keyword "bar"): a background, a value bar that shows the
    modulated value, an optional bevel frame and a grab line at the value the user
    set. Draws vertically, from the bottom up, while the slider is taller than
    wide; a bipolar parameter's bar grows from the middle. No layout parameters. */
class FlatBarSliderStyle : public ISliderStyle
{
public:
    void paint_slider (juce::Graphics& g, float value01, SliderWidget& slider) override;
    void paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (juce::Slider& slider, juce::Rectangle<float> const& bounds) override;
    juce::String get_style_name() override { return "bar"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<FlatBarSliderStyle> (*this); }

    /** The value bar of a position within r. */
    static juce::Rectangle<float> value_bar (juce::Rectangle<float> r, float v, bool vertical, bool bipolar);

    /** The grab of a position within r; size is the grab's share of the bar length. */
    static juce::Rectangle<float> grab (juce::Rectangle<float> r, float v, bool vertical, float size);

    /** Grey of the colour's largest channel, alpha kept. */
    static juce::Colour without_saturation (juce::Colour c);

private:
    /** Background, value bar and frame. */
    void _paint_bar (juce::Graphics& g, float bar_value, bool bipolar, SliderWidget& slider);
};
} // namespace ormo
