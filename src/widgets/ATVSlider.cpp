/*
 * Keeps the framework slider and `_value` equal in both directions and paints the knob from its
 * own colours. valueChanged copies slider moves into `_value`. A `_value` set from elsewhere
 * reaches the slider asynchronously only when it differs, so the echo coming back through
 * valueChanged stops after one pass. Drags and double-clicks emit signals, and a double-click
 * first sets the value to 0.
 */
#include "widgets/ATVSlider.h"

#include "state/ParamRegistry.h"

namespace ormo
{
ATVSlider::ATVSlider (PluginUi* ui)
    : SliderWidget (ui), _is_enabled ("ATVSlider::_is_enabled", isEnabled())
{
    _is_enabled._on_change.connect (this, [this] (bool enabled) { setEnabled (enabled); });
    _value._on_change.connect (this,
                               [this] (float v)
                               {
                                   // A NaN passes neither test and leaves the slider as it is; an
                                   // equal value, such as the echo of valueChanged, is not set
                                   // again.
                                   if (v < (float) getValue() || v > (float) getValue())
                                       setValue ((double) v, juce::sendNotificationAsync);
                               });
    // The drag every slider style sets.
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // An interval of 0 makes the range continuous.
    setRange (-1.0, 1.0, 0.0);

    // Layout parameters that overwrite these members by name.
    _named_floats.add ("dot", &dot);
    _named_floats.add ("ring", &ring);
    _named_strings.add ("symb_clr", symb_clr.get_name_ptr());
}

ATVSlider::~ATVSlider()
{
    unlink_from_all();
}

void ATVSlider::valueChanged()
{
    _value.set ((float) getValue());
}

void ATVSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // Not the framework's double-click: a bound parameter's default is never restored here.
    if (_value.get() != 0.0f)
    {
        BailoutChecker checker (this);
        // Any result other than go_on returns before on_double_click is emitted.
        if (checker.set (_value, 0.0f) != BailoutState::go_on)
            return;
    }
    on_double_click.emit();
}

void ATVSlider::startedDragging()
{
    on_drag_start.emit();
}

void ATVSlider::stoppedDragging()
{
    on_drag_stop.emit();
}

void ATVSlider::paint (juce::Graphics& g)
{
    if (_param != nullptr)
    {
        // What the poll compares with, so an unchanged knob is not painted again.
        const auto [value01, modulated01] = bound_values();
        _last_value01 = value01;
        _last_modulated01 = modulated01;
    }

    const int w = getWidth();
    const int h = getHeight();
    // The knob is a square centred in the bounds: 60 x 40 gives a side of 40 at x 10, y 0.
    const int s = juce::jmin (w, h);
    const auto ox = (float) ((w - s) / 2);
    const auto oy = (float) ((h - s) / 2);
    const auto side = (float) s;

    const bool enabled = _is_enabled.get();
    if (! enabled)
        g.setColour (symb_clr.get_colour());
    else
        g.setColour (_observer._is_mouse_over.get() ? _hover_clr.get_colour() : zero_clr.get_colour());

    const float d = dot * side;
    g.fillEllipse (ox + (side - d) / 2.0f, oy + (side - d) / 2.0f, d, d);
    const float t = ring * side;
    // The ring is inset by half its thickness so that the stroke stays inside the square: with
    // side 40 and ring 0.05 it is 2 px thick, drawn at 1 with a size of 38.
    g.drawEllipse (ox + t / 2.0f, oy + t / 2.0f, side - t, side - t, t);

    const auto v = (float) getValue();
    if (enabled && v != 0.0f)
    {
        // A value of 0.5 gives pi/2, a quarter pie from 12 to 3 o'clock; -1 gives a half pie from
        // 6 o'clock round to 12 counter-clockwise. jmin and jmax put the smaller angle first.
        const float angle = juce::MathConstants<float>::pi * v;
        juce::Path pie;
        pie.addPieSegment (ox, oy, side, side, juce::jmin (0.0f, angle), juce::jmax (0.0f, angle), 0.0f);
        g.setColour (pie_clr.get_colour());
        g.fillPath (pie);
    }
    paint_borders (g, this);
}
} // namespace ormo
