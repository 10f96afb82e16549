#pragma once

#include "foundation/Logging.h"
#include "foundation/Signal.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace ormo
{
/** The undo history of one instance: named transactions announced through a
    signal and the log, and a signal after every change of the history.
    Message thread only. */
class OrmoUndoManager : public juce::UndoManager,
                        public juce::ChangeListener,
                        public Logging
{
public:
    /** Keeps at most 30000 units, but never fewer than the last min_undo_transactions transactions. */
    OrmoUndoManager (int instance, int min_undo_transactions);
    ~OrmoUndoManager() override;

    /** Opens a new transaction; following undoable actions belong to it. */
    void start_new_transaction (juce::String name);

    /** Ends an operation opened with start_new_transaction; only affects the counting. */
    void finish_transaction();

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    Signal<> _on_action { "OrmoUndoManager::_on_action" };
    Signal<juce::String> _on_new_transaction { "OrmoUndoManager::_on_new_transaction" };

    bool log_transactions = true;
    bool log_actions = false;
    bool count_transactions = false;
    int open_transactions = 0;
    juce::String pending_transaction_name;

    static constexpr int max_units = 30000;
};
} // namespace ormo
