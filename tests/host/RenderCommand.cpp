/*
 * Implements the render command. It loads a plug-in bundle and plays one note at a checked sample
 * rate. It cuts channel 0 after its last non-zero sample and writes that as a mono 24-bit WAV,
 * then prints the path, length, estimated pitch and KickSound's description. Every failure goes
 * through fail, so the caller gets 1 and a message on stderr, and gets 0 only after all output is
 * printed.
 */
#include "RenderCommand.h"

#include "HostedPlugin.h"
#include "kick/render/PitchEstimator.h"
#include "support/KickSound.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace ormo::test
{
namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "%s\n", message.toRawUTF8());
    return 1;
}

bool write_wav (const juce::File& file, const juce::Array<float>& samples, double rate)
{
    // A JUCE file output stream appends to an existing file, so the old file is removed first to
    // keep an earlier render out of this WAV.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // When no writer is made, the stream stays owned by the unique_ptr and is freed there; it is
    // released only once a writer exists.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    const float* channels[] = { samples.begin() };
    return writer->writeFromFloatArrays (channels, 1, samples.size());
}
} // namespace

int run_render_command (const juce::StringArray& args)
{
    if (args.size() < 3)
        return fail ("usage: kettrima_host render <bundle.vst3> <output.wav> [sample rate]");

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    const auto wav_file = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);
    const double rate = args.size() > 3 ? args[3].getDoubleValue() : 48000.0;
    // Written as a negation so that NaN is refused as well; a non-numeric argument parses as 0 and
    // fails the check.
    if (! (rate >= 8000.0 && rate <= 384000.0))
        return fail ("the sample rate must lie between 8000 and 384000 Hz");

    HostedPlugin plugin (bundle);
    if (! plugin.loaded())
        return fail ("could not load " + bundle.getFullPathName() + ": " + plugin.error);

    plugin.prepare (rate);

    // The longest kick is 11 s and one sample; a little more shows that it ended.
    const int length = (int) (11.5 * rate);
    const auto note = plugin.play_note_until (length, [] (const auto& out) { return last_non_zero (out, 0) >= 0; }, 20000);

    const int last = last_non_zero (note, 0);
    if (last < 0)
        return fail ("the start-up kick is silent: is the factory content installed?");

    // Keeps samples 0..last of channel 0: with last at 47999 and a rate of 48000, that is 48000
    // samples, printed as 1.000 s.
    juce::Array<float> kick (note.getReadPointer (0), last + 1);
    if (! write_wav (wav_file, kick, rate))
        return fail ("could not write " + wav_file.getFullPathName());

    const auto hz = PitchEstimator::estimate (kick, rate);
    std::printf ("%s\n", wav_file.getFullPathName().toRawUTF8());
    std::printf ("length: %d samples (%.3f s at %.0f Hz)\n", kick.size(), kick.size() / rate, rate);
    std::printf ("pitch: %s, %s Hz\n", PitchEstimator::note_text (hz).toRawUTF8(), PitchEstimator::hz_text (hz).toRawUTF8());
    std::printf ("sound: %s\n", KickSound::measure (kick.begin(), kick.size(), rate).describe().toRawUTF8());
    return 0;
}
} // namespace ormo::test
