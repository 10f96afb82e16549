/*
 * Implements the voice's note lifecycle on top of the framework's MPE voice. noteStarted counts
 * the note, restores remembered MPE values, updates the shared mono state, lets every modulation
 * source see the start and runs a pre-roll sub-block before on_note_on. Each rendered sub-block
 * wraps render_next_subblock in the hook sources' start and end calls, and ends the note once the
 * envelope is idle. noteStopped and _clear_crt_note undo this bookkeeping. In mono mode the
 * Synth's shared MonoMode decides which voice carries the line, which keys are held, and whether a
 * new key glides or retriggers.
 */
#include "engine/Voice.h"

#include "engine/ModSrcProvider.h"
#include "engine/Synth.h"
#include "state/ParamRegistry.h"

#include <cmath>
#include <limits>

namespace ormo
{
namespace
{
    /** A 7-bit controller value as the framework's 14-bit value. */
    int seven_to_fourteen_bits (int v) noexcept
    {
        // At or below 64 the value scales by exactly 128, so 64 gives 8192 on either branch; above
        // it each step is 130.01588, so 127 gives 8192 + 63 × 130.01588 ≈ 16383.0, truncated to
        // 16383.
        if (v <= 64)
            return v * 128;
        return (int) (8192.0f + (float) (v - 64) * 130.01588f);
    }

    bool approximately_equal (double a, double b) noexcept
    {
        const double difference = std::abs (a - b);
        // Tiny differences count as equal outright; otherwise the difference is compared with
        // epsilon times the larger magnitude, so the tolerance grows with the values compared.
        return difference <= std::numeric_limits<double>::min()
               || difference <= std::numeric_limits<double>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
    }

    int entry_or_zero (const juce::Array<int>& array, int index) noexcept
    {
        // An index outside the array, such as a channel past its last entry, reads as 0 instead of
        // failing.
        return juce::isPositiveAndBelow (index, array.size()) ? array.getUnchecked (index) : 0;
    }
} // namespace

Voice::Voice (Synth& owner) : synth (&owner), mono_mode (&owner.mono_mode)
{
}

Voice::~Voice() = default;

template <typename Fn>
void Voice::_for_each_source (Fn&& fn) noexcept
{
    synth->mod_src_provider->for_each_source (fn);
}

bool Voice::_force_update_modulation() noexcept
{
    return synth->param_registry->AT_force_update_all_modulated_params (this, voice_id);
}

void Voice::noteStarted() noexcept
{
    note_state = note_sounding;
    // Counted here and uncounted in _clear_crt_note, which skips the decrement for a voice already
    // free outside mono mode.
    ++synth->active_notes;
    midi_channel = currentlyPlayingNote.midiChannel;

    // Restored before the mono step and the sources' note start, so both see the recalled pressure
    // and timbre.
    if (synth->remember_last_mpe_on_channel())
        _recall_last_mpe_values();
    if (mono_mode->enabled)
        _mono_note_started();

    _for_each_source ([this] (IModSrc& s) { s.on_note_started (this); });

    // Per-voice source values exist before the first sample.
    synth->mod_src_provider->on_render_subblock_start (this, pre_roll_samples);
    synth->mod_src_provider->on_render_subblock_end (this, pre_roll_samples);

    // Twice, for sources whose values read the offsets the first update wrote; for the
    // others the second update would store the same values again.
    if (_force_update_modulation())
        _force_update_modulation();

    on_note_on();
}

void Voice::_recall_last_mpe_values() noexcept
{
    auto& note = currentlyPlayingNote;
    if (note.pressure.as14BitInt() == 0)
    {
        // A pressure of 0 is replaced by the channel's last pressure plus the entry at index 1,
        // clamped to 0..127; for example 100 and 50 give 127.
        const int v = juce::jlimit (0, 127, entry_or_zero (synth->last_pressure, midi_channel) + entry_or_zero (synth->last_pressure, 1));
        note.pressure = juce::MPEValue::from14BitInt (seven_to_fourteen_bits (v));
    }
    const int timbre = note.timbre.as14BitInt();
    // Only a timbre between 8192 and 8319 inclusive is replaced by the channel's last timbre.
    if (timbre >= 8192 && timbre <= 8319)
    {
        const int v = juce::jlimit (0, 127, entry_or_zero (synth->last_timbre, midi_channel));
        note.timbre = juce::MPEValue::from14BitInt (seven_to_fourteen_bits (v));
    }
}

void Voice::_mono_note_started() noexcept
{
    auto& mono = *mono_mode;
    const double note = (double) currentlyPlayingNote.initialNote;

    // The first voice to start in mono mode carries the line until its note is cleared.
    if (mono.current_voice == -1)
        mono.current_voice = voice_id;

    // A new pitch while another key is held glides when glide_length is positive: from 60 to 64
    // with glide_length 4, each of the 4 steps adds 1.0. Otherwise the pitch jumps at once.
    if (mono.legato && mono.held_count > 0 && ! approximately_equal (note, mono.target_pitch))
    {
        if (mono.glide_length > 0)
        {
            mono.target_pitch = note;
            mono.glide_steps = mono.glide_length;
            mono.glide_increment = (note - mono.current_pitch) / mono.glide_length;
        }
        else
        {
            mono.current_pitch = mono.target_pitch = note;
            mono.glide_steps = 0;
        }
    }
    else
    {
        mono.current_pitch = mono.target_pitch = note;
        mono.glide_steps = 0;
    }

    mono.last_voice = voice_id;

    // A voice already marked held is not counted again, so held_count counts voices, not starts.
    if (! (juce::isPositiveAndBelow (voice_id, mono.held.size()) && mono.held[voice_id]))
    {
        MonoMode::put (mono.held, voice_id, true);
        MonoMode::put (mono.held_pitches, voice_id, note);
        ++mono.held_count;
    }

    if (! juce::isPositiveAndBelow (mono.current_voice, synth->voices.size()))
        return;
    auto* v = synth->voices[mono.current_voice];
    // The carrying voice's envelope restarts when not legato, or when it is already releasing and
    // this is the only held key.
    const bool retrigger = ! mono.legato || (v->envelope.stage == AnalogADSR::release && mono.held_count == 1);
    if (! retrigger)
        return;

    v->fast_release = false;
    v->envelope.stage = AnalogADSR::attack;
    v->retriggered = true;
    auto& env = v->envelope;
    const double length = (double) v->retrigger_attack_time * v->sample_rate;
    // The attack is only lengthened to the retrigger time, never shortened; a zero length gives a
    // coefficient of 0.
    if (length > env.attack_samples)
    {
        env.attack_samples = length;
        env.attack_coef = length > 0.0 ? std::exp (-std::log ((1.0 + env.ratio_a) / env.ratio_a) / length) : 0.0;
        env.attack_base = (1.0 + env.ratio_a) * (1.0 - env.attack_coef);
    }
    _for_each_source ([v] (IModSrc& s) { s.on_note_retriggered (v); });
}

void Voice::noteStopped (bool allow_tail_off) noexcept
{
    // A second stop for an already released note does nothing.
    if (note_state == note_released)
        return;

    if (allow_tail_off)
        note_state = note_released;
    else
        _clear_crt_note();

    if (mono_mode->enabled)
        _mono_note_stopped();

    on_note_off (note_state == note_released);

    auto& mono = *mono_mode;
    // While the carrying voice still has held keys, the sources are not told the note stopped, so
    // per-voice modulation keeps running.
    const bool mono_line_goes_on = mono.enabled && mono.current_voice == voice_id && mono.held_count > 0;
    if (mono_line_goes_on)
        return;

    synth->mod_src_provider->on_note_stopped (this);
    // When the last held key goes and another voice carries the line, that voice's sources are
    // told as well.
    if (mono.enabled && mono.held_count == 0 && mono.current_voice != -1 && mono.current_voice != voice_id
        && juce::isPositiveAndBelow (mono.current_voice, synth->voices.size()))
        synth->mod_src_provider->on_note_stopped (synth->voices[mono.current_voice]);
}

void Voice::_mono_note_stopped() noexcept
{
    auto& mono = *mono_mode;
    const bool is_held = juce::isPositiveAndBelow (voice_id, mono.held.size()) && mono.held[voice_id];
    if (is_held)
    {
        // Releasing the most recent key hands last_voice to the held voice nearest in pitch. Ties
        // go to the lowest index, and with no other held voice last_voice stays unchanged.
        if (mono.last_voice == voice_id)
        {
            const double pitch = mono.held_pitches[voice_id];
            double nearest = 40000.0;
            for (int i = 0; i < mono.held.size(); ++i)
            {
                if (i == voice_id || ! mono.held[i])
                    continue;
                const double distance = std::abs (mono.held_pitches[i] - pitch);
                if (distance < nearest)
                {
                    nearest = distance;
                    mono.last_voice = i;
                }
            }
        }
        MonoMode::put (mono.held, voice_id, false);
        --mono.held_count;
    }
    // Any voice other than the carrying one ends its note at once.
    if (mono.current_voice != voice_id)
        _clear_crt_note();
}

void Voice::notePressureChanged() noexcept
{
    _for_each_source ([this] (IModSrc& s) { s.on_note_pressure_change (this); });
}

void Voice::notePitchbendChanged() noexcept
{
    _for_each_source ([this] (IModSrc& s) { s.on_note_pitchbend_change (this); });
    on_pb_change();
}

void Voice::noteTimbreChanged() noexcept
{
    _for_each_source ([this] (IModSrc& s) { s.on_note_timebre_change (this); });
}

void Voice::noteKeyStateChanged() noexcept
{
    _for_each_source ([this] (IModSrc& s) { s.on_note_keystate_change (this); });
}

void Voice::renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    StereoBuffer view (buffer, start, n);
    render_sub_block (view, n);
}

void Voice::render_sub_block (StereoBuffer& view, int n) noexcept
{
    render_sub_block (view, n, *synth->mod_src_provider->voice_subblock_srcs.get_current_raw());
}

void Voice::render_sub_block (StereoBuffer& view, int n, const juce::Array<std::shared_ptr<IModSrc>>& hook_sources) noexcept
{
    for (const auto& source : hook_sources)
        source->on_render_subblock_start (this, n);

    // Counts this voice's samples down and refreshes its modulation when the count runs out.
    if (synth->param_registry->AT_count_down_voice (voice_id, n))
        _force_update_modulation();

    render_next_subblock (view, n);

    for (const auto& source : hook_sources)
        source->on_render_subblock_end (this, n);

    // Checked after the end hooks, so they still see this sub-block's note before it is cleared.
    if (envelope.stage == AnalogADSR::idle)
        _clear_crt_note();
}

void Voice::_clear_crt_note() noexcept
{
    if (! currentlyPlayingNote.isValid())
        return;

    clearCurrentNote();

    if (note_state == note_free && ! mono_mode->enabled)
        return;

    note_state = note_free;
    --synth->active_notes;

    _for_each_source ([this] (IModSrc& s) { s.on_note_cleared (this); });

    if (mono_mode->enabled)
    {
        auto& mono = *mono_mode;
        // Clearing the carrying voice also forgets the most recent key, so the next start picks a
        // new carrying voice.
        if (mono.current_voice == voice_id)
            mono.current_voice = mono.last_voice = -1;
        MonoMode::put (mono.held_pitches, voice_id, -1.0);
        if (juce::isPositiveAndBelow (voice_id, mono.held.size()) && mono.held[voice_id])
        {
            MonoMode::put (mono.held, voice_id, false);
            --mono.held_count;
        }
    }

    on_note_cleared();
}
} // namespace ormo
