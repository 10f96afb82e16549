/*
 * Wraps the framework undo manager so that each new transaction is emitted and, when enabled,
 * logged, and each change the history broadcasts becomes _on_action. With count_transactions on,
 * start and finish keep a count of open transactions and the name of the latest one.
 */
#include "state/OrmoUndoManager.h"

namespace ormo
{
OrmoUndoManager::OrmoUndoManager (int instance, int min_undo_transactions)
    : juce::UndoManager (max_units, min_undo_transactions),
      Logging (instance)
{
    // The manager listens to its own change broadcasts, which the framework sends when the history
    // changes.
    addChangeListener (this);
}

OrmoUndoManager::~OrmoUndoManager()
{
    removeChangeListener (this);
}

void OrmoUndoManager::start_new_transaction (juce::String name)
{
    if (count_transactions)
    {
        ++open_transactions;
        pending_transaction_name = name;
    }
    beginNewTransaction (name);
    _on_new_transaction.emit (name);
    if (log_transactions)
        log_msg ("New UNDO transaction: " + name);
}

void OrmoUndoManager::finish_transaction()
{
    if (count_transactions)
    {
        --open_transactions;
        pending_transaction_name = {};
    }
}

void OrmoUndoManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    _on_action.emit();
    if (log_actions)
        log_msg ("New UNDO action");
}
} // namespace ormo
