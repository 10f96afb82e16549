#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace ormo
{
/** The synthesiser's note tracking, in place of the framework's MPE instrument, which
    grows and shrinks its list of held notes on the audio thread whenever two keys
    overlap. The rules are the framework instrument's in MPE mode (no legacy mode):
    notes on the channels the zone layout uses (the lower zone with 15 member channels
    until a configuration message changes it), a repeated note-on retriggers its key,
    sustain and sostenuto on a zone's master channel, pitch bend, pressure and timbre
    with their tracking modes, polyphonic pressure on a master channel, reset of all
    controllers and all notes off. It holds at most one note per channel and key, all in
    fixed storage.

    The framework's synthesiser hands every MIDI event to processNextMidiEvent; the
    listener (the synthesiser) hears of every note as it would from the framework.

    Lock order: this tracker's lock is taken before the synthesiser's voice lock (the
    listener takes it), never while holding it. The audio-thread operations allocate
    nothing and take no lock but these two. */
class NoteTracker : public juce::MPEInstrument
{
public:
    NoteTracker();

    /** The one listener, the synthesiser. Set once, before any event. */
    void set_listener (juce::MPEInstrument::Listener* listener) noexcept { _listener = listener; }

    void set_tracking_modes (TrackingMode pressure, TrackingMode pitchbend, TrackingMode timbre) noexcept;

    // Audio thread: no allocation, no lock but this tracker's and the voice lock.
    void processNextMidiEvent (const juce::MidiMessage& message) override;
    /** processNextMidiEvent for a caller that holds get_lock() already (the synthesiser
        holds it for a whole block). */
    void process_event_under_lock (const juce::MidiMessage& message);
    void noteOn (int midi_channel, int midi_note_number, juce::MPEValue velocity) override;
    void noteOff (int midi_channel, int midi_note_number, juce::MPEValue velocity) override;
    void pitchbend (int midi_channel, juce::MPEValue value) override;
    void pressure (int midi_channel, juce::MPEValue value) override;
    void timbre (int midi_channel, juce::MPEValue value) override;
    void polyAftertouch (int midi_channel, int midi_note_number, juce::MPEValue value) override;
    void sustainPedal (int midi_channel, bool is_down) override;
    void sostenutoPedal (int midi_channel, bool is_down) override;

    /** Every held note released (the listener hears each), as a rate change asks. Not
        under the voice lock. */
    void release_all_notes();

    /** The lock of every note operation, taken before the voice lock. */
    const juce::CriticalSection& get_lock() const noexcept { return _lock; }

    int get_num_held_notes() const noexcept;
    juce::MPENote get_held_note (int index) const noexcept;
    juce::MPEZoneLayout get_zones() const;

    /** One note per channel and key. */
    static constexpr int capacity = 16 * 128;

private:
    struct Dimension
    {
        TrackingMode mode = lastNotePlayedOnChannel;
        std::array<juce::MPEValue, 16> last_received;
        juce::MPEValue juce::MPENote::*value = nullptr;
    };

    // The note events under the lock the caller holds: an event from processNextMidiEvent
    // takes it once.
    void _note_on (int channel, int note_number, juce::MPEValue velocity);
    void _note_off (int channel, int note_number, juce::MPEValue velocity);

    bool _is_using (int channel) const noexcept;
    bool _is_member (int channel) const noexcept;
    bool _is_master (int channel) const noexcept;

    void _reset_all_controllers (int channel);
    void _pressure_msb (int channel, int value);
    void _timbre_msb (int channel, int value);
    void _sustain_or_sostenuto (int channel, bool is_down, bool is_sostenuto);

    void _update (int channel, Dimension& dimension, juce::MPEValue value);
    void _update_master (bool is_lower_zone, Dimension& dimension, juce::MPEValue value);
    void _update_note (juce::MPENote& note, Dimension& dimension, juce::MPEValue value);
    void _tell_dimension_changed (const juce::MPENote& note, const Dimension& dimension);
    void _update_total_pitchbend (juce::MPENote& note) const noexcept;

    juce::MPENote* _find (int channel, int note_number) noexcept;
    juce::MPENote* _last_played (int channel) noexcept;
    juce::MPENote* _tracked (int channel, TrackingMode mode) noexcept;
    void _remove (int index) noexcept;

    juce::CriticalSection _lock;
    juce::MPEInstrument::Listener* _listener = nullptr;
    juce::MPEZoneLayout _zones;
    std::array<juce::MPENote, capacity> _notes;
    int _num_notes = 0;
    Dimension _pitchbend, _pressure, _timbre;
    std::array<juce::uint8, 16> _pressure_lsb;
    std::array<juce::uint8, 16> _timbre_lsb;
    std::array<bool, 16> _sustained;
};
} // namespace ormo
