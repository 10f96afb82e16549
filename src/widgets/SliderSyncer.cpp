#include "widgets/SliderSyncer.h"

#include "widgets/SliderWidget.h"

namespace ormo
{
SliderSyncer::SliderSyncer (SliderWidget& slider, std::shared_ptr<FloatValue> value, OrmoUndoManager* undo_manager)
    : _slider (slider), _float_value_syncer (std::move (value), undo_manager)
{
    _float_value_syncer._on_float_value_changed.connect (this, [this] (float v) { set_value (v); });
}

SliderSyncer::~SliderSyncer()
{
    unlink_from_all();
    _slider.removeListener (this);
    // A closed window or a new binding sends no drag end: the host would keep the edit open.
    if (_in_gesture)
        _end_gesture();
}

void SliderSyncer::set_value (float ranged_value)
{
    const bool was_updating = _updating;
    _updating = true;
    _slider.setValue ((double) ranged_value, juce::sendNotificationSync);
    _updating = was_updating;
}

void SliderSyncer::sliderValueChanged (juce::Slider*)
{
    if (_updating || juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return;
    // A drag that began under an earlier binding is no gesture of this one.
    if (! _in_gesture && _slider.getThumbBeingDragged() >= 0)
        return;

    auto& value = *_float_value_syncer.value;
    const float position = value.convert_to_01 ((float) _slider.getValue());
    const float current = value.get_value_01();
    // Written only when the two are ordered and differ; a NaN writes nothing.
    if (position < current || position > current)
        value.set_value_01_as_part_of_gesture (position);
}

void SliderSyncer::sliderDragStarted (juce::Slider*)
{
    auto& value = *_float_value_syncer.value;
    if (auto* undo_manager = _float_value_syncer.undo_manager)
        undo_manager->start_new_transaction (value.transaction_name);
    value.begin_gesture();
    _in_gesture = true;
}

void SliderSyncer::sliderDragEnded (juce::Slider*)
{
    if (_in_gesture)
    {
        _end_gesture();
        return;
    }
    // The end of a drag begun under an earlier binding: the slider moved without
    // writing, so it shows this binding's value again.
    set_value (_float_value_syncer.value->get_ranged_value());
}

void SliderSyncer::_end_gesture()
{
    _in_gesture = false;
    _float_value_syncer.value->end_gesture();
    if (auto* undo_manager = _float_value_syncer.undo_manager)
        undo_manager->finish_transaction();
}
} // namespace ormo
