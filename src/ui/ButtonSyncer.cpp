/*
 * Bridges a button and a FloatValue: after start_listening, clicks go out through the
 * FloatValueSyncer as whole gestures and parameter changes come back as toggle states, with
 * _updating keeping each direction from echoing the other.
 */
#include "ui/ButtonSyncer.h"

namespace ormo
{
ButtonSyncer::ButtonSyncer (juce::Button* button, std::shared_ptr<FloatValue> value, OrmoUndoManager* undo_manager)
    : _button (button),
      _float_value_syncer (std::move (value), undo_manager)
{
    jassert (_button != nullptr);
}

ButtonSyncer::~ButtonSyncer()
{
    unlink_from_all();
    _button->removeListener (this);
}

void ButtonSyncer::start_listening()
{
    _float_value_syncer._on_float_value_changed.connect (this, &ButtonSyncer::set_value);
    _button->addListener (this);
}

void ButtonSyncer::buttonClicked (juce::Button*)
{
    if (_updating)
        return;
    _float_value_syncer.set_ranged_value_as_complete_gesture (_button->getToggleState() ? 1.0f : 0.0f);
}

void ButtonSyncer::set_value (float value)
{
    const bool was_updating = _updating;
    _updating = true;
    const juce::ScopeGuard restore { [this, was_updating] { _updating = was_updating; } };

    const bool on = value > 0.5f;
    // The synchronous notification delivers buttonClicked inside this call while _updating is
    // still true, so the change is not written back.
    if (on != _button->getToggleState())
        _button->setToggleState (on, juce::sendNotificationSync);
}
} // namespace ormo
