/*
 * Checks how audio becomes one normalised mono layer, and how stored float data becomes a playback
 * buffer. Files are written with the framework's own format writers and decoded through
 * decode_file. MadeUpReader feeds decode_reader samples computed by a function, and it can refuse
 * reads past a chosen sample. The tests fix the decoder's rules: only the first channel is kept,
 * scaled so its peak is 1. Non-finite values read as zero, short data is padded with zeros, and
 * long data is cut at max_stored_samples. Any unreadable source or unusable rate loads nothing,
 * while the SamplePlayback tests check four trailing zeros, the same cap and a peak taken over
 * every stored value.
 */
#include "kick/SampleDecoder.h"
#include "kick/SamplePlayback.h"
#include "support/LargePages.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <functional>

namespace ormo::test
{
namespace
{
    /** Writes a file with a framework writer; each channel from its own function. */
    juce::File write_file (juce::AudioFormat& format, const juce::String& name, double rate, int length,
                           std::vector<std::function<float (int)>> channels, int bits = 16)
    {
        const auto file = make_temp_folder ("decoder").getChildFile (name);
        // One buffer row per generator, where channel c, sample i is channels[c](i), so every
        // channel has exactly length samples.
        juce::AudioBuffer<float> buffer ((int) channels.size(), length);
        for (int c = 0; c < (int) channels.size(); ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, channels[(size_t) c](i));

        auto stream = file.createOutputStream();
        // The writer takes ownership of the stream only when it is created, so the stream is
        // released only after the null check. On failure the unique_ptr still deletes the stream
        // and an empty File comes back, which callers catch with existsAsFile.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), bits, {}, 0));
        if (writer == nullptr)
            return {};
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
        // The writer is destroyed as this function returns, which flushes and closes the file
        // before any caller reads it.
        return file;
    }

    /** Multiples of 1/32 up to ±0.5: exact in 16 bits. */
    float pattern (int i) { return (float) ((i % 33) - 16) / 32.0f; }

    /** A reader that makes up its samples and can fail after a given sample. */
    class MadeUpReader : public juce::AudioFormatReader
    {
    public:
        // A mono float reader of the given length and rate with no input stream. sample is asked
        // for each absolute sample index, and a fail_from of -1 lets every read succeed.
        MadeUpReader (double rate, juce::int64 length, std::function<float (juce::int64)> sample,
                      juce::int64 fail_from = -1)
            : juce::AudioFormatReader (nullptr, "made up"), _sample (std::move (sample)), _fail_from (fail_from)
        {
            sampleRate = rate;
            lengthInSamples = length;
            numChannels = 1;
            // With usesFloatingPointData set, the framework treats the int destination buffers as
            // float buffers, which is why readSamples writes floats into them.
            bitsPerSample = 32;
            usesFloatingPointData = true;
        }

        bool readSamples (int* const* dest, int num_dest, int offset, juce::int64 start, int num) override
        {
            // A block fails if its end passes fail_from, even when it starts before it: with
            // fail_from 150000, a read of 4096 samples from 147456 ends at 151552 and returns
            // false.
            if (_fail_from >= 0 && start + num > _fail_from)
                return false;

            // Null destination channels are skipped, and every other channel gets the same mono
            // value, written from offset so a buffer can be filled in pieces.
            for (int c = 0; c < num_dest; ++c)
                if (dest[c] != nullptr)
                    for (int i = 0; i < num; ++i)
                        reinterpret_cast<float*> (dest[c])[offset + i] = _sample (start + i);
            return true;
        }

    private:
        std::function<float (juce::int64)> _sample;
        juce::int64 _fail_from;
    };
} // namespace

TEST (SampleDecoder, ShortMonoFileIsNormalisedAndPaddedToAThousandSamples)
{
    juce::WavAudioFormat wav;
    const auto file = write_file (wav, "short.wav", 44100.0, 500, { pattern });

    const auto decoded = SampleDecoder::decode_file (file.getFullPathName());

    ASSERT_TRUE (decoded.loaded);
    EXPECT_FALSE (decoded.was_cut);
    EXPECT_EQ (decoded.sample_rate, 44100.0);
    // 500 samples are padded with zeros up to the 1000-sample minimum.
    ASSERT_EQ (decoded.data.size(), 1000);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (decoded.data[i], 2.0f * pattern (i)) << i;
    for (int i = 500; i < 1000; ++i)
        ASSERT_EQ (decoded.data[i], 0.0f) << i;

    // make appends four zeros for interpolation, so 1000 stored samples become 1004.
    const auto playback = SamplePlayback::make (decoded.data.begin(), decoded.data.size(), decoded.sample_rate);
    EXPECT_EQ (playback->length, 1000);
    EXPECT_EQ (playback->samples.size(), 1004);
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (playback->samples.begin(), playback->samples.size()), 1.0f);
}

TEST (SampleDecoder, EveryFrameworkFormatDecodesItsFirstChannel)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        juce::AudioFormat* format;
        const char* name;
        bool lossless;
    };

    const auto left = [] (int i) { return 0.5f * (float) std::sin (i * 0.05); };
    const auto right = [] (int i) { return 0.9f * (float) std::cos (i * 0.31); };

    // Lossless formats are written at 24 bits so the tolerance can be tight. Ogg Vorbis is lossy,
    // so it only has to match coarsely.
    for (const auto& c : { Case { &wav, "stereo.wav", true }, Case { &aiff, "stereo.aiff", true },
                           Case { &flac, "stereo.flac", true }, Case { &ogg, "stereo.ogg", false } })
    {
        const auto file = write_file (*c.format, c.name, 48000.0, 4800, { left, right }, c.lossless ? 24 : 32);
        ASSERT_TRUE (file.existsAsFile()) << c.name;

        const auto decoded = SampleDecoder::decode_file (file.getFullPathName());

        ASSERT_TRUE (decoded.loaded) << c.name;
        EXPECT_EQ (decoded.sample_rate, 48000.0) << c.name;
        // 4800 samples at 48 kHz are 0.1 s: over the 1000-sample minimum and under ten seconds, so
        // four zeros are added, giving 4804.
        ASSERT_EQ (decoded.data.size(), 4804) << c.name;

        // The left channel, scaled from its peak of 0.5 to 1.0; never the right one.
        const auto tolerance = c.lossless ? 1e-5f : 0.25f;
        float error = 0.0f;
        for (int i = 0; i < 4800; ++i)
            error = std::max (error, std::abs (decoded.data[i] - 2.0f * left (i)));
        EXPECT_LT (error, tolerance) << c.name;
    }
}

TEST (SampleDecoder, NothingIsLoadedFromWhatCannotBeRead)
{
    const auto folder = make_temp_folder ("unreadable");
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not a sound");

    // An empty path, a folder, a missing file, a text file with an audio extension and a relative
    // path: each must load nothing.
    for (const auto& path : { juce::String(), folder.getFullPathName(), folder.getChildFile ("missing.wav").getFullPathName(),
                              text.getFullPathName(), juce::String ("relative.wav") })
    {
        const auto decoded = SampleDecoder::decode_file (path);
        EXPECT_FALSE (decoded.loaded) << path;
        EXPECT_TRUE (decoded.data.isEmpty()) << path;
        // A sample rate of -1 is what an unloaded result carries.
        EXPECT_EQ (decoded.sample_rate, -1.0) << path;
    }
}

TEST (SampleDecoder, AReadFailingPartWayLoadsNothing)
{
    // 200000 constant samples, and every read that reaches sample 150000 fails. The result must
    // then be empty rather than the part read before the failure.
    MadeUpReader reader (44100.0, 200000, [] (juce::int64) { return 0.5f; }, 150000);

    const auto decoded = SampleDecoder::decode_reader (reader);

    EXPECT_FALSE (decoded.loaded);
    EXPECT_TRUE (decoded.data.isEmpty());
}

TEST (SampleDecoder, UnusableRatesLoadNothingAndUnusableValuesReadAsZero)
{
    // Zero, negative, NaN and infinite rates are each refused, even though the samples themselves
    // are fine.
    for (double rate : { 0.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity() })
    {
        MadeUpReader reader (rate, 100, [] (juce::int64) { return 0.5f; });
        EXPECT_FALSE (SampleDecoder::decode_reader (reader).loaded) << rate;
    }

    // The four values include NaN and -infinity. The finite peak is 0.5, so the scale is 2: 0.25
    // becomes 0.5, -0.5 becomes -1, and the non-finite values become 0.
    MadeUpReader reader (48000.0, 4, [] (juce::int64 i) {
        const float values[] = { std::nanf (""), 0.25f, -std::numeric_limits<float>::infinity(), -0.5f };
        return values[i];
    });

    const auto decoded = SampleDecoder::decode_reader (reader);
    ASSERT_TRUE (decoded.loaded);
    EXPECT_EQ (decoded.data[0], 0.0f);
    EXPECT_EQ (decoded.data[1], 0.5f);
    EXPECT_EQ (decoded.data[2], 0.0f);
    EXPECT_EQ (decoded.data[3], -1.0f);
}

TEST (SampleDecoder, LongFilesAreCutWhereTheRenderStopsReading)
{
    // At 100 Hz the render reaches ceil(354.02 × 100) samples, plus four for interpolation.
    const double rate = 100.0;
    const auto cap = SampleDecoder::max_stored_samples (rate);
    ASSERT_EQ (cap, 35402 + 4);

    struct Case
    {
        juce::int64 length;
        bool cut;
    };

    // Lengths just below, at and just above the cap, plus one far beyond it; only those past the
    // cap count as cut.
    for (auto c : { Case { cap - 1, false }, Case { cap, false }, Case { cap + 1, true }, Case { 10 * cap, true } })
    {
        MadeUpReader reader (rate, c.length, [] (juce::int64 i) { return (float) (i % 7) / 7.0f; });

        const auto decoded = SampleDecoder::decode_reader (reader);

        ASSERT_TRUE (decoded.loaded) << c.length;
        EXPECT_EQ (decoded.was_cut, c.cut) << c.length;
        // file_length keeps the source's full length even when the data was cut.
        EXPECT_EQ (decoded.file_length, c.length);
        EXPECT_EQ ((juce::int64) decoded.data.size(), std::min (c.length, cap)) << c.length;
        // i % 7 peaks at 6/7, so every value is divided by 6/7. At length cap the last index is
        // 35405, and 35405 % 7 = 6 gives exactly 1; at cap - 1 it gives 5/6.
        EXPECT_FLOAT_EQ (decoded.data.getLast(), (float) ((std::min (c.length, cap) - 1) % 7) / 7.0f / (6.0f / 7.0f));
    }

    // The cap grows with the rate and never exceeds what an int counts.
    EXPECT_EQ (SampleDecoder::max_stored_samples (48000.0), (juce::int64) std::ceil (354.02 * 48000.0) + 4);
    EXPECT_LE (SampleDecoder::max_stored_samples (1.0e12), (juce::int64) std::numeric_limits<int>::max());
}

TEST (SampleDecoder, PaddingReachesAThousandSamplesButNeverPastTenSeconds)
{
    struct Case
    {
        int length;
        double rate;
        int padded;
    };

    // The expected lengths follow one rule: pad to at least 1000 samples or to length plus four
    // zeros, whichever is more. Padding never reaches past ten seconds and never shortens, so 2000
    // becomes 2004, while 440998 at 44100 Hz stops at 441000.
    const Case cases[] = {
        { 0, 44100.0, 1000 },           // a readable file without samples
        { 500, 44100.0, 1000 },
        { 2000, 44100.0, 2004 },
        { 441000, 44100.0, 441000 },    // exactly 10 s: unchanged
        { 440998, 44100.0, 441000 },    // 2 samples shorter: 2 zeros
        { 500000, 44100.0, 500000 },    // longer: no zeros, no cut
        { 300, 50.0, 500 },             // 10 s at 50 Hz are 500 samples
    };

    for (const auto& c : cases)
        EXPECT_EQ (SampleDecoder::padded_length (c.length, c.rate), c.padded) << c.length << " at " << c.rate;
}

TEST (SamplePlayback, StoredDataBecomesAPlaybackWithFourTrailingZeros)
{
    juce::MemoryBlock three_floats;
    for (float x : { 0.5f, std::nanf (""), -1.0f })
        three_floats.append (&x, sizeof (float));

    struct Case
    {
        const char* name;
        juce::var data;
        double rate;
        int length;
        double expected_rate;
    };

    // Whole floats are used as they are, with their rate, and 7 bytes yield nothing. Data that is
    // not binary, or is absent, falls back to a 1000-sample playback at 44100 Hz. An unusable rate
    // gives an empty playback at 44100 Hz.
    const Case cases[] = {
        { "floats", juce::var (three_floats), 48000.0, 3, 48000.0 },
        { "not whole floats", juce::var (juce::MemoryBlock (7, true)), 48000.0, 0, 48000.0 },
        { "not binary", juce::var ("text"), 48000.0, 1000, 44100.0 },
        { "absent", juce::var(), 48000.0, 1000, 44100.0 },
        { "rate missing", juce::var (three_floats), 0.0, 0, 44100.0 },
        { "rate not a number", juce::var (three_floats), std::nan (""), 0, 44100.0 },
        { "rate infinite", juce::var (three_floats), std::numeric_limits<double>::infinity(), 0, 44100.0 },
    };

    for (const auto& c : cases)
    {
        const auto playback = SamplePlayback::from_stored_data (c.data, c.rate);
        EXPECT_EQ (playback->length, c.length) << c.name;
        EXPECT_EQ (playback->samples.size(), c.length + 4) << c.name;
        EXPECT_EQ (playback->sample_rate, c.expected_rate) << c.name;
        EXPECT_EQ (playback->start, 0) << c.name;
        // Whatever the input, no sample of the playback may be NaN or infinite.
        for (int i = 0; i < playback->samples.size(); ++i)
            ASSERT_TRUE (std::isfinite (playback->samples[i])) << c.name;
        for (int i = c.length; i < c.length + 4; ++i)
            EXPECT_EQ (playback->samples[i], 0.0f) << c.name;
    }

    // Stored data beyond the render's reach is left out.
    const auto rate = 100.0;
    const auto cap = (int) SampleDecoder::max_stored_samples (rate);
    juce::Array<float> long_data;
    // cap + 100 values at 100 Hz, of which make keeps only the first cap.
    long_data.insertMultiple (0, 0.5f, cap + 100);
    EXPECT_EQ (SamplePlayback::make (long_data.begin(), long_data.size(), rate)->length, cap);

    const auto floats = SamplePlayback::from_stored_data (juce::var (three_floats), 48000.0);
    EXPECT_EQ (floats->samples[0], 0.5f);
    // The stored NaN reads as 0 and the other values stay unscaled, unlike the decoder's output.
    EXPECT_EQ (floats->samples[1], 0.0f);
    EXPECT_EQ (floats->samples[2], -1.0f);
}

TEST (SamplePlayback, ALongLayerIsReadOnSeveralThreadsWithItsPeakAsOneThreadReadsThem)
{
    // Long enough for several threads; values that are not finite and the peak in every part.
    const int count = 9 << 20;
    // 9 × 2^20 floats, about 36 MB. The false leaves the block uninitialised, since the loop below
    // writes every byte.
    juce::MemoryBlock stored ((size_t) count * sizeof (float), false);
    auto* bytes = static_cast<juce::uint8*> (stored.getData());
    juce::Random random (7);
    std::vector<float> expected ((size_t) count + SamplePlayback::num_trailing_zeros, 0.0f);
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float x = random.nextFloat() * 1.5f - 0.75f;
        // About every millionth index holds infinity or NaN. These must read as 0 and stay out of
        // the peak.
        if (i % 1000003 == 17)
            x = i % 2 == 0 ? std::numeric_limits<float>::infinity() : std::nanf ("");
        // Random values stay within ±0.75, so this one sets the peak at 0.96875, in the final part
        // of the data.
        if (i == count - 5)
            x = -0.96875f;
        juce::uint32 bits;
        std::memcpy (&bits, &x, 4);
        // Bytes are stored little-endian, so they are swapped only on big-endian hosts.
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + 4 * (size_t) i, &bits, 4);
        expected[(size_t) i] = std::isfinite (x) ? x : 0.0f;
        peak = std::isfinite (x) ? juce::jmax (peak, std::abs (x)) : peak;
    }

    float peak_read = -1.0f;
    const auto playback = SamplePlayback::from_stored_data (juce::var (stored), 192000.0, &peak_read);
    ASSERT_EQ (playback->length, count);
    ASSERT_EQ (playback->samples.size(), count + SamplePlayback::num_trailing_zeros);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), playback->samples.begin()));
    // The peak found while reading must equal the sequential maximum exactly, and stored_peak must
    // agree when computed from the stored bytes alone.
    EXPECT_EQ (peak_read, peak);
    EXPECT_EQ (SamplePlayback::stored_peak (juce::var (stored)), peak);
    if (test::large_pages_on_advice()) // so long a layer fills large pages: advised before it was written
    {
        EXPECT_TRUE (test::in_large_page_memory (playback->samples.begin() + count / 2));
    }

    // Beyond the render's reach the values are left out, but the peak still covers them.
    float peak_of_short = -1.0f;
    // At 8000 Hz the cap is ceil(354.02 × 8000) + 4 = 2832164, below the 9437184 stored values.
    // The value at count - 5 therefore lies beyond the cap, yet it still sets the reported peak.
    const auto at_low_rate = SamplePlayback::from_stored_data (juce::var (stored), 8000.0, &peak_of_short);
    EXPECT_EQ (at_low_rate->length, (int) SampleDecoder::max_stored_samples (8000.0));
    EXPECT_EQ (peak_of_short, peak);
}
} // namespace ormo::test

namespace ormo::test
{
TEST (SampleDecoder, CutOffUncompressedFilesLoadNothing)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::AudioFormat* formats[] = { &wav, &aiff };
    const char* names[] = { "cut.wav", "cut.aiff" };
    for (int f = 0; f < 2; ++f)
    {
        SCOPED_TRACE (names[f]);
        const auto file = write_file (*formats[f], names[f], 44100.0, 4000, { pattern });
        // The intact file must load, so the refusal below comes from the cut alone.
        ASSERT_TRUE (SampleDecoder::decode_file (file.getFullPathName()).loaded);

        // The header still promises 4000 samples; the file now ends halfway through them.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // 16-bit mono samples take 2 bytes each, so the 4000 bytes dropped are 2000 samples'
        // worth.
        bytes.setSize (bytes.getSize() - 4000);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_FALSE (SampleDecoder::decode_file (file.getFullPathName()).loaded);
    }
}

TEST (SampleDecoder, RatesAboveTheHighestStoreNoMoreThanIt)
{
    // Rates above 192 kHz get the 192 kHz cap, while lower rates still scale with the rate.
    EXPECT_EQ (SampleDecoder::max_stored_samples (384000.0), SampleDecoder::max_stored_samples (192000.0));
    EXPECT_LT (SampleDecoder::max_stored_samples (96000.0), SampleDecoder::max_stored_samples (192000.0));
}
} // namespace ormo::test
