#include "widgets/styles/ISliderStyle.h"

#include "widgets/SliderWidget.h"

#include <algorithm>

namespace ormo
{
void ISliderStyle::set_slider_attributes (SliderWidget& slider)
{
    // The framework changes, repaints and re-applies its look only on a real change.
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

std::unique_ptr<ISliderStyle> ISliderStyle::create (const juce::String& keyword)
{
    const auto& table = keyword_table();
    const auto row = std::find_if (table.begin(), table.end(), [&] (const Keyword& k) { return keyword == k.keyword; });
    if (row == table.end() || ! row->make)
        return nullptr;
    return row->make();
}
} // namespace ormo
