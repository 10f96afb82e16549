/*
 * Copies host parameter values from the framework's raw atomics into the matching PARAM entries of
 * its state tree, for one id or for all, optionally through an undo manager. The instance methods
 * take the state lock and choose undo (record) or none (sync); the static ones expect the caller
 * to hold the lock. A thread-local flag marks the span of an undoable write.
 */
#include "state/ParamEntryWriter.h"

#include "state/ID.h"

namespace ormo
{
namespace
{
// Each thread has its own flag, so a write on one thread never marks another.
thread_local bool recording = false;

bool write_entry (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree entry, juce::UndoManager* undo_manager)
{
    const auto* raw = apvts.getRawParameterValue (entry[ID::PARAM_ID].toString());
    // An entry whose id has no host parameter is left untouched.
    if (raw == nullptr)
        return false;

    // The framework's own value and comparison, so that its flush later finds nothing to write.
    const float value = raw->load();
    const bool has_value = entry.hasProperty (ID::VALUE);
    // An equal value means no write, no change message, and false.
    if (has_value && (float) entry[ID::VALUE] == value)
        return false;
    // An entry without a value gets its first value without undo, so filling it adds no undoable
    // action.
    auto* um = has_value ? undo_manager : nullptr;
    // The previous flag comes back when the scope ends, so nested writes keep it right; the flag
    // is set only while an undo manager records.
    const juce::ScopedValueSetter<bool> now_recording (recording, um != nullptr);
    entry.setProperty (ID::VALUE, value, um);
    return true;
}
} // namespace

ParamEntryWriter::ParamEntryWriter (juce::AudioProcessorValueTreeState& apvts, OrmoUndoManager* undo_manager,
                                    std::shared_ptr<LockWithCounter> state_lock)
    : _apvts (apvts), _undo_manager (undo_manager), _state_lock (std::move (state_lock))
{
    jassert (_state_lock != nullptr);
}

bool ParamEntryWriter::sync (const juce::String& id)
{
    return _write (id, nullptr);
}

bool ParamEntryWriter::record (const juce::String& id)
{
    return _write (id, _undo_manager);
}

bool ParamEntryWriter::_write (const juce::String& id, juce::UndoManager* undo_manager)
{
    const LockWithCounter::ScopedLock guard (*_state_lock);
    return write (_apvts, id, undo_manager);
}

bool ParamEntryWriter::write (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, juce::UndoManager* undo_manager)
{
    // Only the first matching entry is written; a later duplicate keeps its value.
    for (const auto& entry : apvts.state)
        if (entry.hasType (ID::APVTS_PARAM) && entry[ID::PARAM_ID].toString() == id)
            return write_entry (apvts, entry, undo_manager);
    return false;
}

bool ParamEntryWriter::is_recording() noexcept
{
    return recording;
}

void ParamEntryWriter::write_all (juce::AudioProcessorValueTreeState& apvts, juce::UndoManager* undo_manager)
{
    for (const auto& entry : apvts.state)
        if (entry.hasType (ID::APVTS_PARAM))
            write_entry (apvts, entry, undo_manager);
}
} // namespace ormo
