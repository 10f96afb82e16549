/*
 * Forwards a FloatValue's position changes to a widget as ranged values, and lets a widget apply
 * one value as a complete gesture. value_changed only stores the newest position in an atomic.
 * handleAsyncUpdate converts whatever is stored when it runs, so several off-thread changes before
 * the update collapse into one emission of the latest value.
 */
#include "state/FloatValueSyncer.h"

#include "foundation/MessageThread.h"

namespace ormo
{
FloatValueSyncer::FloatValueSyncer (std::shared_ptr<FloatValue> value_, OrmoUndoManager* undo_manager_)
    : value (std::move (value_)), undo_manager (undo_manager_)
{
    jassert (value != nullptr);
    value->_on_value01_changed.connect_async (this, &FloatValueSyncer::value_changed);
}

FloatValueSyncer::~FloatValueSyncer()
{
    unlink_from_all();
    cancelPendingUpdate();
}

void FloatValueSyncer::value_changed (float p)
{
    value01.store (p);
    if (MessageThread::check())
    {
        // Cancelling first stops an already queued update from repeating this delivery later.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void FloatValueSyncer::handleAsyncUpdate()
{
    _on_float_value_changed.emit (value->convert_from_01 (value01.load()));
}

void FloatValueSyncer::set_ranged_value_as_complete_gesture (float ranged_value)
{
    if (undo_manager != nullptr)
        undo_manager->start_new_transaction (value->transaction_name);
    value->begin_gesture();
    const float p = value->convert_to_01 (ranged_value);
    // An unchanged position skips only the setter; the transaction and the gesture begin and end
    // still happen.
    if (p != value->get_value_01())
        value->set_value_01_as_part_of_gesture (p);
    value->end_gesture();
    if (undo_manager != nullptr)
        undo_manager->finish_transaction();
}
} // namespace ormo
