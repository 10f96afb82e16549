/*
 * Checks the bounded MIDI helpers against the framework's own buffer handling. A callback walk
 * over a buffer must yield the same bytes and positions as the framework's iterator, and it must
 * stop as soon as the callback returns false. Appending events in order under a byte limit must
 * store exactly what adding them stores. An append that would pass the limit must leave the buffer
 * as it was.
 */
#include "engine/BoundedMidi.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace ormo
{
namespace
{
using Event = std::tuple<std::vector<juce::uint8>, int>; // bytes, position

/** Events of every length a host may send: channel messages of two and three bytes,
    a one-byte system message, a long system exclusive one, some on one sample. */
juce::MidiBuffer mixed_events()
{
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    buffer.addEvent (juce::MidiMessage::programChange (2, 5), 0);
    const juce::uint8 sysex[] = { 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c };
    buffer.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 3);
    buffer.addEvent (juce::MidiMessage::midiClock(), 3);
    buffer.addEvent (juce::MidiMessage::pitchWheel (16, 12000), 7);
    buffer.addEvent (juce::MidiMessage::channelPressureChange (3, 9), 200);
    buffer.addEvent (juce::MidiMessage::noteOff (1, 60), 255);
    return buffer;
}

// This is the reference: each event's raw bytes and sample position as the framework's own
// iterator reports them.
std::vector<Event> through_the_framework (const juce::MidiBuffer& buffer)
{
    std::vector<Event> events;
    for (const auto event : buffer)
        events.emplace_back (std::vector<juce::uint8> (event.data, event.data + event.numBytes), event.samplePosition);
    return events;
}
} // namespace

TEST (BoundedMidi, AWalkReadsEveryEventAsTheFrameworksIteratorAndStopsWhenAsked)
{
    const auto buffer = mixed_events();
    std::vector<Event> walked;
    BoundedMidi::for_each_event (buffer, [&] (const juce::uint8* bytes, int num_bytes, int position) noexcept {
        walked.emplace_back (std::vector<juce::uint8> (bytes, bytes + num_bytes), position);
        return true;
    });
    EXPECT_EQ (walked, through_the_framework (buffer));
    ASSERT_EQ (walked.size(), 7u);

    int seen = 0;
    BoundedMidi::for_each_event (buffer, [&] (const juce::uint8*, int, int position) noexcept {
        ++seen;
        // The events sit at 0, 0 and 3, so the third call returns false and no further event is
        // visited.
        return position < 3;
    });
    EXPECT_EQ (seen, 3) << "the first event at sample 3 ends the walk";

    BoundedMidi::for_each_event (juce::MidiBuffer(), [&] (const juce::uint8*, int, int) noexcept {
        ADD_FAILURE() << "an empty buffer has no event";
        return true;
    });
}

TEST (BoundedMidi, AppendingInOrderStoresWhatAddingStores)
{
    const auto source = mixed_events();
    juce::MidiBuffer appended, added;
    appended.ensureSize (1024);
    for (const auto event : source)
    {
        // The limit of 1024 bytes given to each append leaves room for all seven events.
        ASSERT_TRUE (BoundedMidi::append (appended, event.data, event.numBytes, event.samplePosition, 1024));
        added.addEvent (event.data, event.numBytes, event.samplePosition);
    }
    ASSERT_EQ (appended.data.size(), added.data.size());
    EXPECT_EQ (std::vector<juce::uint8> (appended.data.begin(), appended.data.end()), std::vector<juce::uint8> (added.data.begin(), added.data.end()));

    // Without room the event is left out and the buffer keeps what it had.
    const auto before = appended.data.size();
    const auto note = juce::MidiMessage::noteOn (1, 61, (juce::uint8) 1);
    // A stored event takes a 4-byte sample position, a 2-byte size and its data, so a 3-byte
    // note-on needs 9 bytes: a limit of before + 8 refuses it and before + 9 takes it.
    EXPECT_FALSE (BoundedMidi::append (appended, note.getRawData(), note.getRawDataSize(), 300, before + 8));
    EXPECT_EQ (appended.data.size(), before);
    EXPECT_TRUE (BoundedMidi::append (appended, note.getRawData(), note.getRawDataSize(), 300, before + 9));
    EXPECT_EQ (appended.getLastEventTime(), 300);
}
} // namespace ormo
