#include "kick/WavFileWriter.h"

#include <cmath>
#include <memory>

namespace ormo
{
namespace
{
/** What the stream saw, still readable after the writer (and with it the stream) is gone. */
struct StreamOutcome
{
    juce::Result result = juce::Result::ok();
    /** The furthest byte written: the size the file must have once it is closed. */
    juce::int64 end = 0;
};

/** The file stream the WAV writer owns, recording any failure. A write that the
    disk takes only in part is no error to the framework's stream, so the caller
    also compares the closed file's size with the furthest byte written. */
class CheckedFileStream : public juce::OutputStream
{
public:
    CheckedFileStream (const juce::File& file, std::shared_ptr<StreamOutcome> status)
        : _inner (file, WavFileWriter::buffer_bytes), _status (std::move (status))
    {
        _note (_inner.getStatus());
    }

    ~CheckedFileStream() override { flush(); }

    bool opened_ok() const { return _inner.openedOk(); }

    /** Empties an existing file; the writer writes from its start. */
    bool truncate()
    {
        const bool ok = _inner.setPosition (0) && _inner.truncate().wasOk();
        if (! ok)
            _fail ("could not empty the file");
        return ok;
    }

    void flush() override
    {
        _inner.flush();
        _note (_inner.getStatus());
    }

    bool setPosition (juce::int64 position) override
    {
        const bool ok = _inner.setPosition (position); // flushes what it buffered first
        _note (_inner.getStatus());
        if (! ok)
            _fail ("could not seek in the file");
        return ok;
    }

    juce::int64 getPosition() override { return _inner.getPosition(); }

    bool write (const void* data, size_t bytes) override
    {
        const bool ok = _inner.write (data, bytes);
        _status->end = juce::jmax (_status->end, _inner.getPosition());
        _note (_inner.getStatus());
        if (! ok)
            _fail ("could not write");
        return ok;
    }

private:
    void _note (const juce::Result& result)
    {
        if (result.failed())
            _fail (result.getErrorMessage());
    }

    void _fail (const juce::String& why)
    {
        if (_status->result.wasOk())
            _status->result = juce::Result::fail (why);
    }

    juce::FileOutputStream _inner;
    std::shared_ptr<StreamOutcome> _status;
};
} // namespace

bool WavFileWriter::is_writable_rate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= 1.0 && rate <= 2147483647.0;
}

juce::String WavFileWriter::write_mono (const juce::File& file, const float* samples, int count, double sample_rate, int bits_per_sample)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return "Can't write a WAV file without a name";
    if (! is_writable_rate (sample_rate))
        return "Can't write " + path + " - invalid sample rate " + juce::String (sample_rate);
    if (count < 0 || (count > 0 && samples == nullptr))
        return "Can't write " + path + " - no samples";
    if (file.isDirectory())
        return "Can't write " + path + " - a folder of that name exists";

    auto status = std::make_shared<StreamOutcome>();
    auto stream = std::make_unique<CheckedFileStream> (file, status);
    if (! stream->opened_ok())
        return "Can't write " + path + " - " + status->result.getErrorMessage();

    const auto fail = [&] (const juce::String& why) {
        file.deleteFile();
        return "Can't write " + path + " - " + why;
    };

    if (! stream->truncate())
    {
        stream.reset();
        return fail (status->result.getErrorMessage());
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sample_rate, juce::AudioChannelSet::mono(), bits_per_sample, {}, 0));
    if (writer == nullptr)
    {
        stream.reset(); // the format did not take the stream
        return fail ("no WAV writer for " + juce::String (bits_per_sample) + " bits");
    }
    stream.release(); // the writer owns and closes it

    const float* channels[] = { samples };
    bool ok = count == 0 || writer->writeFromFloatArrays (channels, 1, count);
    ok = writer->flush() && ok;
    writer.reset(); // completes the header and closes the file
    if (status->result.failed())
        return fail (status->result.getErrorMessage());
    if (! ok)
        return fail ("could not write the samples");
    if (file.getSize() != status->end)
        return fail ("the disk took only " + juce::String (file.getSize()) + " of " + juce::String (status->end) + " bytes");
    return {};
}
} // namespace ormo
