#pragma once

#include "foundation/Logging.h"
#include "foundation/LockWithCounter.h"
#include "foundation/Signal.h"
#include "foundation/UserMessage.h"
#include "state/OrmoUndoManager.h"
#include "state/XmlBounds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <memory>

namespace ormo
{
class ParamRegistry;

/** The persistent state of one instance apart from the host parameters: the
    PARTS tree inside the host-parameter tree, with its parts, the unsaved flag,
    the patch name and the current patch file.

    Lock order: the state lock (LockWithCounter) is always taken before the
    framework's parameter-tree lock, never waited for while holding it. The
    framework's parameter flush (its copyState) writes PARAM values under its own
    lock and calls back into valueTreePropertyChanged; that path only tries the
    state lock, and when another thread holds it the message thread marks the
    state unsaved later. So the unsaved flag is written under the state lock on
    every path, and the host's state request, which copies the live tree under
    that lock on the host's thread, never meets a half-written flag. The state
    lock is never held across a wait for the message thread.

    Every writer of the live tree holds the state lock, so that a state applied on
    a host's thread (offline, see set_plugin_state) never meets the message thread
    writing it. That includes the periodic copy of the host parameters' values into
    their PARAM entries: the framework's timer that does it takes none of our locks,
    so it is stopped and this class does the same copy on its own timer under the
    state lock (_flush_parameter_entries).

    The framework's tree has no undo manager: a PARAM value reaches the undo
    history only when an editor gesture or a load records it (ParamEntryWriter),
    and only then does its unsaved mark join the history, so that a host change
    never joins an editor's transaction. */
class TheState : public juce::ValueTree::Listener,
                 public Receiver,
                 public Logging
{
public:
    /** Everything that reacts to the state. A listener with an empty type hears every tree. */
    class Listener
    {
    public:
        explicit Listener (juce::Identifier listener_type = {}) : type (std::move (listener_type)) {}
        virtual ~Listener() { _on_dtor.emit(); }

        virtual void state_change_child_added (juce::ValueTree&, juce::ValueTree&) {}
        virtual void state_change_child_removed (juce::ValueTree&, juce::ValueTree&, int) {}
        virtual void state_change_child_reordered (juce::ValueTree&, int, int) {}
        virtual void state_change_property_changed (juce::ValueTree&, const juce::Identifier&) {}
        virtual void state_has_been_set() {}
        virtual void before_saving_state() {}
        virtual void before_setting_state() {}
        virtual bool should_change_property (juce::ValueTree&, const juce::Identifier&) { return true; }

        /** True when the tree or one of its ancestors has this listener's type (always for an empty type). */
        bool _is_relevant (const juce::ValueTree& tree) const;

        juce::Identifier type;
        Signal<> _on_dtor { "TheState::Listener::_on_dtor" };
    };

    /** The owner of one part of the state tree. */
    class Part : public Listener
    {
    public:
        using Listener::Listener;

        /** The part's own tree, kept for the part's whole life. */
        virtual juce::ValueTree get_value_tree() const = 0;

        /** Judges (and may repair in place) the part tree of a state being loaded;
            true when its children are to be copied into the live part. */
        virtual bool sanitize (juce::ValueTree loaded_part) = 0;

        /** Why a loaded part is larger than this part ever accepts, which refuses the
            whole load before anything changes; empty when it is within bounds. A part
            that repairs what it loads trims in `sanitize` instead. Any thread; reads
            only the loaded tree. */
        virtual juce::String oversize_reason (const juce::ValueTree& /*loaded_part*/) const { return {}; }
    };

    TheState (int instance,
              std::shared_ptr<LockWithCounter> state_lock,
              juce::AudioProcessorValueTreeState* apvts,
              OrmoUndoManager* undo_manager,
              std::shared_ptr<ParamRegistry> param_registry,
              std::shared_ptr<UserMessage> user_messages,
              std::atomic<int>& open_editors);
    ~TheState() override;

    void add_listener (Listener* listener);
    void attach_part (Part* part);

    void set_has_unsaved_changes (bool unsaved);
    bool has_unsaved_changes() const;

    juce::String get_patch_name() const;
    juce::String set_and_validate_patch_name (juce::String name, bool with_transaction);

    /** The name rules alone: forbidden characters removed, 40 characters, "PRESET" for blanks, trimmed. */
    static juce::String validate_patch_name (const juce::String& name);

    /** Decodes a state block and applies it; true when it held a valid state with its parts.
        From another thread it is applied on the message thread, waited for (bounded). With
        `offline` (the host processes non-real-time, its bounce waits for this state), one
        the message thread has not taken in time is applied on the calling thread instead,
        unless an editor is open: its widgets hear the state's signals on the message
        thread only, so there it stays posted. */
    bool set_plugin_state (const void* data, int size, bool use_xml, const juce::StringArray& keep, bool offline = false);

    /** Applies a decoded state as one undo transaction; on the message thread (a call from
        another thread hands it there and waits for it, bounded). */
    void set_plugin_state (juce::ValueTree state, juce::String transaction_name, const juce::StringArray& keep);

    /** Loads a patch file; false for a missing, unreadable, oversized or invalid file. */
    bool set_plugin_state_from_file (juce::File file, bool remember, bool use_xml, const juce::StringArray& keep);

    /** Saves the state as a patch file; the previous file survives any failure. */
    bool save_state_as_file (juce::File file, bool remember, bool use_xml);

    /** The before-save steps: the signal, then every listener's before_saving_state. */
    void prepare_for_saving();

    /** The bytes of a state tree as stored in host states and patch files. */
    static juce::MemoryBlock encode_state (const juce::ValueTree& state, bool use_xml);

    /** The XML inside a state block as patch files and host states hold it, read with the
        checks every load makes; null when the block is larger than max_bytes, is no
        binary XML block, its text is not whole UTF-8 or outside the XML bounds, or a
        binary attribute announces more than it holds or than max_bytes. */
    static std::unique_ptr<juce::XmlElement> xml_from_block (const void* data, int size, juce::int64 max_bytes);

    /** The largest state block or patch file that is read; the model sets it from its
        longest storable sample. 0 reads nothing. */
    void set_max_state_bytes (juce::int64 bytes) noexcept { _max_state_bytes = bytes; }
    juce::int64 get_max_state_bytes() const noexcept { return _max_state_bytes; }

    /** The limits of a state's XML text, checked before it is parsed. */
    XmlBounds xml_bounds;

    /** How long a host thread waits for a state it handed to the message thread. */
    static constexpr int host_state_wait_ms = 5000;

    /** How often the host parameters' values are copied into their PARAM entries, as the
        framework's parameter tree would (its timer runs at 10 Hz). */
    static constexpr int parameter_flush_ms = 100;

    juce::ValueTree get_parts_tree() const { return parts_tree; }
    juce::ValueTree get_default_state() const { return default_state; }
    Part* get_part (const juce::String& type_name) const;
    const juce::Array<Listener*>& get_listeners() const noexcept { return listeners; }
    bool get_is_validator_host() const noexcept { return is_validator_host; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    /** The host application name under which loads behave as for a plug-in validator. */
    static constexpr const char* validator_host_name = "pluginval";

    std::shared_ptr<LockWithCounter> state_lock;
    juce::AudioProcessorValueTreeState* apvts;
    juce::ValueTree parts_tree;
    OrmoUndoManager* undo_manager;
    juce::ValueTree default_state;

    Signal<bool> _on_unsaved_state_change { "TheState::_on_unsaved_state_change" };
    Signal<> _on_patch_name_change;
    Signal<> _on_patch_file_change;
    Signal<juce::File> _on_saved_as;
    Signal<> _on_before_set_state;
    Signal<> _on_state_set;
    Signal<> _on_transaction_end;
    Signal<> _on_before_save;
    Signal<juce::String, float> _on_unmatched_param;

private:
    /** The message thread's copy of the parameter values into their entries. */
    class ParameterFlushTimer : public juce::Timer
    {
    public:
        explicit ParameterFlushTimer (TheState& owner) : _owner (owner) {}
        void timerCallback() override { _owner._flush_parameter_entries(); }

    private:
        TheState& _owner;
    };

    /** Copies every host parameter's value into its PARAM entry when the state lock is
        free, else leaves it to the next tick; makes sure the framework's own timer for
        this stays stopped. Message thread. */
    void _flush_parameter_entries();

    /** The framework's timer that copies parameter values into the tree; we stop it. */
    juce::Timer& _framework_parameter_flush() const;

    void _register (Listener* listener);
    void _mark_unsaved();
    void _mark_unsaved_from_parameter_flush();
    bool _is_dirty_marking_suppressed() const noexcept;
    bool _is_host_param_entry (const juce::ValueTree& tree) const;
    juce::UndoManager* _undo_manager_for_marking() const;

    template <typename Fn>
    void _notify (const juce::ValueTree& tree, Fn&& fn)
    {
        // A copy: a hook may destroy a listener, which then leaves the list.
        const auto snapshot = listeners;
        for (auto* l : snapshot)
            if (listeners.contains (l) && l->_is_relevant (tree))
                fn (*l);
    }

    juce::Array<Listener*> listeners;
    std::map<juce::String, Part*> parts_by_type;

public:
    juce::String current_patch_file;
    std::shared_ptr<UserMessage> user_messages;
    std::atomic<int>& open_editors;
    const bool is_validator_host;
    std::shared_ptr<ParamRegistry> param_registry;

private:
    bool _applies_here() const;
    bool _load_file (const juce::File& file, bool remember, bool use_xml, const juce::StringArray& keep);
    juce::ValueTree _decode_loadable (const void* data, int size, bool use_xml);
    /** Applies a state nobody else holds (decoded here, or a copy), on the message thread;
        `offline` as for set_plugin_state. */
    void _set_own_state (juce::ValueTree state, juce::String transaction_name, const juce::StringArray& keep, bool offline = false);
    /** With `own`, the state is nobody else's: its parts' children move into the live tree.
        `order` counts the hand-overs: a state handed over before the last one applied is
        left out. Holds the state lock throughout. */
    void _apply_state_after_validator_wait (const juce::ValueTree& state, const juce::String& transaction_name, const juce::StringArray& keep, bool own,
                                            juce::uint64 order);
    /** The caller holds the state lock. */
    void _apply_state (const juce::ValueTree& state, const juce::String& transaction_name, const juce::StringArray& keep, bool own);
    void _end_transaction (bool any_property_not_updated);
    bool _is_valid_state (const juce::ValueTree& state) const;
    juce::String _oversize_reason (const juce::ValueTree& state) const;
    juce::ValueTree _decode (const void* data, int size, bool use_xml, bool& readable);

    bool _any_property_not_updated = false;
    // Read by the tree's listeners, which run on whichever thread writes the tree.
    std::atomic<bool> _is_setting_state { false };
    std::atomic<int> _dirty_flag_counter { 0 };
    // States handed over to be applied, and the place of the last one applied (state lock).
    std::atomic<juce::uint64> _handed_over_states { 0 };
    juce::uint64 _applied_state_order = 0;
    juce::int64 _max_state_bytes = 0;

    // Made on the message thread at construction, so that copies taken on a host
    // thread never create the weak-reference master there.
    juce::WeakReference<Receiver> _weak_self;

    ParameterFlushTimer _parameter_flush { *this };
};
} // namespace ormo
