/*
 * Checks the tracker against the framework's MPE instrument: both hear identical MIDI streams and
 * must report the same note callbacks, with every field of each note, and the same held notes in
 * the same order. The streams range from hand-written cases for pedals, member-channel expression,
 * the master channel and a zone reconfiguration to a dense chord run and a seeded random stream. A
 * second test fills the tracker to its capacity and empties it again while an allocation counter
 * watches.
 */
#include "engine/NoteTracker.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ormo
{
namespace
{
using juce::MidiMessage;

/** Writes down every note callback with everything the note carries. */
struct Recorder : juce::MPEInstrument::Listener
{
    // Puts every field of a note, the bend total to five decimals, into one string, so two logs
    // compare equal only if every callback carries the same note in the same order.
    static juce::String describe (const char* what, const juce::MPENote& n)
    {
        return juce::String (what) + " id" + juce::String (n.noteID) + " ch" + juce::String (n.midiChannel) + " n" + juce::String (n.initialNote)
               + " v" + juce::String (n.noteOnVelocity.as14BitInt()) + " pb" + juce::String (n.pitchbend.as14BitInt())
               + " pr" + juce::String (n.pressure.as14BitInt()) + " tb" + juce::String (n.timbre.as14BitInt())
               + " off" + juce::String (n.noteOffVelocity.as14BitInt()) + " key" + juce::String ((int) n.keyState)
               + " total" + juce::String (n.totalPitchbendInSemitones, 5);
    }

    void noteAdded (juce::MPENote n) override { log.add (describe ("added", n)); }
    void notePressureChanged (juce::MPENote n) override { log.add (describe ("pressure", n)); }
    void notePitchbendChanged (juce::MPENote n) override { log.add (describe ("bend", n)); }
    void noteTimbreChanged (juce::MPENote n) override { log.add (describe ("timbre", n)); }
    void noteKeyStateChanged (juce::MPENote n) override { log.add (describe ("key", n)); }
    void noteReleased (juce::MPENote n) override { log.add (describe ("released", n)); }

    juce::StringArray log;
};

/** The framework's instrument as the synthesiser would set it up, and the tracker,
    both hearing the same events. */
struct Pair
{
    // The reference changes pressure and timbre from its defaults while the tracker is given all
    // three modes explicitly; the comparisons rely on both sides tracking the same way.
    Pair()
    {
        reference.setPressureTrackingMode (juce::MPEInstrument::allNotesOnChannel);
        reference.setTimbreTrackingMode (juce::MPEInstrument::allNotesOnChannel);
        reference.addListener (&heard_by_reference);
        tracker.set_tracking_modes (juce::MPEInstrument::allNotesOnChannel, juce::MPEInstrument::lastNotePlayedOnChannel,
                                    juce::MPEInstrument::allNotesOnChannel);
        tracker.set_listener (&heard_by_tracker);
    }

    // Both sides hear every message in the same order, and neither sees the other's state.
    void send (const MidiMessage& m)
    {
        reference.processNextMidiEvent (m);
        tracker.processNextMidiEvent (m);
    }

    // Snapshots the notes still playing by index, so the held lists must agree in order as well as
    // content.
    juce::StringArray held_by_reference() const
    {
        juce::StringArray held;
        for (int i = 0; i < reference.getNumPlayingNotes(); ++i)
            held.add (Recorder::describe ("held", reference.getNote (i)));
        return held;
    }

    juce::StringArray held_by_tracker() const
    {
        juce::StringArray held;
        for (int i = 0; i < tracker.get_num_held_notes(); ++i)
            held.add (Recorder::describe ("held", tracker.get_held_note (i)));
        return held;
    }

    // A lower zone of 15 member channels: channel 1 is the master and 2 to 16 are members until a
    // configuration message shrinks it.
    juce::MPEInstrument reference { juce::MPEZone (juce::MPEZone::Type::lower, 15) };
    NoteTracker tracker;
    Recorder heard_by_reference, heard_by_tracker;
};

// The data-entry value sets the lower zone's member count; with 3, only channels 2 to 4 remain
// members.
std::vector<MidiMessage> configure_lower_zone (int member_channels)
{
    // An MPE configuration message: RPN 6 on the master channel.
    return { MidiMessage::controllerEvent (1, 101, 0), MidiMessage::controllerEvent (1, 100, 6), MidiMessage::controllerEvent (1, 6, member_channels) };
}

struct EventCase
{
    const char* what;
    std::vector<MidiMessage> events;
};

// Hand-written cases come first; the shrunken zone, the chord run and the random stream are built
// in code afterwards.
std::vector<EventCase> cases()
{
    using M = MidiMessage;
    std::vector<EventCase> all = {
        { "overlapping keys", { M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (1, 64, (juce::uint8) 90), M::noteOff (1, 60, (juce::uint8) 20), M::noteOff (1, 64) } },
        { "a held key struck again", { M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (1, 60, (juce::uint8) 50), M::noteOff (1, 60) } },
        { "velocity 0 ends a note", { M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (1, 60, (juce::uint8) 0), M::noteOff (1, 60) } },
        { "sustain holds released keys",
          { M::controllerEvent (1, 64, 127), M::noteOn (1, 60, (juce::uint8) 100), M::noteOff (1, 60), M::noteOn (1, 62, (juce::uint8) 80),
            M::noteOn (3, 70, (juce::uint8) 70), M::controllerEvent (1, 64, 0), M::noteOff (1, 62), M::noteOff (3, 70) } },
        { "sostenuto holds the keys down when it comes",
          { M::noteOn (2, 60, (juce::uint8) 100), M::controllerEvent (1, 66, 127), M::noteOn (2, 62, (juce::uint8) 80), M::noteOff (2, 60),
            M::noteOff (2, 62), M::controllerEvent (1, 66, 0) } },
        { "pedals on a member channel do nothing",
          { M::noteOn (2, 60, (juce::uint8) 100), M::controllerEvent (2, 64, 127), M::noteOff (2, 60), M::controllerEvent (2, 64, 0) } },
        { "expression of a member channel",
          { M::pitchWheel (2, 9000), M::channelPressureChange (2, 40), M::noteOn (2, 60, (juce::uint8) 100), M::noteOn (2, 61, (juce::uint8) 100),
            M::pitchWheel (2, 12000), M::channelPressureChange (2, 90), M::controllerEvent (2, 74, 30), M::controllerEvent (2, 70, 50),
            M::controllerEvent (2, 102, 5), M::controllerEvent (2, 70, 51), M::controllerEvent (2, 106, 9), M::controllerEvent (2, 74, 31),
            M::noteOff (2, 61), M::pitchWheel (2, 1000), M::noteOff (2, 60), M::noteOn (2, 64, (juce::uint8) 10) } },
        { "the master's bend moves every note of its zone",
          { M::noteOn (2, 60, (juce::uint8) 100), M::noteOn (3, 62, (juce::uint8) 100), M::noteOn (1, 50, (juce::uint8) 100), M::pitchWheel (1, 16000),
            M::channelPressureChange (1, 77), M::controllerEvent (1, 74, 10), M::noteOn (4, 40, (juce::uint8) 1) } },
        { "polyphonic pressure only on the master channel",
          { M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (2, 60, (juce::uint8) 100), M::aftertouchChange (1, 60, 33), M::aftertouchChange (2, 60, 44),
            M::aftertouchChange (1, 60, 33) } },
        { "reset and all notes off end the zone's notes",
          { M::noteOn (1, 60, (juce::uint8) 100), M::noteOn (5, 61, (juce::uint8) 100), M::controllerEvent (5, 121, 0), M::controllerEvent (1, 121, 0),
            M::noteOn (7, 62, (juce::uint8) 100), M::allNotesOff (1) } },
        { "a zone made smaller by a configuration message", {} },
    };

    // The zone case must stay last in the list above; its events are the configuration message
    // followed by notes on channel 3, inside the new zone, and on channel 10, now outside it.
    auto& zone = all.back().events;
    zone = configure_lower_zone (3);
    for (const auto& m : { M::noteOn (3, 60, (juce::uint8) 100), M::noteOn (10, 61, (juce::uint8) 100), M::pitchWheel (3, 100), M::noteOff (3, 60), M::noteOff (10, 61) })
        zone.push_back (m);

    // 3 rounds × 16 channels × 16 keys give 768 note-ons with velocities 1 to 16; each round
    // starts one key higher, so keys 41 to 55 are struck again while still held, and the note-offs
    // cover keys 40 to 57, every key any round used.
    EventCase chords { "chords of 16 on every channel, overlapping", {} };
    for (int round = 0; round < 3; ++round)
        for (int channel = 1; channel <= 16; ++channel)
            for (int key = 0; key < 16; ++key)
                chords.events.push_back (M::noteOn (channel, 40 + key + round, (juce::uint8) (1 + key)));
    for (int channel = 16; channel >= 1; --channel)
        for (int key = 17; key >= 0; --key)
            chords.events.push_back (M::noteOff (channel, 40 + key));
    all.push_back (chords);

    // A fixed seed makes the 4000 events identical on every run, so a failure can be replayed.
    std::mt19937 random (14);
    EventCase fuzz { "random events on colliding keys", {} };
    const int controllers[] = { 64, 66, 70, 74, 102, 106, 121, 123, 7 };
    for (int i = 0; i < 4000; ++i)
    {
        const int channel = 1 + (int) (random() % 16);
        // Only eight keys, so the same key is struck, released and struck again often on the same
        // channel.
        const int key = 58 + (int) (random() % 8);
        const auto value = (juce::uint8) (random() % 128);
        // Draws of 0 to 8 weight note-ons 3/9, note-offs 2/9 and each other kind 1/9; values may
        // be 0, which gives note-ons at velocity 0.
        switch (random() % 9)
        {
            case 0:
            case 1:
            case 2: fuzz.events.push_back (M::noteOn (channel, key, value)); break;
            case 3:
            case 4: fuzz.events.push_back (M::noteOff (channel, key, value)); break;
            case 5: fuzz.events.push_back (M::controllerEvent (channel, controllers[random() % 9], value)); break;
            case 6: fuzz.events.push_back (M::pitchWheel (channel, (int) (random() % 16384))); break;
            case 7: fuzz.events.push_back (M::channelPressureChange (channel, value)); break;
            default: fuzz.events.push_back (M::aftertouchChange (channel, key, value)); break;
        }
    }
    all.push_back (fuzz);
    return all;
}
} // namespace

TEST (NoteTracker, EveryNoteEventIsTheFrameworkInstrumentsOwn)
{
    // A fresh pair per case, so no held notes or zone layout carry over; the reference must log
    // something so a case that produces no callbacks fails instead of passing vacuously.
    for (const auto& c : cases())
    {
        Pair pair;
        for (const auto& m : c.events)
            pair.send (m);

        ASSERT_GT (pair.heard_by_reference.log.size(), 0) << c.what;
        EXPECT_EQ (pair.heard_by_tracker.log, pair.heard_by_reference.log) << c.what;
        EXPECT_EQ (pair.held_by_tracker(), pair.held_by_reference()) << c.what;

        // Releasing everything must produce the same release callbacks on both sides and leave the
        // tracker empty.
        pair.reference.releaseAllNotes();
        pair.tracker.release_all_notes();
        EXPECT_EQ (pair.heard_by_tracker.log, pair.heard_by_reference.log) << c.what << ", all released";
        EXPECT_EQ (pair.tracker.get_num_held_notes(), 0) << c.what;
    }
}

TEST (NoteTracker, HoldsEveryKeyOfEveryChannelWithoutAllocating)
{
    // Built before the counter, so the tracker's own setup is not counted; between the counter's
    // start and stop, pressing every key of every channel, striking channel 9's keys again while
    // held and releasing all in reverse may neither allocate nor free.
    NoteTracker tracker;
    test::AllocationCounter counter;
    for (int channel = 1; channel <= 16; ++channel)
        for (int key = 0; key < 128; ++key)
            tracker.processNextMidiEvent (MidiMessage::noteOn (channel, key, (juce::uint8) 100));
    const int held = tracker.get_num_held_notes();
    for (int key = 0; key < 128; ++key)
        tracker.processNextMidiEvent (MidiMessage::noteOn (9, key, (juce::uint8) 60)); // struck again
    for (int channel = 16; channel >= 1; --channel)
        for (int key = 127; key >= 0; --key)
            tracker.processNextMidiEvent (MidiMessage::noteOff (channel, key));
    counter.stop();

    // After the first pass the held count must equal the capacity exactly.
    EXPECT_EQ (held, NoteTracker::capacity);
    EXPECT_EQ (tracker.get_num_held_notes(), 0);
    EXPECT_EQ (counter.get_allocations() + counter.get_deallocations(), 0);
}
} // namespace ormo
