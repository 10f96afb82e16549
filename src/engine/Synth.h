#pragma once

#include "engine/MonoMode.h"
#include "engine/NoteTracker.h"
#include "engine/StereoBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace ormo
{
class Model;
class ModSrcProvider;
class ParamRegistry;
class Voice;

/** The base of the product's synthesiser: the framework's MPE synthesiser that also
    drives the modulation sources with every sub-block, recomputes the aggregate
    modulation of every parameter every 512 samples, hands the pitch wheel of
    channel 1 and all controllers to the sources, and calls the hooks below.
    No voice is stolen: a note that finds no free voice is not played.

    The notes are tracked by its own NoteTracker, in fixed storage, with the
    framework instrument's rules: the framework's instrument would grow and shrink
    its list on the audio thread whenever two keys overlap.

    Locks: the framework's note-state lock (held by the framework's renderNextBlock and
    the rate change), the note tracker's lock and the framework's voice lock
    (get_voice_lock; held while voices render, are added or are turned off), always in
    that order. render_block, the audio thread's block, takes the tracker's lock and the
    voice lock once for the whole block (the note-state lock guards only the framework's
    own block loop and its rate). They are the only locks the audio thread waits on;
    other threads take them only to add voices, to stop all sound and to change the rate. */
namespace detail
{
    /** Built before the framework's synthesiser, which keeps a reference to it. */
    struct NoteTrackerHolder
    {
        NoteTracker note_tracker;
    };
} // namespace detail

class Synth : private detail::NoteTrackerHolder,
              public juce::MPESynthesiser
{
public:
    /** Takes the voice count, the source provider and the parameter registry of the model. */
    explicit Synth (Model& model);
    ~Synth() override;

    /** Adds a voice (the framework owns it); its voice_id is its index in `voices`. Message thread. */
    void add_voice (Voice* voice);

    /** A new rate stops every voice and reaches the hooks, the sources and the voices;
        the same rate does nothing. Host's prepare step, while no block renders. */
    void prepare_to_play (double rate);

    /** One block, as the framework's renderNextBlock renders it: every MIDI event in the
        range handled on its own sample, the voices rendered in sub-blocks between the
        events. The note tracker's lock and the voice lock are taken once, for the block.
        Audio thread: no allocation, no lock but those two, no log, no signal. */
    void render_block (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int num_samples) noexcept;

    /** Audio thread: no allocation, no log, no signal. */
    void handleMidiEvent (const juce::MidiMessage& message) noexcept override;
    void handleController (int midi_channel, int controller_number, int controller_value) noexcept override;

    /** Every voice off, then every held note forgotten (the framework's own instrument
        holds none). Not under the voice lock. */
    void turnOffAllVoices (bool allow_tail_off) override;

    /** Which call of render_block renders now, counted from 1 (0 after the count wraps is
        skipped); 0 outside render_block. Parameters change between blocks on the audio
        thread, so a source can check them once per block with it. Rendering thread. */
    unsigned get_rendering_block() const noexcept { return _in_block ? _block_count : 0u; }

    /** The notes held now, as the synthesiser tracks them. */
    const NoteTracker& get_note_tracker() const noexcept { return note_tracker; }

    /** The framework's voice lock, for a derived synthesiser that stops all sound. */
    juce::CriticalSection& get_voice_lock() noexcept { return voicesLock; }

    virtual void on_voice_added (Voice* voice) { juce::ignoreUnused (voice); }
    virtual void on_sample_rate_changed (double rate) { juce::ignoreUnused (rate); }
    virtual void on_stop_all_sound() {}

    // Render hooks, audio thread: no allocation, no lock, no log, no signal.
    virtual void on_render_next_block_start (StereoBuffer& output, const juce::MidiBuffer& midi, int num_samples) noexcept { juce::ignoreUnused (output, midi, num_samples); }
    virtual void on_render_next_subblock_start (StereoBuffer& output, int num_samples) noexcept { juce::ignoreUnused (output, num_samples); }
    virtual void on_render_next_subblock_end (StereoBuffer& output, int num_samples) noexcept { juce::ignoreUnused (output, num_samples); }
    virtual void on_render_next_block_end (StereoBuffer& output, const juce::MidiBuffer& midi, int num_samples) noexcept { juce::ignoreUnused (output, midi, num_samples); }
    virtual void panic() {}
    virtual void on_master_pitch_of_A_changed() {}
    virtual bool remember_last_mpe_on_channel() const noexcept { return false; }
    virtual bool too_many_voices() noexcept { return false; }
    virtual Voice* find_voice_for_fast_tailout (Voice* hint) noexcept { juce::ignoreUnused (hint); return nullptr; }

    const int num_voices;
    double sample_rate = -1.0;
    juce::Array<Voice*> voices;
    std::shared_ptr<ModSrcProvider> mod_src_provider;
    std::atomic<int> active_notes { 0 };
    std::shared_ptr<ParamRegistry> param_registry;
    MonoMode mono_mode;
    juce::Array<int> last_pressure;
    juce::Array<int> last_timbre;

    static constexpr int num_channel_entries = 17;

protected:
    /** One stretch between MIDI events, under the note-state lock. Audio thread,
        no allocation, no lock but the voice lock. */
    void renderNextSubBlock (juce::AudioBuffer<float>& buffer, int start, int num_samples) noexcept override;
    using juce::MPESynthesiser::renderNextSubBlock;

    // The framework's note start and release, without taking the voice lock again inside
    // render_block. The tracker calls them under its lock. Audio thread (or a thread that
    // holds the tracker's lock): no allocation, no lock but the voice lock.
    void noteAdded (juce::MPENote note) override;
    void noteReleased (juce::MPENote note) override;

    /** The first voice without a note, in the order added; the framework's choice. Called
        under the voice lock. No allocation, no lock. */
    juce::MPESynthesiserVoice* findFreeVoice (juce::MPENote note, bool steal_if_none_available) const override;

private:
    template <typename Fn>
    void _for_each_source (Fn&& fn) noexcept;

    // Inside render_block, under its locks. Audio thread: no allocation, no lock.
    void _handle_event_in_block (const juce::MidiMessage& message) noexcept;
    void _start_note (juce::MPENote note) noexcept;
    void _release_note (juce::MPENote note) noexcept;
    void _render_voices (StereoBuffer& view, int num_samples) noexcept;

    // True while render_block holds the tracker's lock and the voice lock. Written only by
    // render_block under the tracker's lock; the note callbacks read it under that lock (all
    // their callers hold it), renderNextSubBlock on the thread that renders.
    bool _in_block = false;
    unsigned _block_count = 0;

    // True while the framework changes the rate: it turns the voices off under its voice
    // lock, and the notes were released before.
    bool _changing_rate = false;
};
} // namespace ormo
