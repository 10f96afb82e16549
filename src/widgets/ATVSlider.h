#pragma once

#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "widgets/SliderWidget.h"

namespace ormo
{
/** A small round knob for a depth from -1 to 1 (keyword ATVSlider): a disc, a
    ring, and a pie that grows clockwise from the top for positive values and
    counter-clockwise for negative ones. It paints itself instead of using a style
    and mirrors its value in `_value`, so other objects can observe and set the
    depth without a parameter; `_is_enabled` enables and disables it. A
    double-click sets the depth to 0, never the bound parameter's default.
    Message thread only. */
class ATVSlider : public SliderWidget
{
public:
    explicit ATVSlider (PluginUi* ui);
    ~ATVSlider() override;

    void paint (juce::Graphics& g) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void startedDragging() override;
    void stoppedDragging() override;
    /** The slider's value into `_value`. */
    void valueChanged() override;

    /** Its paint follows this, not the framework's enablement. */
    SharedProperty<bool> _is_enabled;
    Signal<> on_double_click { "atv_slider::on_double_click" };
    Signal<> on_drag_start { "atv_slider::on_drag_start" };
    Signal<> on_drag_stop { "atv_slider::on_drag_stop" };
    /** The knob's value, kept equal to the slider's. */
    SharedProperty<float> _value { "atv_slider::_value", 0.0f };

    NamedColour pie_clr { "atv_pie_clr" };
    NamedColour zero_clr { "atv_zero_clr" };
    /** Disc and ring while disabled. */
    NamedColour symb_clr { "atv_disabled_clr" };
    /** Disc diameter and ring thickness, as shares of the knob's side. */
    float dot = 0.1f;
    float ring = 0.05f;

private:
    /** The colour of disc and ring under the mouse; not in the colour table. */
    NamedColour _hover_clr { "atv_hoovered" };

    JUCE_DECLARE_NON_COPYABLE (ATVSlider)
};
} // namespace ormo
