#include "kick/VornModel.h"

#include "engine/BoundedMidi.h"
#include "engine/ModSrcMainADSR.h"
#include "engine/ModSrcProvider.h"
#include "engine/ModSrcRegistry.h"
#include "engine/ModStripState.h"
#include "engine/ModulationRegistry.h"
#include "engine/PluginProcessor.h"
#include "foundation/MessageThreadJob.h"
#include "foundation/TheVST.h"
#include "kick/KickParameters.h"
#include "kick/StateSizeLimit.h"
#include "kick/VornCurveModSrc.h"
#include "kick/VornVoice.h"
#include "state/ID.h"
#include "state/ParamRegistry.h"
#include "state/VTHelpers.h"

#include <cmath>
#include <limits>

namespace ormo
{
namespace
{
    float position_of (const std::shared_ptr<PluginParam>& param) noexcept
    {
        return param != nullptr && param->float_value != nullptr ? param->float_value->get_value_01() : 0.0f;
    }

    /** Whether a note starts in the sub-block: a note-on above velocity 0 on any channel. */
    bool starts_a_note (const juce::MidiBuffer& midi) noexcept
    {
        bool found = false;
        BoundedMidi::for_each_event (midi, [&found] (const juce::uint8* bytes, int num_bytes, int) noexcept {
            found = num_bytes >= 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0;
            return ! found;
        });
        return found;
    }
} // namespace

VornModel::VornModel (PluginProcessor& owner)
    : Model (owner),
      peak_meter (std::make_shared<PeakMeter>())
{
    // The kick's rows are in the parameter table (and linked in) before any instance.
    [[maybe_unused]] const auto& rows = get_kick_param_rows();
    jassert (rows.size() == 36);
    the_state->set_max_state_bytes (max_state_bytes());

    mod_src_registry->add<ModSrcMainADSR>();

    auto curve_template = VTHelpers::make_unique_value_tree (ID::VORN_CURVE_TYPE_ID);
    curve_template.setProperty (ID::VORN_CURVE_TARGET_ID, "crv_gain", nullptr);
    // A loaded strip keeps at most four times the curve sources the product writes (one
    // per curve), a loaded routing four times its routes (one per curve).
    constexpr int curves = (int) VornCurve::kinds.size();
    mod_src_registry->add_info (curve_template.getType().toString(),
                                ModSrcInfo { curve_template, &VornCurveModSrc::factory, 4 * curves });
    modulation_registry->max_loaded_entries = 4 * curves;

    the_state->add_listener (param_registry.get());

    the_state->attach_part (mod_strip_state.get());
    main_envelope_sanitizer = std::make_shared<VornMainEnvelopeSanitizer>();
    curve_sanitizer = std::make_shared<VornCurveSanitizer> (&curves_by_param_id);
    mod_strip_state->add_sanitizer (main_envelope_sanitizer);
    mod_strip_state->add_sanitizer (curve_sanitizer);

    the_state->attach_part (modulation_registry.get());
    curve_mod_sanitizer = std::make_shared<VornCurveModSanitizer> (&curves_by_param_id, mod_strip_state);
    modulation_registry->add_sanitizer (curve_mod_sanitizer);

    add_curve ("Gain_Curve", "crv_gain", "Gain", gain_curve);
    add_curve ("Sat_Curve", "crv_sat", "Glue", sat_curve);
    add_curve ("Pitch_Curve", "crv_pitch", "Pitch", pitch_curve);
    add_curve ("Cutoff_Curve", "crv_cutoff", "Cutoff", cutoff_curve);
    add_curve ("Reso_Curve", "crv_reso", "Resonance", reso_curve);
    add_curve ("Dirt_Curve", "crv_dirt", "Vorn", dirt_curve);

    for (size_t i = 0; i < wave_states.size(); ++i)
        wave_states[i] = std::make_shared<WaveState> (WaveState::layer_types[i], state_lock, undo_manager, processor.user_messages);
    for (auto& layer : wave_states)
        the_state->attach_part (layer.get());

    for (size_t i = 0; i < wave_mutes.size(); ++i)
    {
        wave_mutes[i] = param_registry->get_param ("wave_" + juce::String ((int) i + 1) + "_mute");
        wave_solos[i] = param_registry->get_param ("wave_" + juce::String ((int) i + 1) + "_solo");
    }

    if (undo_manager != nullptr)
    {
        undo_manager->clearUndoHistory();
        undo_manager->start_new_transaction ("init");
    }

    _init_the_synth();

    // The strip first, so that the routing finds the curve sources the strip gained.
    mod_strip_state->init_sanitizers();
    modulation_registry->init_sanitizers();

    the_state->set_has_unsaved_changes (false);

    _load_start_up_patch();

    startTimer (timer_interval_ms);

    pending_midi.ensureSize (pending_midi_bytes);
    pending_midi_spare.ensureSize (pending_midi_bytes);

    user_patch_dir = TheVST::get_user_presets_dir();
}

VornModel::~VornModel()
{
    stopTimer();
    // The strip handlers go first: nothing may reach the synthesiser while it goes.
    mod_src_provider->unlink_from_all();
}

void VornModel::add_curve (juce::String type, juce::String param_id, juce::String display_name, std::shared_ptr<VornCurve>& out)
{
    out = std::make_shared<VornCurve> (juce::Identifier (type), display_name, undo_manager, state_lock);
    curves_by_param_id.set (param_id, out);
    the_state->attach_part (out.get());
}

void VornModel::_init_the_synth()
{
    synth = std::make_shared<VornSynth> (&processor, this);
    for (int i = 0; i < num_voices; ++i)
        synth->add_voice (new VornVoice (*synth));

    // A loaded state is rendered before its load returns, and so before the host's set-state
    // call does: its first note never waits for the timer.
    the_state->_on_state_set.connect (synth.get(), [s = synth.get()] {
        s->set_needs_update();
        s->update_now();
    });

    mod_strip_state->_on_fx_inserted.connect (mod_src_provider.get(), [this] (juce::ValueTree& child, int) { _add_source_for (child); });
    mod_strip_state->_on_fx_removed.connect (mod_src_provider.get(), [this] (juce::ValueTree& child, int) { _remove_source_for (child); });

    for (auto child : mod_strip_state->get_value_tree())
        _add_source_for (child);
}

void VornModel::_add_source_for (juce::ValueTree& child)
{
    if (auto source = mod_src_registry->create_new_mod_src (child, *synth))
        mod_src_provider->add_mod_src (std::move (source));
}

void VornModel::_remove_source_for (juce::ValueTree& child)
{
    mod_src_provider->remove_mod_src (VTHelpers::get_object_id_as_string (child));
}

void VornModel::_load_start_up_patch()
{
    const auto file = TheVST::get_inital_patch_file();
    const std::weak_ptr<TheState> weak_state = the_state;
    const std::weak_ptr<OrmoUndoManager> weak_undo = processor.undo_manager;

    auto load = [weak_state, weak_undo, file] {
        if (auto state = weak_state.lock())
            state->set_plugin_state_from_file (file, true, true, {});
        // Only once the load has finished, so that an undo never empties the start-up patch.
        if (auto undo = weak_undo.lock())
            undo->clearUndoHistory();
    };

    // The state is applied on the message thread, as a host state is; an instance built
    // on another thread waits for it (bounded, as for a host state).
    if (run_on_message_thread_and_wait (load, TheState::host_state_wait_ms, IfNotTaken::leave_posted) == JobOutcome::left_for_message_thread)
        log_error ("start-up patch not loaded within " + juce::String (TheState::host_state_wait_ms) + " ms; it is loaded later on the message thread");
}

void VornModel::prepare_to_play (double sample_rate)
{
    synth->prepare_to_play (sample_rate);
    peak_meter->set_sample_rate (sample_rate);
    host_sample_rate = sample_rate;
    // The host may render at once, without a message loop: the kick for this rate is
    // published before the host's call returns.
    synth->update_now();
}

void VornModel::stop_all_sound()
{
    synth->turnOffAllVoices (false);
    {
        const juce::ScopedLock sl (synth->get_voice_lock());
        for (auto* voice : synth->voices)
            voice->_clear_crt_note();
    }
    synth->on_stop_all_sound();
}

int VornModel::beat_length_samples (double sample_rate, double bpm) noexcept
{
    if (! (std::isfinite (bpm) && bpm > 0.0 && std::isfinite (sample_rate) && sample_rate > 0.0))
        return 0;
    const double length = std::trunc (sample_rate * 60.0 / bpm);
    if (! (length >= 1.0 && length <= (double) std::numeric_limits<int>::max()))
        return 0;
    return (int) length;
}

bool VornModel::is_part_playing (int layer) const noexcept
{
    if (layer < 0 || layer >= (int) wave_states.size())
        return false;

    const auto soloed = [this] (int i) { return position_of (wave_solos[(size_t) i]) > 0.5f; };
    if (soloed (layer))
        return true;
    if (position_of (wave_mutes[(size_t) layer]) > 0.5f)
        return false;
    for (int other = 0; other < (int) wave_states.size(); ++other)
        if (other != layer && soloed (other))
            return false;
    return true;
}

void VornModel::_merge_automatic_notes (juce::MidiBuffer& midi, int n) noexcept
{
    if (! auto_play_on.load())
    {
        samples_to_next_beat = -1;
    }
    else if (samples_to_next_beat > n)
    {
        samples_to_next_beat -= n;
    }
    else
    {
        // Without a usable beat length nothing is counted: a note would otherwise
        // start in every sub-block.
        const int beat = beat_length_samples (host_sample_rate.load(), processor.playhead->bpm.load());
        if (beat > 0)
        {
            const int p = juce::jmax (samples_to_next_beat, 0);
            const juce::uint8 note_on[] = { 0x90, (juce::uint8) auto_note_number, (juce::uint8) auto_note_velocity };
            const juce::uint8 note_off[] = { 0x80, (juce::uint8) auto_note_number, 0x00 };
            // The pair or nothing: a note-on without its note-off would hold its key.
            if (BoundedMidi::has_room (pending_midi, 2 * BoundedMidi::bytes_for (3), pending_midi_bytes))
            {
                BoundedMidi::add (pending_midi, note_on, 3, p, pending_midi_bytes);
                BoundedMidi::add (pending_midi, note_off, 3, p + auto_note_length_samples, pending_midi_bytes);
            }
            else
            {
                processor.count_dropped_midi_events (2);
            }
            samples_to_next_beat = (p - n) + beat;
        }
        else
        {
            samples_to_next_beat = -1;
        }
    }

    // Due events join the sub-block after host events at the same position; later ones
    // move n samples closer. A pending note-off still arrives after the switch went off.
    pending_midi_spare.clear();
    for (const auto event : pending_midi)
    {
        const bool kept = event.samplePosition < n
                              ? BoundedMidi::add (midi, event.data, event.numBytes, event.samplePosition, processor.get_sub_block_midi_room())
                              : BoundedMidi::add (pending_midi_spare, event.data, event.numBytes, event.samplePosition - n, pending_midi_bytes);
        if (! kept)
            processor.count_dropped_midi_events (1);
    }
    pending_midi.swapWith (pending_midi_spare);
    pending_midi_spare.clear();
}

void VornModel::_remember_mpe_values (const juce::MidiBuffer& midi) noexcept
{
    auto store = [] (juce::Array<int>& memory, int channel, int value) noexcept {
        if (juce::isPositiveAndBelow (channel, memory.size()))
            memory.setUnchecked (channel, value);
    };

    BoundedMidi::for_each_event (midi, [&] (const juce::uint8* bytes, int num_bytes, int) noexcept {
        if (num_bytes < 2)
            return true;
        const int type = bytes[0] & 0xf0;
        const int channel = (bytes[0] & 0x0f) + 1;

        if (type == 0xb0 && num_bytes >= 3)
        {
            if (bytes[1] == 74)
                store (synth->last_timbre, channel, bytes[2]);
            else if (bytes[1] == 70)
                store (synth->last_pressure, channel, bytes[2]);
        }
        else if (type == 0xa0 && num_bytes >= 3)
        {
            store (synth->last_pressure, channel, bytes[2]);
        }
        else if (type == 0xd0)
        {
            store (synth->last_pressure, channel, bytes[1]);
        }
        return true;
    });
}

void VornModel::render_next_block (juce::MidiBuffer& midi, int num_samples) noexcept
{
    const int n = juce::jmin (num_samples, output_buffer.length);

    _merge_automatic_notes (midi, n);

    if (n > 0)
    {
        // Offline the notes wait for the kick of their block; in real time they take what
        // the timer has published.
        const bool offline = processor.isNonRealtime();
        if (offline && starts_a_note (midi))
            synth->update_for_offline_notes();
        synth->set_offline_subblock (offline);

        output_buffer.clear (n);
        _remember_mpe_values (midi);
        synth->on_render_next_block_start (output_buffer, midi, n);

        float* channels[] = { output_buffer.left, output_buffer.right };
        juce::AudioBuffer<float> view (channels, 2, n);
        synth->render_block (view, midi, 0, n);

        synth->on_render_next_block_end (output_buffer, midi, n);
        peak_meter->process (output_buffer.left, n);
    }

    midi.clear();
}
} // namespace ormo
