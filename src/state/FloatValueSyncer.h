#pragma once

#include "foundation/Receiver.h"
#include "foundation/Signal.h"
#include "state/FloatValue.h"
#include "state/OrmoUndoManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace ormo
{
/** The bridge between one FloatValue and one widget: every change of the value
    reaches the widget as _on_float_value_changed (ranged value) on the message
    thread, and a one-click widget sets a value as one complete undoable gesture.
    Message thread, apart from value_changed. */
class FloatValueSyncer : public juce::AsyncUpdater,
                         public Receiver
{
public:
    FloatValueSyncer (std::shared_ptr<FloatValue> value, OrmoUndoManager* undo_manager);
    ~FloatValueSyncer() override;

    /** Stores the position; delivers at once on the message thread, else by one
        coalesced asynchronous update carrying the last stored position. */
    void value_changed (float value01);

    /** Undo transaction (with an undo manager), gesture begin, the value when its
        position differs from the current one, gesture end. */
    void set_ranged_value_as_complete_gesture (float ranged_value);

    void handleAsyncUpdate() override;

    std::shared_ptr<FloatValue> value;
    OrmoUndoManager* undo_manager;
    std::atomic<float> value01 { 0.0f };
    Signal<float> _on_float_value_changed { "FloatValueSyncer::_on_float_value_changed" };
};
} // namespace ormo
