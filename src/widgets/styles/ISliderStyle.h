#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace ormo
{
class Layoutable;
class SliderWidget;

/** How a SliderWidget looks: sets its drag attributes, paints the value and the
    modulated value, follows its size and may bring layout parameters of its own,
    registered on the labelled slider that owns the slider. Chosen by keyword.

    The fifteen styles are the rows of keyword_table(); keep the virtual
    operations in this order. Message thread only. */
class ISliderStyle
{
public:
    /** Rotary drag both horizontally and vertically, no text box; each setting is
        changed only when it differs. The same in every style. */
    virtual void set_slider_attributes (SliderWidget& slider);

    /** An unbound slider; value01 is the slider's own 0..1 proportion. */
    virtual void paint_slider (juce::Graphics& g, float value01, SliderWidget& slider) = 0;

    /** A bound slider: the parameter's position and that position plus its
        aggregate modulation offset, limited to 0..1. */
    virtual void paint_slider (juce::Graphics& g, float value01, float modulated01, SliderWidget& slider) = 0;

    /** The slider's local bounds after a resize. */
    virtual void resized (juce::Slider& slider, juce::Rectangle<float> const& bounds) = 0;

    /** Registers the style's own layout parameters on the element. */
    virtual void add_named_parameters (Layoutable& element) { juce::ignoreUnused (element); }

    /** After each pass of layout parameters. */
    virtual void named_paremters_have_been_updated() {}

    /** The style's keyword. */
    virtual juce::String get_style_name() = 0;

    /** A new style of the same class with every member copied. */
    virtual std::unique_ptr<ISliderStyle> clone() const = 0;

    virtual ~ISliderStyle() = default;

    /** One row of the keyword table: the keyword and the factory of its style. */
    struct Keyword
    {
        const char* keyword;
        std::function<std::unique_ptr<ISliderStyle>()> make;
    };

    /** Every style keyword, in the order they are compared (exactly, case-sensitively). */
    static const std::vector<Keyword>& keyword_table();

    /** A new style of the keyword with its own defaults; null for a keyword outside
        the table. */
    static std::unique_ptr<ISliderStyle> create (const juce::String& keyword);

    /** Set by resized: the style draws vertically while it is set. */
    bool taller_than_wide = false;
    /** The slider's local bounds as last given to resized. */
    juce::Rectangle<float> drawing_rect;
};
} // namespace ormo
