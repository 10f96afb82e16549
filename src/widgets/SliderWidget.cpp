/*
 * Binds a style-drawn framework slider to a parameter. sync_to keeps the parameter and makes a new
 * SliderSyncer only when the float value object changes. _bind turns the parameter's float range
 * into the slider's double range and sets the text conversions and the reset value. paint gives
 * the style the position and the limited modulated position, and a timer repaints when either
 * differs from what was last painted.
 */
#include "widgets/SliderWidget.h"

#include "state/ParamRegistry.h"

namespace ormo
{
namespace
{
/** Different, where a NaN on either side counts as equal. */
bool differs (float a, float b)
{
    // Both comparisons are false when either side is NaN, so differs(NaN, x) is false.
    return a < b || a > b;
}

/** Shift, control, alt and command: the keys that swap to the velocity drag
    and make wheel steps fine. */
constexpr int fine_keys = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                          | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

/** A conversion of the framework slider's range, evaluated in single precision on
    a copy of the parameter's float range that takes the start and end it is
    called with. */
using FloatRangeFunction = float (*) (const juce::NormalisableRange<float>&, float);

juce::NormalisableRange<double>::ValueRemapFunction on_float_range (const juce::NormalisableRange<float>& range,
                                                                    FloatRangeFunction f)
{
    // Mutable because each call writes the start and end the framework passes into its own copy.
    // The rest of the copy, such as skew and interval, stays the parameter's.
    return [copy = range, f] (double start, double end, double v) mutable
    {
        copy.start = (float) start;
        copy.end = (float) end;
        return (double) f (copy, (float) v);
    };
}
} // namespace

SliderWidget::SliderWidget (PluginUi* ui, const ISliderStyle* style)
    : Layoutable (ui, *this, SizeHints {}), Syncable (this)
{
    // Without a style nothing is cloned, and paint fills the slider red.
    if (style != nullptr)
    {
        _style = style->clone();
        _style->set_slider_attributes (*this);
    }
}

SliderWidget::~SliderWidget()
{
    unlink_from_all();
    // The syncer's destructor removes its listener and ends an open gesture while the slider is
    // still whole.
    _syncer.reset();
}

void SliderWidget::sync_to (std::shared_ptr<PluginParam> param, OrmoUndoManager* undo_manager)
{
    // A null parameter changes nothing: the old binding, parameter and poll stay.
    if (param == nullptr)
        return;

    const auto& value = param->float_value;
    // Compares pointers: the same FloatValue object keeps its syncer and any gesture it has open.
    if (_syncer == nullptr || _syncer->value() != value)
        _bind (value, undo_manager);

    if (param->description.tooltip.isNotEmpty())
        set_tooltip (param->description.tooltip);

    _param = std::move (param);
    startTimer (poll_interval_ms);
}

void SliderWidget::_bind (const std::shared_ptr<FloatValue>& value, OrmoUndoManager* undo_manager)
{
    // The old syncer goes before the new one is made, so its gesture ends and its listener is
    // removed first.
    _syncer.reset();
    _syncer = std::make_shared<SliderSyncer> (*this, value, undo_manager);

    // Without the value's own conversions, text shows two decimals (0.5 as "0.50") and is parsed
    // as a plain number.
    textFromValueFunction = [value] (double v) { return value->value_to_text ? value->value_to_text ((float) v) : juce::String ((float) v, 2); };
    valueFromTextFunction = [value] (const juce::String& text) { return value->text_to_value ? (double) value->text_to_value (text) : text.getDoubleValue(); };

    setDoubleClickReturnValue (true, (double) value->convert_from_01 (value->get_default_value_01()), juce::ModifierKeys::altModifier);

    const auto& range = value->_get_range();
    juce::NormalisableRange<double> slider_range (
        (double) range.start,
        (double) range.end,
        on_float_range (range, [] (const juce::NormalisableRange<float>& r, float v) { return r.convertFrom0to1 (v); }),
        on_float_range (range, [] (const juce::NormalisableRange<float>& r, float v) { return r.convertTo0to1 (v); }),
        on_float_range (range, [] (const juce::NormalisableRange<float>& r, float v) { return r.snapToLegalValue (v); }));
    slider_range.interval = (double) range.interval;
    slider_range.skew = (double) range.skew;
    slider_range.symmetricSkew = range.symmetricSkew;
    setNormalisableRange (slider_range);

    // No notification is sent, and the listener is added only afterwards, so setting up writes
    // nothing to the parameter.
    setValue ((double) value->get_ranged_value(), juce::dontSendNotification);
    // The hook once, after the bound value: a knob that mirrors its value holds that one.
    valueChanged();
    addListener (_syncer.get());
    // Velocity sensitivity 1, threshold 1, no offset; any fine key swaps between the normal drag
    // and the velocity drag.
    setVelocityModeParameters (1.0, 1, 0.0, true, (juce::ModifierKeys::Flags) fine_keys);
}

std::pair<float, float> SliderWidget::bound_values() const
{
    // Reads _param unchecked. A value of 0.8 with an offset of 0.3 gives 1.1, limited to 1.0, so
    // the result is (0.8, 1.0).
    const float value01 = _param->float_value->get_value_01();
    const float modulated = value01 + _param->modulated_value.agg_offset.get();
    return { value01, modulated < 0.0f ? 0.0f : (modulated > 1.0f ? 1.0f : modulated) };
}

void SliderWidget::paint (juce::Graphics& g)
{
    if (_style != nullptr && _param != nullptr)
    {
        const auto [value01, modulated01] = bound_values();
        _last_value01 = value01;
        _last_modulated01 = modulated01;
        _style->paint_slider (g, value01, modulated01, *this);
    }
    else if (_style != nullptr)
    {
        // An unbound styled slider draws the framework slider's own proportion and has no
        // modulated value.
        _style->paint_slider (g, (float) valueToProportionOfLength (getValue()), *this);
    }
    else
    {
        g.fillAll (juce::Colour (0xffff0000));
    }
    paint_borders (g, this);
}

void SliderWidget::resized()
{
    juce::Slider::resized();
    if (_style != nullptr)
        _style->resized (*this, getLocalBounds().toFloat());
}

void SliderWidget::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (auto* parent = getParentComponent())
            parent->mouseDown (e.getEventRelativeTo (parent));
        return;
    }
    juce::Slider::mouseDown (e);
}

void SliderWidget::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Any one fine key is enough. Both deltas are then cut to a tenth, so 0.2 becomes 0.02.
    if (! e.mods.testFlags (fine_keys))
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }
    auto fine = wheel;
    fine.deltaX *= 0.1f;
    fine.deltaY *= 0.1f;
    juce::Slider::mouseWheelMove (e, fine);
}

void SliderWidget::timerCallback()
{
    if (_param == nullptr)
        return;

    // The poll checks the position first and reads the modulation only when the position is
    // unchanged.
    if (differs (_param->float_value->get_value_01(), _last_value01))
    {
        repaint();
        return;
    }
    if (differs (bound_values().second, _last_modulated01))
        repaint();
}
} // namespace ormo
