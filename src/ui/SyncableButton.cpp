#include "ui/SyncableButton.h"

#include "state/ParamRegistry.h"

namespace ormo
{
SyncableButton::SyncableButton (Layoutable* layoutable, juce::Button* button)
    : Syncable (layoutable),
      _button (button)
{
    jassert (_button != nullptr);
}

SyncableButton::~SyncableButton()
{
    _param.reset();
    _syncer.reset();
}

void SyncableButton::sync_to (std::shared_ptr<PluginParam> param, OrmoUndoManager* undo_manager)
{
    jassert (param != nullptr);
    // The old syncer goes first: still listening, it would write the toggle state
    // shown for the new parameter into the parameter it was bound to.
    _syncer.reset();
    _param = std::move (param);
    // After a "$" substitution the widget carries the id it was resolved to.
    _sync_to = _param->description.id;

    auto syncer = std::make_shared<ButtonSyncer> (_button, _param->float_value, undo_manager);
    // The new syncer does not listen yet, so showing the value writes nothing back.
    _button->setToggleState (_param->float_value->get_value_01() > 0.5f, juce::sendNotificationSync);
    syncer->start_listening();
    _syncer = std::move (syncer);
}
} // namespace ormo
