#pragma once

#include "foundation/LockWithCounter.h"
#include "state/OrmoUndoManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ormo
{
/** Writes host-parameter values into their PARAM entries of the host-parameter
    tree, as the framework's timer flush does, but at once and, when asked, through
    the undo manager: an editor's edit lands in the transaction open at that moment.

    The framework's tree is built without an undo manager, so its own flush records
    nothing and a change the host makes never joins an editor's transaction.

    Message thread. The writer takes the state lock, which keeps the live tree away
    from a host's state request; it takes no framework lock (lock order at TheState). */
class ParamEntryWriter
{
public:
    ParamEntryWriter (juce::AudioProcessorValueTreeState& apvts, OrmoUndoManager* undo_manager, std::shared_ptr<LockWithCounter> state_lock);

    /** The entry of the id brought to the parameter's current value without undo;
        true when it changed. */
    bool sync (const juce::String& id);

    /** The same through the undo manager (when there is one): recorded in the open transaction. */
    bool record (const juce::String& id);

    /** Writes one entry through the undo manager given (null: without undo); an entry
        that has no value yet is written without undo, as the framework's flush does.
        The caller holds the state lock. True when the entry changed. */
    static bool write (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, juce::UndoManager* undo_manager);

    /** write for every PARAM entry of the tree. The caller holds the state lock. */
    static void write_all (juce::AudioProcessorValueTreeState& apvts, juce::UndoManager* undo_manager);

    /** True on the calling thread while an entry is being written through an undo
        manager, so that what the change sets off may join the same transaction. */
    static bool is_recording() noexcept;

private:
    bool _write (const juce::String& id, juce::UndoManager* undo_manager);

    juce::AudioProcessorValueTreeState& _apvts;
    OrmoUndoManager* const _undo_manager;
    const std::shared_ptr<LockWithCounter> _state_lock;
};
} // namespace ormo
