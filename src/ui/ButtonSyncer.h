#pragma once

#include "foundation/Receiver.h"
#include "state/FloatValueSyncer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormo
{
/** Keeps a button's toggle state and a parameter in step: the parameter shows as
    on above 0.5; a click writes 1.0 or 0.0 as one undoable gesture. Owned by the
    SyncableButton of that button. Message thread only. */
class ButtonSyncer : public juce::Button::Listener,
                     public Receiver
{
public:
    ButtonSyncer (juce::Button* button, std::shared_ptr<FloatValue> value, OrmoUndoManager* undo_manager);
    ~ButtonSyncer() override;

    /** Follows the parameter and the button from now on. */
    void start_listening();

    void buttonClicked (juce::Button*) override;

    /** Parameter to button; the click this causes is not written back. */
    void set_value (float value);

private:
    juce::Button* _button;
    FloatValueSyncer _float_value_syncer;
    bool _updating = false;

    JUCE_DECLARE_NON_COPYABLE (ButtonSyncer)
};
} // namespace ormo
