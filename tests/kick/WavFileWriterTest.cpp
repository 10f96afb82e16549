/*
 * Tests `WavFileWriter::write_mono` by writing samples and reading them back with JUCE's WAV
 * reader. Channel count, bit depth, float format, rate and values must survive the round trip. An
 * overwrite must replace a longer file entirely. Each failure must return a message naming the
 * file and leave no file behind, including a disk that fills mid-write, simulated with a file-size
 * limit. An empty returned string means success.
 */
#include "kick/WavFileWriter.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ormo;

namespace
{
// The zero defaults stay in place when the file cannot be opened, so the checks on them fail
// instead of crashing.
struct ReadBack
{
    int channels = 0;
    int bits = 0;
    bool floats = false;
    double rate = 0.0;
    std::vector<float> samples;
};

ReadBack read_wav (const juce::File& file)
{
    ReadBack out;
    juce::WavAudioFormat wav;
    // With the second argument true the reader takes the released stream and deletes it, even when
    // opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    // An unreadable file yields the empty ReadBack.
    if (reader == nullptr)
        return out;
    out.channels = (int) reader->numChannels;
    out.bits = (int) reader->bitsPerSample;
    out.floats = reader->usesFloatingPointData;
    out.rate = reader->sampleRate;
    // A single channel is enough for mono; the read takes the left channel only.
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    out.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return out;
}

} // namespace

TEST (WavFileWriter, WritesMonoAtTheRateAndDepthAskedFor)
{
    const auto folder = test::make_temp_folder ("wav-writer");
    const std::vector<float> samples { 0.0f, 0.5f, -0.25f, 1.0f, -1.0f, 0.125f, 1.0e-3f };
    struct Case
    {
        int bits;
        double rate;
        float tolerance;
    };
    // Tolerances are about two quantisation steps: 16 bits step by 1/32768 and 24 bits by about
    // 1/8.4e6. 32 bits are stored as floats and must come back exact.
    const Case cases[] = { { 16, 44100.0, 1.0f / 16384.0f }, { 24, 48000.0, 1.0f / 4.0e6f }, { 32, 96000.0, 0.0f }, { 24, 22050.0, 1.0f / 4.0e6f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bits);
        // The rate is part of the name because 24 bits occurs twice.
        const auto file = folder.getChildFile ("k" + juce::String (c.bits) + "_" + juce::String ((int) c.rate) + ".wav");
        ASSERT_EQ (WavFileWriter::write_mono (file, samples.data(), (int) samples.size(), c.rate, c.bits), "");
        const auto back = read_wav (file);
        EXPECT_EQ (back.channels, 1);
        EXPECT_EQ (back.bits, c.bits);
        EXPECT_EQ (back.floats, c.bits == 32);
        EXPECT_EQ (back.rate, c.rate);
        ASSERT_EQ (back.samples.size(), samples.size());
        // The extra 1e-6 absorbs float rounding in the exact 32-bit case.
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_NEAR (back.samples[i], samples[i], c.tolerance + 1.0e-6f) << i;
    }
}

TEST (WavFileWriter, ReplacesALongerFileWhole)
{
    const auto folder = test::make_temp_folder ("wav-replace");
    const auto file = folder.getChildFile ("k.wav");
    const std::vector<float> long_one (5000, 0.5f);
    const std::vector<float> short_one { 0.25f, -0.25f };
    ASSERT_EQ (WavFileWriter::write_mono (file, long_one.data(), (int) long_one.size(), 48000.0, 24), "");
    // The same path is written again with far fewer samples.
    ASSERT_EQ (WavFileWriter::write_mono (file, short_one.data(), (int) short_one.size(), 48000.0, 24), "");
    EXPECT_EQ (read_wav (file).samples.size(), 2u);
    // Two 24-bit samples take 6 bytes after the header, whereas the 5000-sample data alone was
    // 15000 bytes, so any leftover tail would exceed 200.
    EXPECT_LT (file.getSize(), 200) << "nothing of the longer file stays behind";
}

TEST (WavFileWriter, EveryFailureIsReportedAndLeavesNoFile)
{
    const auto folder = test::make_temp_folder ("wav-fail");
    const std::vector<float> samples (20000, 0.5f);
    // A directory with a WAV name, so that a file cannot be created at that path.
    folder.getChildFile ("folder.wav").createDirectory();
    struct Case
    {
        juce::File file;
        double rate;
        int bits;
        const char* says;
    };
    // The cases cover zero, negative, NaN and oversized rates, an unsupported depth, a folder in
    // the way and a path the system will not let be written.
    const Case cases[] = {
        { folder.getChildFile ("rate0.wav"), 0.0, 24, "invalid sample rate" },
        { folder.getChildFile ("rateneg.wav"), -48000.0, 24, "invalid sample rate" },
        { folder.getChildFile ("ratenan.wav"), std::nan (""), 24, "invalid sample rate" },
        { folder.getChildFile ("ratehuge.wav"), 1.0e12, 24, "invalid sample rate" },
        { folder.getChildFile ("bits.wav"), 48000.0, 12, "no WAV writer" },
        { folder.getChildFile ("folder.wav"), 48000.0, 24, "a folder of that name exists" },
        { juce::File ("/proc/kettrima-test.wav"), 48000.0, 24, "Can't write /proc/kettrima-test.wav - " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        const auto error = WavFileWriter::write_mono (c.file, samples.data(), (int) samples.size(), c.rate, c.bits);
        EXPECT_TRUE (error.contains (c.says)) << error;
        // Every message must name the full path, whatever the cause.
        EXPECT_TRUE (error.contains (c.file.getFullPathName())) << error;
        EXPECT_FALSE (c.file.existsAsFile());
    }
    EXPECT_TRUE (folder.getChildFile ("folder.wav").isDirectory()) << "the folder is left alone";
}

TEST (WavFileWriter, ADiskThatFillsUpMidWayFailsTheWrite)
{
    const auto file = test::make_temp_folder ("wav-full").getChildFile ("k.wav");
    // 24 bits are three bytes per sample.
    const std::vector<float> samples (20000, 0.5f); // 60000 bytes of samples after the header
    // Early while writing, or only when the last buffered bytes go out as the file closes.
    for (const rlim_t limit : { (rlim_t) 4000, (rlim_t) 60000 })
    {
        SCOPED_TRACE ((int) limit);
        juce::String error;
        {
            // The limit holds only inside this scope and is lifted before the checks. A 60000-byte
            // limit fits the sample bytes exactly, so only the header pushes the file over.
            test::ScopedFileSizeLimit scoped (limit);
            error = WavFileWriter::write_mono (file, samples.data(), (int) samples.size(), 48000.0, 24);
        }
        EXPECT_TRUE (error.startsWith ("Can't write " + file.getFullPathName() + " - ")) << error;
        // exists() rather than existsAsFile(), so that nothing at all may be left at the path.
        EXPECT_FALSE (file.exists()) << "the partial file goes";
    }
}
