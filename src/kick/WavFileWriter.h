#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ormo
{
/** Writes mono samples as a WAV file with the framework's WAV writer, and checks
    what that writer leaves unchecked: the file opens, every write and the flush
    reach the disk, and the file is complete when the writer closes it. Whatever
    fails, no partial file is left behind. Any thread; keeps no state. */
struct WavFileWriter
{
    /** Writes the samples, replacing an existing file. The empty text on success,
        else what failed, naming the file. 16, 24 or 32 bits (32 as floats). */
    static juce::String write_mono (const juce::File& file, const float* samples, int count, double sample_rate, int bits_per_sample);

    /** Whether a WAV header can hold the rate: finite, at least 1 Hz, within 32 bits. */
    static bool is_writable_rate (double rate) noexcept;

    /** Bytes buffered between the writer and the file. */
    static constexpr int buffer_bytes = 16384;
};
} // namespace ormo
