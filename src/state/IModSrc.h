#pragma once

#include "foundation/Atom.h"
#include "state/ParamDescription.h"

#include <juce_core/juce_core.h>

namespace ormo
{
class Synth;
class Voice;

/** A modulation source: one value per voice and one for the whole synthesiser,
    driven by note events and the sub-block rendering. Every operation but
    get_type has a default. Sources take the synthesiser and voices only by
    pointer or reference and never own them.

    Event and value operations run on the audio thread (set_sample_rate during
    preparation); they must not allocate, lock, log or emit. on_registration,
    initialize and the destructor run on the message thread. */
class IModSrc
{
public:
    IModSrc (juce::String uuid, const Synth& synth);
    virtual ~IModSrc();

    IModSrc (const IModSrc&) = delete;
    IModSrc& operator= (const IModSrc&) = delete;

    virtual bool is_pressure() { return false; }
    virtual void on_registration (Atom<long long>* counter) { sample_counter = counter; }
    virtual void initialize() {}
    virtual void before_remove() {}

    // Audio thread (set_sample_rate: preparation): no allocation, lock, log or emission.
    virtual void on_note_started (Voice*) noexcept {}
    virtual void on_note_retriggered (Voice*) noexcept {}
    virtual void on_note_stopped (Voice*) noexcept {}
    virtual void on_note_cleared (Voice*) noexcept {}
    virtual void on_note_pressure_change (Voice*) noexcept {}
    virtual void on_note_pitchbend_change (Voice*) noexcept {}
    virtual void on_note_timebre_change (Voice*) noexcept {}
    virtual void on_note_keystate_change (Voice*) noexcept {}
    virtual void on_render_subblock_start (Voice*, int /*num_samples*/) noexcept {}
    virtual void on_render_subblock_end (Voice*, int /*num_samples*/) noexcept {}
    /** False for a source whose two hooks above do nothing: the provider, which calls
        them for every voice in every sub-block, then leaves it out. Any thread. */
    virtual bool has_voice_subblock_hooks() const noexcept { return true; }
    virtual void on_synth_render_subblock_start (int /*num_samples*/) noexcept {}
    virtual void on_synth_render_subblock_end (int /*num_samples*/) noexcept {}
    virtual void set_sample_rate (double) noexcept {}
    virtual void on_handle_controller (int /*channel*/, int /*controller*/, int /*value*/) noexcept {}
    virtual void on_pb_wheel_change (float /*bend: -1..1*/) noexcept {}

    /** Whether get_value reads the modulation offsets of parameters, so that one update
        of the per-voice offsets can change what the next one gives. Only then are a
        new note's offsets computed a second time. A routing notes the answer when it is
        published, so it must not change over the source's life. Any thread. */
    virtual bool value_reads_offsets() const noexcept { return true; }

    /** The value for one voice: 0..1 when unipolar, -1..1 when bipolar. */
    virtual float get_value (Voice*) noexcept { return _counter_sine(); }

    /** The value for the whole synthesiser; also read by the editor on the message thread. */
    virtual float get_agg_value() noexcept { return _counter_sine(); }

    virtual float get_anticipated_value() noexcept { return get_agg_value(); }
    virtual bool is_bipolar() noexcept { return true; }
    virtual juce::String get_type() = 0;

    /** The object_id of the source's strip child. */
    juce::String uuid;
    const Synth* synth;
    /** The provider's running sample counter; empty until on_registration. */
    Atom<long long>* sample_counter = nullptr;

private:
    /** sin (samples rendered / 44100) in single precision; 0 samples before registration. */
    float _counter_sine() const noexcept;
};

/** The generic amount row that a source type may give its parameters. */
extern const ParamDescription amt_param_row;
} // namespace ormo
