/*
 * Tests that write a rendered kick to a WAV file and start an external drag of it. kick_of builds
 * a RenderedKick from raw samples, and read_back opens a written WAV and returns its channels, bit
 * depth, rate and first-channel samples. RecordingDrag replaces the real drag: it keeps each file
 * and source component and returns a preset answer. The write tests check peak normalisation,
 * cutting of trailing silence, file naming and error text. The drag_out tests check that a silent,
 * missing or unwritable kick never reaches the drag, and that the file is complete when the drag
 * starts. The last test drives the framework's own drag in a real window and needs a display.
 */
#include "editor/ExternalFileDrag.h"
#include "editor/RenderedKickFile.h"
#include "foundation/TheVST.h"
#include "kick/VornSynth.h"
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace ormo
{
namespace
{
// Copies the samples into a fresh kick; the tests pass a rate of -1 for a kick that has no usable
// rate.
RenderedKick kick_of (std::vector<float> samples, double rate = 48000.0)
{
    RenderedKick kick;
    kick.samples.addArray (samples.data(), (int) samples.size());
    kick.sample_rate = rate;
    return kick;
}

struct ReadBack
{
    int channels = 0;
    int bits = 0;
    double rate = 0.0;
    std::vector<float> samples;
};

// On a file that can't be opened as WAV this returns a zeroed ReadBack, so the caller's size
// checks fail instead of dereferencing a null reader.
ReadBack read_back (const juce::File& file)
{
    ReadBack out;
    juce::WavAudioFormat wav;
    // With true, the reader takes ownership of the stream, which is why release() hands it over.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return out;
    out.channels = (int) reader->numChannels;
    out.bits = (int) reader->bitsPerSample;
    out.rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    // The last two flags read only the reader's left channel into the one-channel buffer.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
    out.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return out;
}

// start records what drag_out asked for and returns `answer`, so a test sees the file and source
// without any real drag taking place.
struct RecordingDrag : ExternalFileDrag
{
    bool start (const juce::File& file, juce::Component* source) override
    {
        files.add (file);
        sources.add (source);
        return answer;
    }
    juce::Array<juce::File> files;
    juce::Array<juce::Component*> sources;
    bool answer = true;
};
} // namespace

// Each case gives the samples written after cutting, and a scale for an exact per-sample check; a
// scale of 0 skips that check and only the peak of 1 is tested.
TEST (RenderedKickFile, NormalisedToItsPeakAndCutAfterItsLastSoundAtTheKicksRate)
{
    const auto folder = test::make_temp_folder ("Rendered Kicks");
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        double rate;
        size_t written;
        float scale;
    };
    // Samples 0 to 1999 hold a 0.25 sine with a 0.001 offset, and 1000 zeros follow, so cutting
    // must leave exactly 2000.
    std::vector<float> with_zeros (3000, 0.0f);
    for (size_t i = 0; i < 2000; ++i)
        with_zeros[i] = 0.25f * std::sin ((float) i * 0.05f) + (i == 100 ? 0.0f : 0.001f);
    // This zero lies before the last sound, so cutting must keep it.
    with_zeros[100] = 0.0f; // a zero inside stays
    std::vector<float> tiny_tail = with_zeros;
    // A single 1e-9 at the very end still counts as sound here, so all 3000 samples are written.
    tiny_tail[2999] = 1.0e-9f;
    const Case cases[] = {
        { "peak 0.25, 1000 trailing zeros", with_zeros, 48000.0, 2000, 0.0f },
        { "a tiny tail is kept", tiny_tail, 44100.0, 3000, 0.0f },
        { "peak 0.25 at the start", { 0.25f, -0.125f, 0.0625f }, 96000.0, 3, 4.0f },
        { "negative peak", { 0.1f, -0.5f, 0.25f, 0.0f }, 22050.0, 3, 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto written = RenderedKickFile::write (kick_of (c.samples, c.rate), folder, "Kick");
        ASSERT_EQ (written.error, "");
        const auto back = read_back (written.file);
        // Each written file is deleted at once, so every case leaves the folder as it found it.
        written.file.deleteFile();
        EXPECT_EQ (back.channels, 1);
        EXPECT_EQ (back.bits, 24);
        EXPECT_EQ (back.rate, c.rate);
        ASSERT_EQ (back.samples.size(), c.written);
        float peak = 0.0f;
        for (auto s : back.samples)
            peak = std::max (peak, std::abs (s));
        EXPECT_NEAR (peak, 1.0f, 1.0e-6f);
        if (c.scale > 0.0f)
        {
            for (size_t i = 0; i < c.written; ++i)
                EXPECT_NEAR (back.samples[i], c.samples[i] * c.scale, 1.0e-6f) << i;
        }
    }
}

TEST (RenderedKickFile, NamesCountOnAndStayInTheFolder)
{
    const auto folder = test::make_temp_folder ("Rendered Kicks");
    const auto kick = kick_of ({ 0.5f, -0.5f });
    // The name is the given base plus "_" and ".wav"; a repeat adds 2, then 3. "." and ".." come
    // out as plain file names inside the folder and never act as path steps.
    const std::pair<const char*, const char*> presses[] = {
        { "Kick", "Kick_.wav" },   { "Kick", "Kick_2.wav" },     { "Kick", "Kick_3.wav" },     { "PRESET", "PRESET_.wav" },
        { "..", ".._.wav" },       { ".", "._.wav" },            { "~root", "~root_.wav" },    { "Kick 1.5", "Kick 1.5_.wav" },
    };
    for (const auto& [name, file_name] : presses)
    {
        const auto written = RenderedKickFile::write (kick, folder, name);
        EXPECT_EQ (written.error, "") << name;
        EXPECT_EQ (written.file.getParentDirectory(), folder) << name;
        EXPECT_EQ (written.file.getFileName(), file_name) << name;
        EXPECT_TRUE (written.file.existsAsFile()) << name;
    }
    // Names that start with a dot are hidden files, so they are counted by a second pattern: one
    // entry per press, 8 in all.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                   + folder.getNumberOfChildFiles (juce::File::findFiles, ".*"),
               8) << "nothing was written outside the folder";
}

TEST (RenderedKickFile, NothingToWriteOrAFolderThatTakesNothingStartsNoDrag)
{
    RecordingDrag drag;
    juce::StringArray errors;
    const auto report = [&] (const juce::String& e) { errors.add (e); };
    juce::Component logo;

    // A silent kick, as before the host prepared the plug-in, and no kick at all.
    const auto silent = kick_of (std::vector<float> (100, 0.0f), -1.0);
    EXPECT_EQ (RenderedKickFile::drag_out (&silent, "Kick", drag, &logo, report).getFullPathName(), "");
    EXPECT_EQ (RenderedKickFile::drag_out (nullptr, "Kick", drag, &logo, report).getFullPathName(), "");
    EXPECT_TRUE (drag.files.isEmpty());
    EXPECT_TRUE (errors.isEmpty()) << "a silent kick is no error";
    EXPECT_EQ (TheVST::get_rendered_files_dir().getNumberOfChildFiles (juce::File::findFiles), 0);

    // A folder that takes no file: an error, no file, no drag.
    const auto written = RenderedKickFile::write (kick_of ({ 0.5f }), juce::File ("/proc"), "Kick");
    EXPECT_EQ (written.file.getFullPathName(), "");
    EXPECT_TRUE (written.error.startsWith ("Can't write /proc/Kick_.wav - ")) << written.error;
    EXPECT_FALSE (juce::File ("/proc/Kick_.wav").exists());

    // A sounding kick without a rate a WAV file can hold.
    const auto no_rate = kick_of ({ 0.5f }, -1.0);
    EXPECT_EQ (RenderedKickFile::drag_out (&no_rate, "Kick", drag, &logo, report).getFullPathName(), "");
    // Exactly one error shows that both silent cases above reported nothing, while a sounding kick
    // with no valid rate is reported.
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].contains ("invalid sample rate")) << errors[0];
    EXPECT_TRUE (drag.files.isEmpty());
}

TEST (RenderedKickFile, APressWritesIntoRenderedKicksAndDragsFromTheLogo)
{
    RecordingDrag drag;
    juce::Component logo;
    juce::StringArray errors;
    const auto kick = kick_of ({ 0.1f, 0.2f, 0.0f });
    const auto file = RenderedKickFile::drag_out (&kick, "Kick", drag, &logo, [&] (const juce::String& e) { errors.add (e); });
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_EQ (file.getParentDirectory(), TheVST::get_rendered_files_dir());
    ASSERT_EQ (drag.files.size(), 1);
    EXPECT_EQ (drag.files[0], file);
    EXPECT_EQ (drag.sources[0], &logo);
    // The trailing zero is cut, leaving 2 samples. The file reads back whole at this point, after
    // start was recorded, so the write finished before the drag began.
    EXPECT_EQ (read_back (file).samples.size(), 2u) << "the file is whole when the drag starts";
    file.deleteFile();
}

TEST (ExternalFileDrag, TheFrameworksDragStartsOnceFromAPressedShownComponent)
{
    KETTRIMA_NEEDS_DISPLAY();
    const auto folder = test::make_temp_folder ("drag").getChildFile ("Rendered Kicks");
    folder.createDirectory();
    const auto file = folder.getChildFile ("Kick_.wav");
    file.replaceWithText ("RIFF");
    EXPECT_TRUE (FrameworkExternalFileDrag::address_of (file).endsWith ("/Rendered%20Kicks/Kick_.wav"));
    EXPECT_TRUE (FrameworkExternalFileDrag::address_of (file).startsWith ("file:///"));

    FrameworkExternalFileDrag drag;
    juce::Component logo;
    // Before the component is shown, and with no component at all, start refuses.
    EXPECT_FALSE (drag.start (file, &logo)) << "a component on no window starts nothing";
    EXPECT_FALSE (drag.start (file, nullptr));

    test::TestWindow window (logo, 200, 100);
    window.press ({ 50, 50 });
    // Only after a press inside the shown window does one drag start; a second call while it runs
    // is refused, and the release ends the press.
    EXPECT_TRUE (drag.start (file, &logo));
    EXPECT_FALSE (drag.start (file, &logo)) << "one drag at a time";
    window.release ({ 50, 50 });
}
} // namespace ormo
