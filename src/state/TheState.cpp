#include "state/TheState.h"

#include "foundation/MessageThread.h"
#include "state/ID.h"
#include "state/ParamEntryWriter.h"
#include "state/VTHelpers.h"

#include <mutex>

namespace ormo
{
bool TheState::Listener::_is_relevant (const juce::ValueTree& tree) const
{
    if (type.isNull())
        return true;
    for (auto t = tree; t.isValid(); t = t.getParent())
        if (t.getType() == type)
            return true;
    return false;
}

TheState::TheState (int instance,
                    std::shared_ptr<LockWithCounter> lock,
                    juce::AudioProcessorValueTreeState* host_tree,
                    OrmoUndoManager* undo,
                    std::shared_ptr<ParamRegistry> registry,
                    std::shared_ptr<UserMessage> messages,
                    std::atomic<int>& editors)
    : Logging (instance),
      state_lock (std::move (lock)),
      apvts (host_tree),
      parts_tree (VTHelpers::make_unique_value_tree (ID::PARTS)),
      undo_manager (undo),
      default_state (ID::DEFAULT_STATE),
      user_messages (std::move (messages)),
      open_editors (editors),
      is_validator_host (juce::String (juce::PluginHostType().getHostDescription()) == validator_host_name),
      param_registry (std::move (registry))
{
    jassert (apvts != nullptr && state_lock != nullptr);
    MessageThread::refresh();
    _weak_self = this;
    parts_tree.setProperty (ID::UNSAVED_STATE, false, nullptr);
    apvts->state.appendChild (parts_tree, nullptr);
    apvts->state.addListener (this);

    _framework_parameter_flush().stopTimer();
    _parameter_flush.startTimer (parameter_flush_ms);
}

TheState::~TheState()
{
    _parameter_flush.stopTimer();
    unlink_from_all();
    apvts->state.removeListener (this);
}

juce::Timer& TheState::_framework_parameter_flush() const
{
    // The framework's parameter tree runs this copy on a timer of the message thread that
    // takes none of our locks. Its timer is a private base class, which a C-style cast may
    // reach (the language allows it for an inaccessible base).
    return (juce::Timer&) *apvts;
}

void TheState::_flush_parameter_entries()
{
    // Stopped from a host's thread at construction, a tick of it already under way may
    // have started it again as it ended; here, on the message thread, none can be.
    if (_framework_parameter_flush().isTimerRunning())
        _framework_parameter_flush().stopTimer();

    // Whoever holds the lock reads or writes the tree (a state being applied, a host's
    // state request): the values follow with a later tick.
    if (! state_lock->try_lock())
        return;
    ParamEntryWriter::write_all (*apvts, nullptr);
    state_lock->unlock();
}

void TheState::_register (Listener* listener)
{
    listener->_on_dtor.connect (this, [this, listener] {
        listeners.removeAllInstancesOf (listener);
        for (auto it = parts_by_type.begin(); it != parts_by_type.end();)
            it = it->second == listener ? parts_by_type.erase (it) : std::next (it);
    });
    listeners.add (listener);
}

void TheState::add_listener (Listener* listener)
{
    _register (listener);
}

void TheState::attach_part (Part* part)
{
    auto tree = part->get_value_tree();
    const LockWithCounter::ScopedLock guard (*state_lock);
    // Children added directly under PARTS are ignored by the callbacks: attaching marks nothing.
    parts_tree.appendChild (tree, nullptr);
    default_state.appendChild (tree.createCopy(), nullptr);
    _register (part);
    parts_by_type[tree.getType().toString()] = part;
}

TheState::Part* TheState::get_part (const juce::String& type_name) const
{
    auto it = parts_by_type.find (type_name);
    return it != parts_by_type.end() ? it->second : nullptr;
}

bool TheState::has_unsaved_changes() const
{
    return (bool) parts_tree.getProperty (ID::UNSAVED_STATE, false);
}

void TheState::set_has_unsaved_changes (bool unsaved)
{
    const LockWithCounter::ScopedLock guard (*state_lock);
    if (has_unsaved_changes() == unsaved)
        return;
    parts_tree.setProperty (ID::UNSAVED_STATE, unsaved, _undo_manager_for_marking());
}

juce::UndoManager* TheState::_undo_manager_for_marking() const
{
    // The undo history belongs to the message thread; a change marked from a host
    // thread goes without it. So does one marked while an undo or redo runs: the
    // framework refuses to record then, and the flag would not be set at all.
    if (! MessageThread::check() || undo_manager == nullptr || undo_manager->isPerformingUndoRedo())
        return nullptr;
    return undo_manager;
}

bool TheState::_is_dirty_marking_suppressed() const noexcept
{
    return _is_setting_state || _dirty_flag_counter > 0;
}

void TheState::_mark_unsaved()
{
    if (! _is_dirty_marking_suppressed())
        set_has_unsaved_changes (true);
}

void TheState::_mark_unsaved_from_parameter_flush()
{
    if (_is_dirty_marking_suppressed())
        return;

    // The framework's parameter flush runs this while it holds its parameter-tree lock,
    // and a load or save may hold the state lock while it waits for that one: the state
    // lock is only tried here. Whoever holds it now, the message thread marks the state
    // once it is free again.
    if (state_lock->try_lock())
    {
        // The mark joins the undo history only with an edit that is being recorded:
        // a host change must not join the transaction an editor left open.
        if (! has_unsaved_changes())
            parts_tree.setProperty (ID::UNSAVED_STATE, true, ParamEntryWriter::is_recording() ? _undo_manager_for_marking() : nullptr);
        state_lock->unlock();
        return;
    }

    auto weak = _weak_self;
    juce::MessageManager::callAsync ([weak] {
        auto* self = static_cast<TheState*> (weak.get());
        if (self == nullptr || self->_is_dirty_marking_suppressed())
            return;
        const LockWithCounter::ScopedLock guard (*self->state_lock);
        if (! self->has_unsaved_changes())
            self->parts_tree.setProperty (ID::UNSAVED_STATE, true, nullptr);
    });
}

bool TheState::_is_host_param_entry (const juce::ValueTree& tree) const
{
    return tree.hasType (ID::APVTS_PARAM) && tree.getParent() == apvts->state;
}

juce::String TheState::get_patch_name() const
{
    return parts_tree.getProperty (ID::PATCH_NAME_ID, "PRESET").toString();
}

juce::String TheState::validate_patch_name (const juce::String& name)
{
    auto cleaned = name.removeCharacters ("\"#@,;:<>*^|?\\/").substring (0, 40);
    if (! cleaned.containsNonWhitespaceChars())
        cleaned = "PRESET";
    return cleaned.trim();
}

juce::String TheState::set_and_validate_patch_name (juce::String name, bool with_transaction)
{
    const auto result = validate_patch_name (name);
    if (result == get_patch_name())
        return result;

    const bool transaction = with_transaction && undo_manager != nullptr;
    if (transaction)
        undo_manager->start_new_transaction ("change patchname");
    {
        const LockWithCounter::ScopedLock guard (*state_lock);
        parts_tree.setProperty (ID::PATCH_NAME_ID, result, undo_manager);
    }
    if (transaction)
        undo_manager->finish_transaction();
    return result;
}

void TheState::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.getParent() == parts_tree)
    {
        const auto defaults = default_state.getChild (parts_tree.indexOf (tree));
        if (! defaults.isValid() || ! defaults.hasProperty (property))
            log_error ("TheState::valueTreePropertyChanged called with property that has no default value.");
        _notify (tree, [&] (Listener& l) { l.state_change_property_changed (tree, property); });
    }

    if (tree == parts_tree && property == ID::UNSAVED_STATE)
    {
        const bool dirty = has_unsaved_changes();
        log_msg (juce::String ("unsaved state property changed to ") + (dirty ? "true" : "false"));
        _on_unsaved_state_change.emit (dirty);
    }
    else if (_is_host_param_entry (tree))
    {
        _mark_unsaved_from_parameter_flush();
    }
    else
    {
        _mark_unsaved();
    }

    if (tree == parts_tree && property == ID::PATCH_NAME_ID)
        _on_patch_name_change.emit();
    if (tree == parts_tree && property == ID::PATCH_FILENAME)
        _on_patch_file_change.emit();
}

void TheState::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == parts_tree)
        return;
    _notify (parent, [&] (Listener& l) { l.state_change_child_added (parent, child); });
    _mark_unsaved();
}

void TheState::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    _notify (parent, [&] (Listener& l) { l.state_change_child_removed (parent, child, index); });
    _mark_unsaved();
}

void TheState::valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index)
{
    _mark_unsaved();
    _notify (parent, [&] (Listener& l) { l.state_change_child_reordered (parent, old_index, new_index); });
}

void TheState::valueTreeParentChanged (juce::ValueTree&)
{
    _mark_unsaved();
}

void TheState::valueTreeRedirected (juce::ValueTree&)
{
    _mark_unsaved();
}
} // namespace ormo
