#pragma once

#include "engine/Model.h"
#include "engine/PeakMeter.h"
#include "kick/VornCurve.h"
#include "kick/VornCurveSanitizers.h"
#include "kick/VornMainEnvelopeSanitizer.h"
#include "kick/VornSynth.h"
#include "kick/WaveState.h"
#include "state/TheState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

namespace ormo
{
class PluginParam;

/** The kick instrument's model: on top of the hub it registers the curve and main
    envelope source types with their sanitizers, makes the six curves, the three
    sample layers and the synthesiser with its voices, keeps the live modulation
    sources in step with the strip, loads the start-up patch, and on the audio
    thread renders each sub-block, merging in the automatic trigger's notes.

    Built on the thread that creates the instance; the start-up patch is applied on
    the message thread (waited for when built elsewhere). The editor reads the public
    members and writes only `auto_play_on` and `last_patch_dir`. */
class VornModel : public juce::Timer,
                  public Model
{
public:
    explicit VornModel (PluginProcessor& processor);
    ~VornModel() override;

    /** The host's prepare step; no block renders meanwhile. */
    void prepare_to_play (double sample_rate) override;

    /** Every voice silent at once, without tail. */
    void stop_all_sound() override;

    /** One sub-block into the hub's output buffer, with the automatic trigger's due notes.
        Audio thread: no allocation (an event that finds no reserved room is left out and
        counted), no waiting but on the synthesiser's locks, no log, no signal. While the
        host processes non-real-time, a sub-block in which notes start first brings the
        kick up to date on this thread, which may wait and allocate. */
    void render_next_block (juce::MidiBuffer& midi, int num_samples) noexcept override;
    using Model::render_next_block;

    void on_tear_down() override {}
    void timerCallback() override {}

    /** Whether layer 0, 1 or 2 (TRANSIENT, BODY, TAIL) sounds: a soloed layer always,
        else an unmuted one while no other layer is soloed. False for any other index. Any thread. */
    bool is_part_playing (int layer) const noexcept;

    /** trunc (rate x 60 / bpm) samples; 0 when no note may be triggered: a tempo that is
        not finite or not above 0, a rate not known yet, or a length below one sample or
        beyond the int range. Any thread. */
    static int beat_length_samples (double sample_rate, double bpm) noexcept;

    /** Makes a curve, enters it in `curves_by_param_id` and attaches it. Message thread. */
    void add_curve (juce::String type, juce::String param_id, juce::String display_name, std::shared_ptr<VornCurve>& out);

    static constexpr int auto_note_number = 60;
    static constexpr int auto_note_velocity = 127;
    static constexpr int auto_note_length_samples = 1000;
    static constexpr int pending_midi_bytes = 1000;
    static constexpr int timer_interval_ms = 1000;

    std::shared_ptr<PeakMeter> peak_meter;
    std::shared_ptr<VornSynth> synth;
    std::shared_ptr<VornCurve> gain_curve;
    std::shared_ptr<VornCurve> sat_curve;
    std::shared_ptr<VornCurve> pitch_curve;
    std::shared_ptr<VornCurve> cutoff_curve;
    std::shared_ptr<VornCurve> reso_curve;
    std::shared_ptr<VornCurve> dirt_curve;
    VornCurveMap curves_by_param_id { 101 };
    std::array<std::shared_ptr<WaveState>, 3> wave_states;
    std::atomic<bool> auto_play_on { false };
    int samples_to_next_beat = -1;
    juce::MidiBuffer pending_midi;
    juce::MidiBuffer pending_midi_spare;
    std::atomic<double> host_sample_rate { -1.0 };
    juce::File user_patch_dir;
    /** The folder of the patch last chosen in the editor: empty at start, written only
        by the editor, never stored. Message thread. */
    juce::File last_patch_dir;
    std::array<std::shared_ptr<PluginParam>, 3> wave_mutes;
    std::array<std::shared_ptr<PluginParam>, 3> wave_solos;

    std::shared_ptr<VornMainEnvelopeSanitizer> main_envelope_sanitizer;
    std::shared_ptr<VornCurveSanitizer> curve_sanitizer;
    std::shared_ptr<VornCurveModSanitizer> curve_mod_sanitizer;

private:
    void _init_the_synth();
    void _add_source_for (juce::ValueTree& child);
    void _remove_source_for (juce::ValueTree& child);
    void _load_start_up_patch();
    void _merge_automatic_notes (juce::MidiBuffer& midi, int num_samples) noexcept;
    void _remember_mpe_values (const juce::MidiBuffer& midi) noexcept;
};
} // namespace ormo
