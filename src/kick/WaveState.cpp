/*
 * Keeps one layer's sample source as the single SRC child of its value tree (file path, stored
 * float data, rate) and publishes a decoded playback whenever that child is added or removed.
 * Loading goes through sanitize, which checks the tree and keeps its decoded playback, so
 * on_child_added publishes it without decoding the data again; state_has_been_set drops what was
 * kept. A new file goes through _set_new_wave, which decodes it and swaps the child under the
 * state lock as one undo transaction.
 */
#include "kick/WaveState.h"

#include "foundation/OrmoFile.h"
#include "foundation/TheLog.h"
#include "kick/SampleDecoder.h"
#include "state/VTHelpers.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace ormo
{
namespace
{
    // A path counts as absolute only when it starts with '/' or '~'; any other path is treated as
    // just a name.
    bool is_absolute_local (const juce::String& path)
    {
        return path.startsWithChar ('/') || path.startsWithChar ('~');
    }
} // namespace

WaveState::WaveState (const juce::Identifier& tree_type,
                      std::shared_ptr<LockWithCounter> lock,
                      OrmoUndoManager* undo,
                      std::shared_ptr<UserMessage> user_messages)
    : TheState::Part (tree_type),
      value_tree (VTHelpers::make_unique_value_tree (tree_type)),
      wave_type (tree_type),
      undo_manager (undo),
      state_lock (std::move (lock)),
      tree_signals (value_tree),
      _user_messages (std::move (user_messages))
{
    jassert (state_lock != nullptr);
    tree_signals._on_property_changed.connect (this, &WaveState::on_property_changed);
    tree_signals._on_child_added.connect (this, &WaveState::on_child_added);
    tree_signals._on_child_removed.connect (this, &WaveState::on_child_removed);
    // The layer gets a source at once, applied even when decoding the empty path yields nothing,
    // so a playback is published before any state loads.
    _set_new_wave ({}, nullptr, true);
}

WaveState::~WaveState()
{
    unlink_from_all();
}

bool WaveState::sanitize (juce::ValueTree loaded)
{
    // Only a tree with exactly one child is accepted, and that child must be an SRC with no
    // children and all three properties.
    if (! loaded.isValid() || loaded.getType() != wave_type || loaded.getNumChildren() != 1)
        return false;

    const auto source = loaded.getChild (0);
    if (! (source.hasType (SRC_ID) && source.hasProperty (WAVE_DATA_ID) && source.hasProperty (FILE_PATH_ID)
           && source.hasProperty (SRC_SAMPLE_RATE) && source.getNumChildren() == 0))
        return false;

    // A damaged base-64 text decodes to shifted bytes: floats far beyond any stored sample.
    // The peak comes with the playback, in one pass over hundreds of MB at most.
    const auto rate = (double) source.getProperty (SRC_SAMPLE_RATE, 0.0);
    float peak = 0.0f;
    auto decoded = SamplePlayback::from_stored_data (source[WAVE_DATA_ID], rate, &peak);
    // What was kept is cleared first, so a refused tree leaves nothing for on_child_added to
    // reuse.
    _checked = {};
    if (peak <= SamplePlayback::max_stored_peak)
    {
        // Keeps the very tree checked, its rate and its playback; on_child_added publishes these
        // only when that same tree is added.
        _checked = { source, rate, std::move (decoded) };
        return true;
    }

    const auto name = _layer_name();
    TheLog::log_static_error ("Refused the sample data of the " + name + " layer: its peak " + juce::String (peak)
                              + " is above what the plug-in stores");
    if (_user_messages != nullptr)
        _user_messages->set_error_msg ("Sample data of the " + name + " layer is damaged - the layer stays empty");
    return false;
}

juce::String WaveState::_layer_name() const
{
    // Finds the display name by matching the tree type in layer_types; an unmatched type names
    // itself.
    for (size_t i = 0; i < std::size (layer_types); ++i)
        if (wave_type.toString() == layer_types[i])
            return layer_names[i];
    return wave_type.toString();
}

juce::MemoryBlock WaveState::to_stored_data (const float* samples, int count)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    for (int i = 0; i < count; ++i)
        out.writeFloat (samples[i]); // little-endian on every machine
    out.flush();
    return block;
}

void WaveState::_set_new_wave (const juce::String& path, OrmoUndoManager* undo, bool apply_if_failed)
{
    auto source = VTHelpers::make_unique_value_tree (SRC_ID);
    const auto decoded = SampleDecoder::decode_file (path);

    // When decoding fails and the failure is not to be applied, the current source stays as it is.
    if (! decoded.loaded && ! apply_if_failed)
        return;

    source.setProperty (FILE_PATH_ID, path, nullptr);
    source.setProperty (WAVE_DATA_ID, to_stored_data (decoded.data.begin(), decoded.data.size()), nullptr);
    source.setProperty (SRC_SAMPLE_RATE, decoded.loaded ? decoded.sample_rate : SamplePlayback::empty_sample_rate, nullptr);

    {
        // Removal and addition happen under the state lock and in one undo transaction, so a
        // render reading under the lock never sees the layer without a source, and one undo brings
        // the old source back.
        const LockWithCounter::ScopedLock guard (*state_lock);
        if (undo != nullptr)
            undo->start_new_transaction ("change wave source");

        {
            // The moment between the old source and the new one publishes nothing.
            const juce::ScopedValueSetter<bool> replacing (_replacing_source, true);
            // Removed while _replacing_source is set, so on_child_removed does not publish an
            // empty playback between the old source and the new.
            if (value_tree.getNumChildren() > 0)
                value_tree.removeChild (0, undo);
        }
        value_tree.addChild (source, 0, undo);

        if (undo != nullptr)
            undo->finish_transaction();
    }

    if (decoded.was_cut && _user_messages != nullptr)
    {
        // Whole seconds, rounded down: 441000 kept samples at 44100 Hz give 10 s.
        const auto kept_seconds = (int) (decoded.data.size() / decoded.sample_rate);
        _user_messages->set_info_msg ("Sample cut to its first " + juce::String (kept_seconds)
                                      + " s - the kick never plays further");
    }
}

void WaveState::on_property_changed (juce::ValueTree&, const juce::Identifier&)
{
}

void WaveState::on_child_added (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent.getType() != wave_type)
        return;

    const auto rate = (double) child.getProperty (SRC_SAMPLE_RATE, 0.0);
    // Taken out whatever follows, so it serves one add at most; the rate test also counts two NaN
    // rates as equal, since NaN never equals itself.
    auto checked = std::exchange (_checked, {});
    // The checked source itself (the same tree, not an equal one), as it was checked.
    if (checked.source == child && checked.playback != nullptr && (checked.rate == rate || (std::isnan (checked.rate) && std::isnan (rate))))
        _publish (std::move (checked.playback));
    else
        _publish (SamplePlayback::from_stored_data (child.getProperty (WAVE_DATA_ID), rate));
}

void WaveState::state_has_been_set()
{
    _checked = {};
}

// Publishes the empty playback only when this layer's own tree loses its last child outside a
// replacement.
void WaveState::on_child_removed (juce::ValueTree& parent, juce::ValueTree&, int)
{
    // What plays always matches the state: a layer left without a source is empty,
    // as it is after saving and loading that state again.
    if (parent == value_tree && value_tree.getNumChildren() == 0 && ! _replacing_source)
        _publish (SamplePlayback::make_empty());
}

void WaveState::_publish (std::shared_ptr<SamplePlayback> sample)
{
    // The first publication sets both current and next, so a playback exists from the start; each
    // later one only sets next, for the reader to take over.
    if (_published_any)
    {
        playback.set_next (sample);
    }
    else
    {
        playback.set_current_and_next (sample);
        _published_any = true;
    }
    _on_wave_changed.emit();
}

juce::String WaveState::_get_local_path() const
{
    const auto source = value_tree.getChild (0);
    if (! source.isValid())
        return {};
    return OrmoFile (source.getProperty (FILE_PATH_ID).toString()).get_local_path();
}

juce::String WaveState::get_full_path_name_or_just_the_name() const
{
    const auto local = _get_local_path();
    // Absolute paths come back whole; any other gives the name without folder or extension, e.g.
    // "kicks/deep.wav" gives "deep".
    if (is_absolute_local (local))
        return local;
    return local.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
}

bool WaveState::wave_file_exists() const
{
    const auto local = _get_local_path();
    // A path that is not absolute is reported missing without asking the disk.
    return is_absolute_local (local) && juce::File (local).existsAsFile();
}
} // namespace ormo
