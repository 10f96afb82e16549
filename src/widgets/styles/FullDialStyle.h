#pragma once

#include "widgets/styles/ISliderStyle.h"

namespace ormo
{
/** The full dial (keyword "full_dial"): a closed ring and a pointer at the value
    in the ring's colour, so the pointer shows only where it reaches into the
    ring's hole (grab_size above thick). The modulated value is not shown. */
class FullDialStyle : public ISliderStyle
{
public:
    void paint_slider (juce::Graphics& g, float value01, SliderWidget& slider) override;
    void paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) override;
    void resized (juce::Slider& slider, juce::Rectangle<float> const& bounds) override;
    void add_named_parameters (Layoutable& element) override;
    juce::String get_style_name() override { return "full_dial"; }
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<FullDialStyle> (*this); }

    /** Share of the full circle over which the pointer turns, centred on the top. */
    float dial_frac = 0.8f;
    /** Ring thickness as a share of the radius; also the pointer's width. */
    float thick = 0.1f;
};
} // namespace ormo
