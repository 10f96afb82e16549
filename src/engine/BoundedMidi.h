#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace ormo
{
/** MIDI buffers that never grow on the audio thread: the owner reserves room (in bytes,
    with juce::MidiBuffer::ensureSize) where no audio runs, and an event joins the buffer
    only while it fits in that room. */
struct BoundedMidi
{
    /** The bytes an event of `num_bytes` takes inside a juce::MidiBuffer (its position
        and size come with it). */
    static constexpr int bytes_for (int num_bytes) noexcept { return num_bytes + (int) (sizeof (juce::int32) + sizeof (juce::uint16)); }

    /** Whether `bytes` more fit in `room`. */
    static bool has_room (const juce::MidiBuffer& buffer, int bytes, int room) noexcept
    {
        return buffer.data.size() + bytes <= room;
    }

    /** Adds the event when the buffer then holds no more than `room` bytes, which must
        not be more than it reserved; false when it was left out. Audio thread: never allocates. */
    static bool add (juce::MidiBuffer& buffer, const juce::uint8* data, int num_bytes, int position, int room) noexcept
    {
        if (num_bytes <= 0 || ! has_room (buffer, bytes_for (num_bytes), room))
            return false;
        return buffer.addEvent (data, num_bytes, position);
    }

    /** fn (bytes, num_bytes, position) for every event of the buffer in its order, read
        from the buffer's bytes as the framework's iterator reads them, without a call per
        event; the walk stops when fn returns false. Audio thread: no allocation. */
    template <typename Fn>
    static void for_each_event (const juce::MidiBuffer& buffer, Fn&& fn) noexcept
    {
        const auto* d = buffer.data.begin();
        const auto* const end = buffer.data.end();
        while (d < end)
        {
            juce::int32 position;
            juce::uint16 size;
            std::memcpy (&position, d, sizeof (position));
            std::memcpy (&size, d + sizeof (position), sizeof (size));
            const auto* bytes = d + sizeof (position) + sizeof (size);
            if (! fn (bytes, (int) size, (int) position))
                return;
            d = bytes + size;
        }
    }

    /** add, for an event that comes no earlier than every event in the buffer (copying a
        buffer's events in their order): written at the end, where addEvent would insert
        it, without its search from the start. Anything but a channel message of its own
        length (system messages, running status) takes addEvent's way. Audio thread: never allocates. */
    static bool append (juce::MidiBuffer& buffer, const juce::uint8* data, int num_bytes, int position, int room) noexcept
    {
        if (num_bytes <= 0 || data[0] < 0x80 || data[0] >= 0xf0 || juce::MidiMessage::getMessageLengthFromFirstByte (data[0]) != num_bytes)
            return add (buffer, data, num_bytes, position, room);

        const int bytes = bytes_for (num_bytes);
        if (! has_room (buffer, bytes, room))
            return false;

        auto& stored = buffer.data;
        const int end = stored.size();
        stored.insertMultiple (end, 0, bytes); // within the reserved room
        auto* d = stored.begin() + end;
        const auto at = (juce::int32) position;
        const auto size = (juce::uint16) num_bytes;
        std::memcpy (d, &at, sizeof (at));
        std::memcpy (d + sizeof (at), &size, sizeof (size));
        // A channel message has two or three bytes.
        auto* message = d + sizeof (at) + sizeof (size);
        message[0] = data[0];
        message[1] = data[1];
        if (num_bytes > 2)
            message[2] = data[2];
        return true;
    }
};
} // namespace ormo
