#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace ormo
{
/** The result of decoding an audio file for a sample layer: its first channel,
    normalised to a peak of 1.0 and zero-padded, ready to be stored with its rate. */
struct DecodedSample
{
    /** False when nothing was loaded (no file, no reader, a failed read, no usable rate). */
    bool loaded = false;

    /** True when the file held more than the render can ever read and its end was cut. */
    bool was_cut = false;

    /** The file's rate; -1 when nothing was loaded. */
    double sample_rate = -1.0;

    /** Number of samples the file holds (before any cut). */
    juce::int64 file_length = 0;

    /** The samples to store: the decoded ones, then zeros as padding. */
    juce::Array<float> data;
};

/** Decodes sample files with the framework's readers. */
class SampleDecoder
{
public:
    /** The longest stretch of a sample, in seconds at the sample's own rate, that the kick
        render can reach: 11 s of kick played 32 times faster (layer pitch +24 semitones
        with the pitch curve's +3 octaves), plus the largest layer offset (2 s) and phase
        (0.02 s). Samples beyond it are never heard, so they are not stored; the size limit
        of stored states derives from it through `max_stored_samples`. */
    static constexpr double max_readable_seconds = 11.0 * 32.0 + 2.0 + 0.02;

    /** Files at higher rates store no more samples than one at this rate. */
    static constexpr double highest_stored_rate = 192000.0;

    /** Samples read in one go while decoding. */
    static constexpr int read_chunk = 1 << 16;

    /** The most samples a layer stores for a file of this rate: what the render can reach,
        plus the four samples its interpolation reads beyond a position. */
    static juce::int64 max_stored_samples (double rate);

    /** Decodes the file a path names; an empty path, a missing file or a folder loads
        nothing. Formats are tried in the order WAV, AIFF, FLAC, Ogg Vorbis, MP3. */
    static DecodedSample decode_file (const juce::String& path);

    /** Decodes what a reader delivers (its first channel). */
    static DecodedSample decode_reader (juce::AudioFormatReader& reader);

    /** The padded length for L decoded samples at a rate: at least 1000 in all (when the
        rate allows), never past 10 s at the rate; nothing is cut. */
    static int padded_length (int decoded_length, double rate);
};
} // namespace ormo
