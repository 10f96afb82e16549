#include "engine/Synth.h"

#include "engine/ModSrcProvider.h"
#include "engine/Model.h"
#include "engine/Voice.h"
#include "state/ParamRegistry.h"

namespace ormo
{
Synth::Synth (Model& model)
    : juce::MPESynthesiser (note_tracker),
      num_voices (model.num_voices),
      mod_src_provider (model.mod_src_provider),
      param_registry (model.param_registry),
      mono_mode (model.num_voices)
{
    note_tracker.set_listener (this);
    note_tracker.set_tracking_modes (juce::MPEInstrument::allNotesOnChannel, juce::MPEInstrument::lastNotePlayedOnChannel,
                                     juce::MPEInstrument::allNotesOnChannel);
    // MIDI events take effect on their own sample, however close together they come.
    setMinimumRenderingSubdivisionSize (1, true);
    last_pressure.insertMultiple (0, 0, num_channel_entries);
    last_timbre.insertMultiple (0, 64, num_channel_entries);
}

Synth::~Synth() = default;

template <typename Fn>
void Synth::_for_each_source (Fn&& fn) noexcept
{
    mod_src_provider->for_each_source (fn);
}

void Synth::add_voice (Voice* voice)
{
    jassert (voice != nullptr && voice->synth == this);
    addVoice (voice);
    voice->voice_id = voices.size();
    voices.add (voice);
    on_voice_added (voice);
}

void Synth::prepare_to_play (double rate)
{
    if (rate == sample_rate)
        return;
    sample_rate = rate;
    // The framework would release its instrument's notes first: so are the tracker's.
    note_tracker.release_all_notes();
    _changing_rate = true;
    setCurrentPlaybackSampleRate (rate);
    _changing_rate = false;
    {
        // The framework releases every note before it turns the voices off, and a
        // released voice ignores the later stop: clear them here, or they would
        // sound on across the rate change.
        const juce::ScopedLock sl (voicesLock);
        for (auto* voice : voices)
            voice->_clear_crt_note();
    }
    on_sample_rate_changed (rate);
    _for_each_source ([rate] (IModSrc& s) { s.set_sample_rate (rate); });
    for (auto* voice : voices)
    {
        voice->sample_rate = rate;
        voice->on_sample_rate_changed (rate);
    }
}

void Synth::turnOffAllVoices (bool allow_tail_off)
{
    juce::MPESynthesiser::turnOffAllVoices (allow_tail_off);
    if (! _changing_rate)
        note_tracker.release_all_notes();
}

void Synth::handleMidiEvent (const juce::MidiMessage& message) noexcept
{
    if (message.isPitchWheel() && message.getChannel() == 1)
    {
        const float bend = juce::jlimit (-1.0f, 1.0f, (float) message.getPitchWheelValue() / 8192.0f - 1.0f);
        _for_each_source ([bend] (IModSrc& s) { s.on_pb_wheel_change (bend); });
    }
    juce::MPESynthesiser::handleMidiEvent (message);
}

void Synth::render_block (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int n) noexcept
{
    const juce::ScopedLock tracker_lock (note_tracker.get_lock());
    const juce::ScopedLock voice_lock (voicesLock);
    _in_block = true;
    if (++_block_count == 0)
        _block_count = 1;

    // The framework's loop with its strict subdivision of one sample: every event that
    // comes later than the last one ends a sub-block.
    const int end = start + n;
    int previous = start;
    for (auto it = midi.findNextSamplePosition (start); it != midi.cend(); ++it)
    {
        const auto event = *it;
        if (event.samplePosition >= end)
            break;
        if (event.samplePosition > previous)
        {
            renderNextSubBlock (buffer, previous, event.samplePosition - previous);
            previous = event.samplePosition;
        }
        _handle_event_in_block (event.getMessage());
    }
    if (previous < end)
        renderNextSubBlock (buffer, previous, end - previous);

    _in_block = false;
}

void Synth::_handle_event_in_block (const juce::MidiMessage& message) noexcept
{
    // handleMidiEvent's steps, with the tracker's lock held already. Notes, nearly every
    // event, are neither pitch wheel nor controller nor program change: the status byte
    // alone tells, as the framework's tests read it.
    if ((message.getRawData()[0] & 0xf0) >= 0xb0)
    {
        if (message.isPitchWheel() && message.getChannel() == 1)
        {
            const float bend = juce::jlimit (-1.0f, 1.0f, (float) message.getPitchWheelValue() / 8192.0f - 1.0f);
            _for_each_source ([bend] (IModSrc& s) { s.on_pb_wheel_change (bend); });
        }
        if (message.isController())
            handleController (message.getChannel(), message.getControllerNumber(), message.getControllerValue());
        else if (message.isProgramChange())
            handleProgramChange (message.getChannel(), message.getProgramChangeNumber());
    }
    note_tracker.process_event_under_lock (message);
}

void Synth::noteAdded (juce::MPENote note)
{
    if (_in_block)
    {
        _start_note (note);
        return;
    }
    const juce::ScopedLock sl (voicesLock);
    _start_note (note);
}

void Synth::_start_note (juce::MPENote note) noexcept
{
    if (auto* voice = findFreeVoice (note, isVoiceStealingEnabled()))
        startVoice (voice, note);
}

void Synth::noteReleased (juce::MPENote note)
{
    if (_in_block)
    {
        _release_note (note);
        return;
    }
    const juce::ScopedLock sl (voicesLock);
    _release_note (note);
}

void Synth::_release_note (juce::MPENote note) noexcept
{
    // Latest voice first, as the framework does. The note's id first: most voices fail there.
    for (int i = voices.size(); --i >= 0;)
    {
        auto* voice = voices.getUnchecked (i);
        if (voice->plays_note_id (note.noteID) && voice->isActive())
            stopVoice (voice, note, true);
    }
}

juce::MPESynthesiserVoice* Synth::findFreeVoice (juce::MPENote note, bool steal_if_none_available) const
{
    for (auto* voice : voices)
        if (! voice->isActive())
            return voice;
    return steal_if_none_available ? findVoiceToSteal (note) : nullptr;
}

void Synth::handleController (int midi_channel, int controller_number, int controller_value) noexcept
{
    _for_each_source ([=] (IModSrc& s) { s.on_handle_controller (midi_channel, controller_number, controller_value); });
}

void Synth::_render_voices (StereoBuffer& view, int n) noexcept
{
    // The framework's loop, over the same voices in the same order. No hook takes the
    // list of sources with per-voice hooks again inside a sub-block, so it is taken once.
    const auto& hook_sources = *mod_src_provider->voice_subblock_srcs.get_current_raw();
    for (auto* voice : voices)
        if (voice->isActive())
            voice->render_sub_block (view, n, hook_sources);
}

void Synth::renderNextSubBlock (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    _for_each_source ([n] (IModSrc& s) { s.on_synth_render_subblock_start (n); });

    if (param_registry->AT_count_down_synth (n))
        param_registry->AT_update_all_aggregate_offsets();

    StereoBuffer view (buffer, start, n);
    on_render_next_subblock_start (view, n);

    if (too_many_voices())
    {
        auto* voice = find_voice_for_fast_tailout (nullptr);
        if (voice != nullptr && voice->envelope.stage != AnalogADSR::idle)
        {
            voice->envelope.stage = AnalogADSR::release;
            voice->fast_release = true;
        }
    }

    if (_in_block)
    {
        _render_voices (view, n);
    }
    else
    {
        const juce::ScopedLock sl (voicesLock);
        _render_voices (view, n);
    }

    on_render_next_subblock_end (view, n);
    _for_each_source ([n] (IModSrc& s) { s.on_synth_render_subblock_end (n); });
    // The only writer: no locked add needed.
    auto& counter = mod_src_provider->sample_counter;
    counter.set (counter.get() + n);
}
} // namespace ormo
