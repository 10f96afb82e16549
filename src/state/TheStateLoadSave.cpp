// Loading and saving the state: host state blocks and patch files.
#include "foundation/MessageThread.h"
#include "foundation/MessageThreadJob.h"
#include "foundation/SafeFileWriter.h"
#include "state/ID.h"
#include "state/ParamEntryWriter.h"
#include "state/TheState.h"
#include "state/XmlBinaryValues.h"
#include "state/XmlBlockWriter.h"

#include <optional>

namespace ormo
{
namespace
{
    /** The framework decodes a "base64:" attribute by first allocating the byte count
        that the text announces. A count that is malformed, larger than its characters
        can hold, or beyond the size limit is refused before that happens. */
    bool base64_attributes_are_sound (const juce::XmlElement& element, juce::int64 max_bytes)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            if (! element.getAttributeName (i).startsWith ("base64:"))
                continue;
            const auto& value = element.getAttributeValue (i);
            const int dot = value.indexOfChar ('.');
            if (dot <= 0 || dot > 12)
                return false;
            const auto count_text = value.substring (0, dot);
            if (! count_text.containsOnly ("0123456789"))
                return false;
            const auto announced = count_text.getLargeIntValue();
            const auto chars = (juce::int64) (value.length() - dot - 1);
            if (announced > max_bytes || announced > (chars * 6) / 8 + 1)
                return false;
        }
        for (auto* child : element.getChildIterator())
            if (! base64_attributes_are_sound (*child, max_bytes))
                return false;
        return true;
    }
    /** The text of a binary XML block, as the framework reads it, checked for complete
        UTF-8 sequences. */
    bool text_of_xml_block_is_valid_utf8 (const void* data, int size)
    {
        const char* text = nullptr;
        size_t length = 0;
        if (! XmlBounds::text_of_block (data, size, text, length))
            return true; // the framework reads nothing from it
        return XmlBounds::is_valid_utf8 (text, length);
    }
} // namespace

juce::MemoryBlock TheState::encode_state (const juce::ValueTree& state, bool use_xml)
{
    juce::MemoryBlock block;
    if (use_xml)
    {
        block = XmlBlockWriter::write_tree (state);
    }
    else
    {
        juce::MemoryOutputStream out (block, false);
        state.writeToStream (out);
    }
    return block;
}

std::unique_ptr<juce::XmlElement> TheState::xml_from_block (const void* data, int size, juce::int64 max_bytes)
{
    if (data == nullptr || size <= 0 || (juce::int64) size > max_bytes || ! text_of_xml_block_is_valid_utf8 (data, size))
        return nullptr;
    const char* text = nullptr;
    size_t length = 0;
    if (XmlBounds::text_of_block (data, size, text, length) && XmlBounds().check (text, length).isNotEmpty())
        return nullptr;
    auto xml = juce::AudioProcessor::getXmlFromBinary (data, size);
    if (xml == nullptr || ! base64_attributes_are_sound (*xml, max_bytes))
        return nullptr;
    return xml;
}

juce::ValueTree TheState::_decode (const void* data, int size, bool use_xml, bool& readable)
{
    readable = false;
    if (data == nullptr || size <= 0)
    {
        log_error ("can't load plugin state as it is empty");
        user_messages->set_error_msg ("Can't load - invalid format!");
        return {};
    }
    if ((juce::int64) size > _max_state_bytes)
    {
        log_error ("can't load plugin state as it is larger than any state (" + juce::String (size) + " bytes)");
        user_messages->set_error_msg ("Can't load - invalid format!");
        return {};
    }

    if (! use_xml)
    {
        readable = true; // an unreadable stream gives an invalid tree: "format is incorrect"
        return juce::ValueTree::readFromData (data, (size_t) size);
    }

    // The binary values as the framework writes them (the samples, nearly all of a large
    // state) are decoded first, each character checked on the way; the checks below then
    // read only the rest of the text, which answers them as the whole text would: what
    // was taken out holds nothing but characters of the base-64 alphabet. Any other text
    // is read whole, as it always was.
    const char* text = nullptr;
    size_t length = 0;
    const bool has_text = XmlBounds::text_of_block (data, size, text, length);
    std::optional<XmlBinaryValues> binary;
    if (has_text)
    {
        const auto expected = xml_bounds.expected_binary_values (text, length);
        if (! expected.empty())
        {
            binary.emplace (text, length, expected, _max_state_bytes);
            if ((size_t) binary->num_taken() != expected.size())
                binary.reset();
        }
    }
    const char* checked_text = binary.has_value() ? binary->text() : text;
    const size_t checked_length = binary.has_value() ? binary->text_length() : length;

    // The framework's XML parser steps over the end of its text when a multi-byte
    // sequence is cut off; such a block is refused before it is parsed.
    if (has_text && ! XmlBounds::is_valid_utf8 (checked_text, checked_length))
    {
        log_error ("can't load plugin state as it is empty");
        user_messages->set_error_msg ("Can't load - invalid format!");
        return {};
    }

    // The parser and every tree copy recurse once per level: what is deeper or larger
    // than any state is refused before the parser sees it. The binary data is decoded
    // on the way; the framework parses the rest of the text, as its reader would.
    if (has_text)
    {
        std::vector<XmlBounds::Span> binary_values;
        if (const auto reason = xml_bounds.check (checked_text, checked_length, &binary_values); reason.isNotEmpty())
        {
            log_error ("can't load plugin state as " + reason);
            user_messages->set_error_msg ("Can't load - invalid format!");
            return {};
        }
        if (binary.has_value() && binary_values.size() != (size_t) binary->num_taken())
        {
            // Other binary values as well: the whole text's are taken as before.
            binary.reset();
            binary_values.clear();
            xml_bounds.check (text, length, &binary_values);
        }
        if (! binary.has_value())
            binary.emplace (text, length, binary_values, _max_state_bytes);
    }

    std::unique_ptr<juce::XmlElement> xml;
    if (binary.has_value())
        xml = juce::parseXML (juce::String::fromUTF8 (binary->text(), (int) binary->text_length()));
    if (xml == nullptr)
    {
        log_error ("can't load plugin state as it is empty");
        user_messages->set_error_msg ("Can't load - invalid format!");
        return {};
    }
    const auto type = apvts->state.getType().toString();
    if (! xml->getTagName().equalsIgnoreCase (type))
    {
        log_error ("con't load plugin state as it has wrong type - no tag '" + type + "'");
        user_messages->set_error_msg ("Can't load - invalid format");
        return {};
    }
    if (! base64_attributes_are_sound (*xml, _max_state_bytes))
    {
        log_error ("can't load plugin state as its binary data is malformed or too large");
        user_messages->set_error_msg ("Can't load - invalid format!");
        return {};
    }
    readable = true;
    auto tree = juce::ValueTree::fromXml (*xml);
    binary->restore (tree);
    return tree;
}

bool TheState::set_plugin_state (const void* data, int size, bool use_xml, const juce::StringArray& keep, bool offline)
{
    auto state = _decode_loadable (data, size, use_xml);
    if (! state.isValid())
        return false;
    _set_own_state (std::move (state), "switch sound", keep, offline);
    return true;
}

juce::ValueTree TheState::_decode_loadable (const void* data, int size, bool use_xml)
{
    bool readable = false;
    auto state = _decode (data, size, use_xml, readable);
    if (! readable)
        return {};
    auto new_parts = state.getChildWithName (ID::PARTS);
    if (! new_parts.isValid())
    {
        log_error ("can't load plugin state as the format is incorrect.");
        return {};
    }
    if (const auto reason = _oversize_reason (state); reason.isNotEmpty())
    {
        log_error ("can't load plugin state as " + reason);
        user_messages->set_error_msg ("Can't load - invalid format!");
        return {};
    }
    new_parts.setProperty (ID::PATCH_FILENAME, juce::String(), nullptr);
    return state;
}

juce::String TheState::_oversize_reason (const juce::ValueTree& state) const
{
    // The parts never change after construction, so a host thread may read the map.
    const auto new_parts = state.getChildWithName (ID::PARTS);
    for (const auto& [type, part] : parts_by_type)
    {
        const auto loaded = new_parts.getChildWithName (juce::Identifier (type));
        if (! loaded.isValid() || part == nullptr)
            continue;
        if (auto reason = part->oversize_reason (loaded); reason.isNotEmpty())
            return reason;
    }
    return {};
}

bool TheState::_is_valid_state (const juce::ValueTree& state) const
{
    return state.isValid()
           && state.getType().toString().equalsIgnoreCase (apvts->state.getType().toString())
           && state.getChildWithName (ID::PARTS).isValid();
}

void TheState::set_plugin_state (juce::ValueTree state, juce::String transaction_name, const juce::StringArray& keep)
{
    if (_applies_here())
    {
        _apply_state_after_validator_wait (state, transaction_name, keep, false, ++_handed_over_states);
        return;
    }
    // The caller may go on using its tree on its own thread.
    _set_own_state (state.createCopy(), transaction_name, keep);
}

void TheState::_set_own_state (juce::ValueTree state, juce::String transaction_name, const juce::StringArray& keep, bool offline)
{
    const auto order = ++_handed_over_states;
    if (_applies_here())
    {
        _apply_state_after_validator_wait (state, transaction_name, keep, true, order);
        return;
    }

    // Applied on the message thread; the host's call returns once it has been
    // applied, so that a state request right after it sees the new state. A bounce
    // goes on with the state, so offline the host's thread takes it over from a message
    // thread that is blocked, as long as no widget listens; whether one does is asked
    // when the wait is over, since an editor may have opened meanwhile.
    auto weak = _weak_self;
    const auto outcome = run_on_message_thread_and_wait (
        [weak, state, transaction_name, keep, order] {
            if (auto* receiver = weak.get())
                static_cast<TheState*> (receiver)->_apply_state_after_validator_wait (state, transaction_name, keep, true, order);
        },
        host_state_wait_ms,
        [this, offline] { return offline && open_editors.load() == 0 ? IfNotTaken::run_here : IfNotTaken::leave_posted; });
    if (outcome == JobOutcome::left_for_message_thread)
        log_error ("host state not applied within " + juce::String (host_state_wait_ms) + " ms; it is applied later on the message thread");
    else if (outcome == JobOutcome::ran_on_calling_thread)
        log_msg ("host state applied on the host's thread: the message thread did not take it within "
                 + juce::String (host_state_wait_ms) + " ms while the host processes offline");
}

bool TheState::_applies_here() const
{
    // Without a message manager nothing could be posted: the caller's thread is the only one.
    return MessageThread::may_act_for_it() || (is_validator_host && open_editors.load() == 0)
           || juce::MessageManager::getInstanceWithoutCreating() == nullptr;
}

void TheState::_apply_state_after_validator_wait (const juce::ValueTree& state, const juce::String& transaction_name, const juce::StringArray& keep,
                                                  bool own, juce::uint64 order)
{
    if (is_validator_host)
        juce::Thread::sleep (1000); // before the lock, as every wait

    // The whole apply under the state lock, as a patch load: one state at a time, whichever
    // thread applies it, and never while the message thread writes the live tree, whose
    // every writer takes this lock (the host-parameter entries included, see
    // _flush_parameter_entries). Offline a host's thread may apply while the message thread
    // is blocked; if it resumes meanwhile, it waits or leaves its writes for later.
    const LockWithCounter::ScopedLock guard (*state_lock);

    // A state left posted to a blocked message thread may arrive after a newer one that
    // the host's thread applied itself: the host's newest state stays.
    if (order < _applied_state_order)
    {
        log_error ("host state left out: a state the host handed over later has been applied");
        return;
    }
    _applied_state_order = order;
    _apply_state (state, transaction_name, keep, own);
}

void TheState::_apply_state (const juce::ValueTree& state, const juce::String& transaction_name, const juce::StringArray& keep, bool own)
{
    // An invalid state changes nothing: checked before anything is emptied.
    if (! _is_valid_state (state))
    {
        log_error ("can't set new plugin state - format error");
        user_messages->set_error_msg ("Can't load - invalid format!");
        return;
    }
    if (const auto reason = _oversize_reason (state); reason.isNotEmpty())
    {
        log_error ("can't set new plugin state as " + reason);
        user_messages->set_error_msg ("Can't load - invalid format!");
        return;
    }

    log_msg ("TheState::set_plugin_state starts ...");
    _on_before_set_state.emit();
    for (auto* l : juce::Array<Listener*> (listeners))
        if (listeners.contains (l))
            l->before_setting_state();

    bool transaction_opened = false;
    {
        if (undo_manager != nullptr)
        {
            undo_manager->start_new_transaction (transaction_name);
            transaction_opened = true;
        }

        log_msg ("before copying new state");
        set_has_unsaved_changes (false);
        _is_setting_state = true;

        for (int i = parts_tree.getNumChildren(); --i >= 0;)
        {
            auto part = parts_tree.getChild (i);
            for (int j = part.getNumChildren(); --j >= 0;)
                part.removeChild (j, undo_manager);
        }

        const auto new_parts = state.getChildWithName (ID::PARTS);
        set_and_validate_patch_name (new_parts.getProperty (ID::PATCH_NAME_ID, "PRESET").toString(), false);
        parts_tree.setProperty (ID::PATCH_FILENAME, new_parts.getProperty (ID::PATCH_FILENAME, juce::String()).toString(), undo_manager);
        _any_property_not_updated = false;

        for (int i = 0; i < parts_tree.getNumChildren(); ++i)
        {
            auto live = parts_tree.getChild (i);
            auto* part = get_part (live.getType().toString());
            auto loaded = new_parts.getChildWithName (live.getType());
            if (! loaded.isValid())
            {
                // A part the state lacks is judged as an empty one, so that its owner can
                // add what every state must hold; its properties stay as they are.
                juce::ValueTree empty (live.getType());
                if (part != nullptr && part->sanitize (empty))
                    for (const auto& child : empty)
                        live.appendChild (child.createCopy(), undo_manager);
                continue;
            }
            const auto defaults = default_state.getChild (i);

            for (int p = 0; p < defaults.getNumProperties(); ++p)
            {
                const auto name = defaults.getPropertyName (p);
                if (part == nullptr || part->should_change_property (live, name))
                {
                    live.setProperty (name, loaded.hasProperty (name) ? loaded[name] : defaults[name], undo_manager);
                }
                else
                {
                    log_msg ("property not updated: " + name.toString());
                    _any_property_not_updated = true;
                }
            }

            if (part != nullptr && part->sanitize (loaded))
            {
                // The children of a state of our own move over (a layer's sample data is
                // hundreds of MB at most); a caller's tree is copied.
                juce::Array<juce::ValueTree> children;
                for (const auto& child : loaded)
                    children.add (own ? child : child.createCopy());
                if (own)
                    loaded.removeAllChildren (nullptr);
                for (auto& child : children)
                    live.appendChild (child, undo_manager);
            }
        }

        // The entries first take any host change the framework has not copied yet,
        // so that undoing the load returns to the values the parameters really had.
        ParamEntryWriter::write_all (*apvts, nullptr);

        // Every host parameter back to its default, then the stored values.
        for (auto* p : apvts->processor.getParameters())
        {
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (param == nullptr || keep.contains (param->paramID))
                continue;
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->getDefaultValue());
            param->endChangeGesture();
        }

        juce::Array<std::pair<juce::String, float>> unmatched;
        for (const auto& entry : state)
        {
            if (! entry.hasType (ID::APVTS_PARAM))
                continue;
            const auto id = entry[ID::PARAM_ID].toString();
            if (keep.contains (id))
                continue;
            const auto value = (float) entry[ID::VALUE];
            if (auto* param = apvts->getParameter (id))
            {
                // A value that is not a finite number counts as missing: the default stays.
                if (! std::isfinite (value))
                    continue;
                const auto value_01 = param->convertTo0to1 (value);
                param->setValue (value_01);
                param->sendValueChangedMessageToListeners (value_01);
            }
            else
            {
                unmatched.add ({ id, value });
            }
        }

        ParamEntryWriter::write_all (*apvts, undo_manager); // the new values, in this load's transaction

        for (const auto& [id, value] : unmatched)
            _on_unmatched_param.emit (id, value);
        log_msg (juce::String ("_any_property_not_updated 1: ") + (_any_property_not_updated ? "true" : "false"));
        _end_transaction (_any_property_not_updated);

        if (transaction_opened)
        {
            _on_transaction_end.emit();
            undo_manager->finish_transaction();
        }

        // The parts publish what they loaded still under the lock, so that a reader that
        // holds it (an offline render on the processing thread) sees the state whole.
        for (auto* l : juce::Array<Listener*> (listeners))
            if (listeners.contains (l))
                l->state_has_been_set();
    }

    _on_state_set.emit();
    _is_setting_state = false;
    log_msg ("TheState::set_plugin_state ended.");
}

void TheState::_end_transaction (bool any_property_not_updated)
{
    auto weak = _weak_self;
    juce::MessageManager::callAsync ([weak, any_property_not_updated] {
        if (auto* receiver = weak.get())
        {
            auto* self = static_cast<TheState*> (receiver);
            self->log_msg (juce::String ("_any_property_not_updated 2: ") + (any_property_not_updated ? "true" : "false"));
            self->set_has_unsaved_changes (any_property_not_updated);
        }
    });

    ++_dirty_flag_counter;
    juce::Timer::callAfterDelay (500, [weak, any_property_not_updated] {
        if (auto* receiver = weak.get())
        {
            auto* self = static_cast<TheState*> (receiver);
            --self->_dirty_flag_counter;
            self->log_msg ("dirty flag counter after delay reached " + juce::String (self->_dirty_flag_counter.load()));
            self->set_has_unsaved_changes (any_property_not_updated);
        }
    });
}

bool TheState::set_plugin_state_from_file (juce::File file, bool remember, bool use_xml, const juce::StringArray& keep)
{
    if (_applies_here())
        return _load_file (file, remember, use_xml, keep);

    // The state lock is never held across a wait for the message thread: the whole load
    // goes there, and one the message thread has not taken in time does not happen.
    bool ok = false;
    if (run_on_message_thread_and_wait ([&] { ok = _load_file (file, remember, use_xml, keep); }, host_state_wait_ms, IfNotTaken::drop)
        == JobOutcome::dropped)
        log_error ("can't load " + file.getFullPathName() + " - the message thread did not take it within " + juce::String (host_state_wait_ms) + " ms");
    return ok;
}

bool TheState::_load_file (const juce::File& file, bool remember, bool use_xml, const juce::StringArray& keep)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;
    if (file.getSize() > _max_state_bytes)
    {
        log_error ("can't load " + file.getFullPathName() + " - the file is larger than any state");
        user_messages->set_error_msg ("Can't load - invalid format!");
        return false;
    }

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);
    if (in.getStatus().failed() || (juce::int64) bytes.getSize() != file.getSize())
        return false;

    if (is_validator_host)
        juce::Thread::sleep (1000); // before the lock, as every wait

    const LockWithCounter::ScopedLock guard (*state_lock);
    const auto state = _decode_loadable (bytes.getData(), (int) bytes.getSize(), use_xml);
    const bool ok = state.isValid();
    if (ok)
    {
        _apply_state (state, "switch sound", keep, true);
        if (remember)
            current_patch_file = file.getFullPathName();
        parts_tree.setProperty (ID::PATCH_FILENAME, file.getFullPathName(), undo_manager);
        log_msg ("set_plugin_state_from_file");
    }
    return ok;
}

void TheState::prepare_for_saving()
{
    _on_before_save.emit();
    for (auto* l : juce::Array<Listener*> (listeners))
        if (listeners.contains (l))
            l->before_saving_state();
}

bool TheState::save_state_as_file (juce::File file, bool remember, bool use_xml)
{
    prepare_for_saving();

    auto folder = file.getParentDirectory();
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        folder.createDirectory();

    const LockWithCounter::ScopedLock guard (*state_lock);

    // The file carries the name taken from its file name; the live name changes
    // only once the file has been written.
    const auto name = validate_patch_name (file.getFileNameWithoutExtension());
    const bool name_changes = name != get_patch_name();
    auto copy = apvts->copyState();
    auto copy_parts = copy.getChildWithName (ID::PARTS);
    copy_parts.removeProperty (ID::PATCH_FILENAME, nullptr);
    copy_parts.setProperty (ID::PATCH_NAME_ID, name, nullptr);
    if (name_changes)
        copy_parts.setProperty (ID::UNSAVED_STATE, true, nullptr);

    const auto bytes = encode_state (copy, use_xml);
    juce::String error;
    const auto result = SafeFileWriter::write (file, bytes.getData(), bytes.getSize(), error);
    if (result != SafeFileWriter::Result::ok)
    {
        const auto path = file.getFullPathName();
        if (result == SafeFileWriter::Result::open_failed)
        {
            log_error ("Can't save current state - failed to open " + path);
            log_error (error);
            user_messages->set_error_msg ("Save failed - no permission to access the file " + path);
        }
        else
        {
            log_error ("Can't save current state - failed to write " + path);
            log_error (error);
            user_messages->set_error_msg ("Save failed - could not write the file " + path);
        }
        return false;
    }

    set_and_validate_patch_name (name, false);
    const auto message = "Successfully wrote current state as '" + file.getFileName() + "'";
    log_msg (message);
    user_messages->set_info_msg (message);
    if (remember)
        current_patch_file = file.getFullPathName();
    parts_tree.setProperty (ID::PATCH_FILENAME, file.getFullPathName(), undo_manager);
    log_msg ("saved state");
    set_has_unsaved_changes (false);
    _on_saved_as.emit (file);
    return true;
}
} // namespace ormo
