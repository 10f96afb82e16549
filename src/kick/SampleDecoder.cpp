#include "kick/SampleDecoder.h"

#include "kick/SamplePlayback.h"

#include <cmath>
#include <limits>

namespace ormo
{
namespace
{
    /** Passes reads through and notes when one delivered fewer bytes than asked: an
        uncompressed reader only asks for bytes its header promised, so a short read
        means the file ends before its sample data does. */
    class ShortReadDetector : public juce::InputStream
    {
    public:
        explicit ShortReadDetector (std::unique_ptr<juce::InputStream> source) : _source (std::move (source)) {}

        int read (void* dest, int num_bytes) override
        {
            const int got = _source->read (dest, num_bytes);
            if (got < num_bytes)
                short_read = true;
            return got;
        }
        juce::int64 getTotalLength() override { return _source->getTotalLength(); }
        bool isExhausted() override { return _source->isExhausted(); }
        juce::int64 getPosition() override { return _source->getPosition(); }
        bool setPosition (juce::int64 pos) override { return _source->setPosition (pos); }

        bool short_read = false;

    private:
        std::unique_ptr<juce::InputStream> _source;
    };
} // namespace

juce::int64 SampleDecoder::max_stored_samples (double rate)
{
    // The stored count must stay an int, with room for the playback's trailing zeros.
    constexpr auto int_limit = (juce::int64) std::numeric_limits<int>::max() - 2 * SamplePlayback::num_trailing_zeros;

    if (! SamplePlayback::is_playable_rate (rate))
        return 0;

    // Above the highest common rate the stored count stays that of the highest rate,
    // so that every state the plug-in writes stays within the size it reads back.
    const auto reachable = std::ceil (max_readable_seconds * juce::jmin (rate, highest_stored_rate));

    if (reachable >= (double) int_limit)
        return int_limit;

    return juce::jmin (int_limit, (juce::int64) reachable + SamplePlayback::num_trailing_zeros);
}

int SampleDecoder::padded_length (int decoded_length, double rate)
{
    const auto ten_seconds = std::trunc (10.0 * rate);
    const auto wanted = (double) juce::jmax (decoded_length, 996) + 4.0;
    const auto target = juce::jmin (wanted, ten_seconds);
    return target > (double) decoded_length ? (int) target : decoded_length;
}

DecodedSample SampleDecoder::decode_file (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    // A relative path names nothing: only absolute paths are looked up.
    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);

    if (! file.existsAsFile())
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = file.createInputStream();
        if (stream == nullptr)
            return {};

        // Uncompressed formats zero-fill what a cut-off file lacks and report success;
        // such a file is "nothing loaded", not a padded sample.
        const bool uncompressed = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr
                                  || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
        auto* detector = uncompressed ? new ShortReadDetector (std::move (stream)) : nullptr;
        juce::InputStream* source = detector != nullptr ? static_cast<juce::InputStream*> (detector) : stream.release();
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (source, true));
        if (reader == nullptr)
            continue;

        if (detector != nullptr)
            detector->short_read = false; // header parsing may read to the end
        auto result = decode_reader (*reader);
        if (detector != nullptr && detector->short_read)
            return {};
        return result;
    }

    // No format claims the extension: let the manager try every format on the content.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    return decode_reader (*reader);
}

DecodedSample SampleDecoder::decode_reader (juce::AudioFormatReader& reader)
{
    DecodedSample result;
    const auto rate = reader.sampleRate;

    // A rate that is not a finite positive number would play as an empty layer anyway.
    if (! SamplePlayback::is_playable_rate (rate) || reader.numChannels < 1)
        return result;

    result.file_length = juce::jmax ((juce::int64) 0, reader.lengthInSamples);
    const auto cap = max_stored_samples (rate);
    const auto length = (int) juce::jmin (result.file_length, cap);

    juce::Array<float> data;
    int done = 0;

    while (done < length)
    {
        const auto this_time = juce::jmin (read_chunk, length - done);
        data.resize (done + this_time);
        float* dest = data.getRawDataPointer() + done;

        if (! reader.read (&dest, 1, done, this_time))
            return result;

        done += this_time;
    }

    // Values that are not finite read as 0 and must not take part in the peak.
    float peak = 0.0f;

    for (auto& x : data)
    {
        if (! std::isfinite (x))
            x = 0.0f;

        peak = juce::jmax (peak, std::abs (x));
    }

    if (peak > 0.0f)
    {
        const auto scale = 1.0f / peak;

        if (! juce::approximatelyEqual (scale, 1.0f))
            juce::FloatVectorOperations::multiply (data.getRawDataPointer(), scale, data.size());
    }

    const auto padded = padded_length (length, rate);
    data.insertMultiple (length, 0.0f, padded - length);

    result.loaded = true;
    result.was_cut = result.file_length > (juce::int64) length;
    result.sample_rate = rate;
    result.data = std::move (data);
    return result;
}
} // namespace ormo
