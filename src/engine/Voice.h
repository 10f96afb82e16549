#pragma once

#include "engine/AnalogADSR.h"
#include "engine/MonoMode.h"
#include "engine/StereoBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace ormo
{
class IModSrc;
class Synth;

/** The base of the product's voice. Turns the framework's note callbacks into the
    system's order of events: the modulation sources hear every note start, stop,
    clear and expression change, the per-voice modulation is refreshed at note
    start and every 512 rendered samples, and the sound comes from the hook
    render_next_subblock. A note ends after any sub-block in which the envelope
    stage is idle, so without a main envelope source it lasts one sub-block.

    Built on the message thread and added with Synth::add_voice. Every callback
    and hook runs on the audio thread (on_sample_rate_changed in the host's
    prepare step): no allocation, no lock, no log, no signal. */
class Voice : public juce::MPESynthesiserVoice
{
public:
    enum NoteState
    {
        note_free = 0,
        note_sounding = 1,
        note_released = 2
    };

    explicit Voice (Synth& synth);
    ~Voice() override;

    void noteStarted() noexcept override;
    void noteStopped (bool allow_tail_off) noexcept override;
    void notePressureChanged() noexcept override;
    void notePitchbendChanged() noexcept override;
    void noteTimbreChanged() noexcept override;
    void noteKeyStateChanged() noexcept override;
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int num_samples) noexcept final;
    using juce::MPESynthesiserVoice::renderNextBlock;

    /** renderNextBlock on a view of the sub-block, called by the synthesiser without a
        virtual call and with the view it made for the sub-block. */
    void render_sub_block (StereoBuffer& output, int num_samples) noexcept;

    /** The same, with the sources that have per-voice sub-block hooks, which the
        synthesiser takes once for all voices of the sub-block. No allocation, no lock. */
    void render_sub_block (StereoBuffer& output, int num_samples, const juce::Array<std::shared_ptr<IModSrc>>& hook_sources) noexcept;

    /** Whether the voice has a note: the framework's test (a valid note), inline. */
    bool isActive() const noexcept final
    {
        const auto& note = currentlyPlayingNote;
        return note.midiChannel > 0 && note.midiChannel <= 16 && note.initialNote < 128;
    }

    /** Whether the voice's note, valid or not, has that id. */
    bool plays_note_id (juce::uint16 note_id) const noexcept { return currentlyPlayingNote.noteID == note_id; }

    /** The framework's isCurrentlyPlayingNote, inline. */
    bool is_playing (const juce::MPENote& note) const noexcept { return isActive() && currentlyPlayingNote.noteID == note.noteID; }

    /** The voice takes its rate from Synth::prepare_to_play instead. */
    void setCurrentSampleRate (double) override {}

    /** Ends the current note; nothing for a voice without a valid note. Safe inside
        render_next_subblock. Audio thread (or the message thread while all sound stops). */
    void _clear_crt_note() noexcept;

    virtual void on_note_on() noexcept {}
    virtual void on_note_off (bool released) noexcept { juce::ignoreUnused (released); }
    /** Adds the voice's sound to the view of the output. */
    virtual void render_next_subblock (StereoBuffer& output, int num_samples) noexcept { juce::ignoreUnused (output, num_samples); }
    virtual void on_note_cleared() noexcept {}
    virtual void on_sample_rate_changed (double rate) { juce::ignoreUnused (rate); }
    virtual void on_pb_change() noexcept {}
    virtual void panic() noexcept {}

    /** The current note's velocity as the framework's 14-bit value (0..16383). */
    int get_note_on_velocity_14bit() const noexcept { return currentlyPlayingNote.noteOnVelocity.as14BitInt(); }

    Synth* const synth;
    MonoMode* const mono_mode;
    int voice_id = -1;
    std::atomic<int> note_state { note_free };
    AnalogADSR envelope;
    bool fast_release = false;
    double sample_rate = -1.0;
    bool retriggered = false;
    float retrigger_attack_time = -1.0f;
    int midi_channel = 1;

    static constexpr int pre_roll_samples = 10;

private:
    template <typename Fn>
    void _for_each_source (Fn&& fn) noexcept;

    void _recall_last_mpe_values() noexcept;
    void _mono_note_started() noexcept;
    void _mono_note_stopped() noexcept;
    /** True when a second update could give other values. */
    bool _force_update_modulation() noexcept;
};
} // namespace ormo
