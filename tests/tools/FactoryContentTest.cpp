// The factory content as the install leaves it: every factory patch loaded through
// the plug-in's own load path and played through its render at the common host
// rates, the factory sample folders as the layer menu offers them, the manuals, and
// installing again over older content.

#include "FactoryManuals.h"

#include "editor/Manual.h"
#include "foundation/FileHelper.h"
#include "foundation/TheVST.h"
#include "kick/VornModel.h"
#include "kick/VornProcessor.h"
#include "support/KickSound.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#ifndef KETTRIMA_FACTORY_TOOL
 #error "KETTRIMA_FACTORY_TOOL must come from the build"
#endif

namespace ormo::test
{
namespace
{
/** Runs the factory content tool into the folder, as the install script does; the
    tool's output when it failed. */
juce::String install_into (const juce::File& folder)
{
    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray { KETTRIMA_FACTORY_TOOL, folder.getFullPathName() }))
        return juce::String ("cannot start ") + KETTRIMA_FACTORY_TOOL;
    const auto output = tool.readAllProcessOutput();
    const auto code = tool.getExitCode();
    // An empty string means success, which SetUp and the reinstall test check; only the last 2000
    // characters of the output are kept for the message.
    return code == 0 ? juce::String() : "the tool ended with " + juce::String (code) + ":\n" + output.getLastCharacters (2000);
}

/** Every file below the folder by its path relative to it, with its bytes. */
std::map<juce::String, juce::MemoryBlock> files_below (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        file.loadFileAsData (files[file.getRelativePathFrom (folder)]);
    return files;
}

void write_text (const juce::File& file, const juce::String& text)
{
    // A failed ASSERT in a void helper ends only this helper; the calling test goes on.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (text));
}

std::unique_ptr<VornProcessor> make_processor()
{
    // dynamic_cast gives null when the filter is of another type; callers check for that.
    return std::unique_ptr<VornProcessor> (dynamic_cast<VornProcessor*> (createPluginFilter()));
}

/** One note from the first sample, the left channel of `seconds` of output at the rate,
    after the render that the preparation asked for. */
std::vector<float> play_kick (VornProcessor& processor, double rate, double seconds)
{
    constexpr int block = 512;
    processor.prepareToPlay (rate, block);
    auto& synth = *processor.model->synth;
    synth.check_and_update_if_needed();
    // After the rate change, the synth's newest kick must be rendered at this rate, or the samples
    // below would be at the old one.
    EXPECT_EQ (synth.get_newest_kick()->sample_rate, rate);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    // Whole blocks only, so the output rounds up to 512 samples: 2 s at 44100 Hz is 88200 samples,
    // 173 blocks, 88576 samples.
    for (int done = 0; done < (int) (seconds * rate); done += block)
    {
        juce::MidiBuffer midi;
        // One note-on, velocity 127, at the first sample of the first block only.
        if (done == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        // Each block starts from silence instead of the previous block's output.
        buffer.clear();
        processor.processBlock (buffer, midi);
        // Only the left channel is kept.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}

class FactoryContent : public ::testing::Test
{
protected:
    // The content is installed once for the whole suite into the plug-in's static data folder;
    // SetUp then fails each test when that install failed.
    static void SetUpTestSuite() { install_error = install_into (TheVST::get_plugin_static_data_dir()); }

    void SetUp() override { ASSERT_TRUE (install_error.isEmpty()) << install_error; }

    static juce::File installed() { return TheVST::get_plugin_static_data_dir(); }

    static inline juce::String install_error;
};

/** The energy of the samples' part above `from_hz` (a fourth-order Butterworth
    high-pass) in their first `seconds`, in dB (amplitude squared times seconds, so
    that every rate measures the same sound alike). */
double energy_above_db (const std::vector<float>& samples, double rate, double from_hz, double seconds)
{
    juce::IIRFilter first, second;
    // Two biquads with these Q values cascade to a fourth-order Butterworth high-pass.
    first.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, from_hz, 0.5412));
    second.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, from_hz, 1.3066));
    double energy = 0.0;
    // Never reads past the samples given.
    const auto n = juce::jmin (samples.size(), (size_t) std::lround (seconds * rate));
    for (size_t i = 0; i < n; ++i)
    {
        const double x = second.processSingleSampleRaw (first.processSingleSampleRaw (samples[i]));
        energy += x * x;
    }
    // Dividing by the rate makes the sum amplitude squared times seconds, so equal sounds measure
    // alike at every rate; the 1e-30 keeps the logarithm finite on silence, about -300 dB.
    return 10.0 * std::log10 (energy / rate + 1.0e-30);
}

/** What each factory patch is meant to be, by the time it sounds (until -60 dBFS). */
struct PatchCharacter
{
    const char* patch; // below "Factory Patches", without the patch extension
    // Inclusive bounds on sounding_seconds, checked with GE and LE below.
    double shortest_seconds;
    double longest_seconds;
};

// Must name every installed patch exactly once, as the first test compares both lists.
const PatchCharacter characters[] = {
    { "INIT", 0.45, 0.65 },
    { "Punchy/Tight", 0.2, 0.35 },
    { "Punchy/Clicky", 0.3, 0.55 },
    { "Punchy/Knock", 0.3, 0.5 },
    { "Punchy/Punch", 0.45, 0.65 },
    { "Deep/Long Sub", 1.2, 1.7 },
    { "Deep/Boom", 0.8, 1.2 },
    { "Deep/Soft", 0.5, 0.8 },
    { "Dirty/Distorted", 0.4, 0.6 },
    { "Dirty/Hard Clip", 0.45, 0.65 },
    { "Dirty/Growl", 0.9, 1.3 },
};
} // namespace

TEST_F (FactoryContent, EveryPatchPlaysAFinishedKickAtEveryHostRate)
{
    const auto patches = installed().getChildFile ("Factory Patches");
    juce::StringArray found, expected;
    // Recursive, with each name relative and without extension, so it reads like the table's
    // "Punchy/Tight".
    for (const auto& file : patches.findChildFiles (juce::File::findFiles, true, "*" + TheVST::_preset_suffix))
        found.add (file.withFileExtension ({}).getRelativePathFrom (patches));
    for (const auto& character : characters)
        expected.add (character.patch);
    // Both lists are sorted, so the order in which files are found does not matter.
    found.sort (false);
    expected.sort (false);
    EXPECT_EQ (found, expected) << "every installed patch has its character here";

    auto processor = make_processor();
    ASSERT_NE (processor, nullptr);
    // One processor plays every patch at every rate; each patch is loaded through its state.
    auto& state = *processor->model->the_state;

    for (const auto& character : characters)
    {
        SCOPED_TRACE (character.patch);
        const auto file = patches.getChildFile (juce::String (character.patch) + TheVST::_preset_suffix);
        ASSERT_TRUE (state.set_plugin_state_from_file (file, true, true, {}));
        EXPECT_EQ (state.get_patch_name(), file.getFileNameWithoutExtension());

        for (const double rate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (rate);
            // Two seconds leave room for the longest bound in the table, 1.7 s.
            const auto kick = play_kick (*processor, rate, 2.0);
            const auto sound = KickSound::measure (kick.data(), (int) kick.size(), rate);
            // Printed even when the checks pass, so every figure is in the run's output.
            std::printf ("%-16s %6.0f Hz: %s\n", character.patch, rate, sound.describe().toRawUTF8());

            EXPECT_GE (sound.peak_db, -6.0) << sound.describe();
            EXPECT_LE (sound.peak_db, -1.0) << sound.describe();
            EXPECT_GT (sound.deepest_dip_db, -30.0) << sound.describe();
            // end_hz is 0 when no half period ends by 60 ms; requiring a pitch here also keeps the
            // next check from passing on two zeros.
            EXPECT_GT (sound.end_hz, 0.0) << sound.describe();
            // For example, an end of 50 Hz needs a start of at least 62.5 Hz.
            EXPECT_GE (sound.start_hz, 1.25 * sound.end_hz) << "a clear downward sweep: " << sound.describe();
            EXPECT_GE (sound.sounding_seconds, character.shortest_seconds) << sound.describe();
            EXPECT_LE (sound.sounding_seconds, character.longest_seconds) << sound.describe();
            // "?" stands for no pitch estimate.
            EXPECT_NE (sound.note, "?") << sound.describe();
        }
    }
}

TEST (EnergyAbove, CountsWhatLiesAboveTheEdgeAndAlmostNothingBelow)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        const auto sine = [rate] (double hz) {
            // 10 ms: 441 samples at 44100 Hz, 960 at 96000 Hz.
            std::vector<float> s ((size_t) (0.01 * rate));
            for (size_t i = 0; i < s.size(); ++i)
                s[i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate));
            return s;
        };
        // 10 ms of a sine of amplitude 0.5: 0.125 * 0.01, -29 dB.
        EXPECT_NEAR (energy_above_db (sine (6000.0), rate, 2000.0, 0.01), -29.0, 0.5) << rate;
        // 150 Hz lies almost four octaves below the edge; what passes is mostly the filter's
        // answer to the sine's sudden start, hence a bound 40 dB down rather than silence.
        EXPECT_LT (energy_above_db (sine (150.0), rate, 2000.0, 0.01), -29.0 - 40.0) << rate << ": only the start of the sine";
        // Half the time gives half the energy, 3 dB less: 0.125 * 0.005 is about -32 dB.
        EXPECT_NEAR (energy_above_db (sine (6000.0), rate, 2000.0, 0.005), -32.0, 0.5) << "only the first 5 ms";
    }
}

TEST_F (FactoryContent, ClickyHasAClickThatTightHasNot)
{
    auto processor = make_processor();
    ASSERT_NE (processor, nullptr);
    auto& state = *processor->model->the_state;
    const auto patches = installed().getChildFile ("Factory Patches");

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // Index 0 holds Tight, index 1 Clicky.
        double click_db[2] = {};
        for (const int i : { 0, 1 })
        {
            const auto file = patches.getChildFile (juce::String (i == 0 ? "Punchy/Tight" : "Punchy/Clicky") + TheVST::_preset_suffix);
            ASSERT_TRUE (state.set_plugin_state_from_file (file, true, true, {}));
            // 50 ms are rendered, and the energy above 2 kHz is taken over the first 10 ms.
            click_db[i] = energy_above_db (play_kick (*processor, rate, 0.05), rate, 2000.0, 0.01);
        }
        std::printf ("above 2 kHz in the first 10 ms at %.0f Hz: Tight %.1f dB, Clicky %.1f dB\n", rate, click_db[0], click_db[1]);
        // 10 dB more means at least ten times the energy.
        EXPECT_GE (click_db[1], click_db[0] + 10.0);
    }
}

TEST_F (FactoryContent, SampleFoldersOfferNormalisedCleanSamplesForEveryLayer)
{
    const auto folders = FileHelper::find_child_dirs (installed().getChildFile ("Samples"));
    EXPECT_GE (folders.size(), 2);

    juce::WavAudioFormat wav;
    for (const auto& folder : folders)
        for (const auto* layer : { "Transient", "Body", "Tail" })
        {
            SCOPED_TRACE (folder.getFileName() + "/" + layer);
            const auto files = FileHelper::find_all_files_in_dir_matching_extensions (folder.getChildFile (layer), false, { ".wav" });
            // Searched only directly in the layer folder, not below it.
            EXPECT_GE (files.size(), 4);

            for (const auto& file : files)
            {
                SCOPED_TRACE (file.getFileName());
                // The reader takes the released stream over, and the true argument has the stream
                // deleted when opening fails.
                std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
                ASSERT_NE (reader, nullptr);
                EXPECT_EQ (reader->numChannels, 1u);
                EXPECT_EQ (reader->sampleRate, 48000.0);
                // At least two samples, so the first and last checked below are different samples.
                ASSERT_GT (reader->lengthInSamples, 1);

                juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
                ASSERT_TRUE (reader->read (&samples, 0, samples.getNumSamples(), 0, true, false));
                const auto peak = samples.getMagnitude (0, 0, samples.getNumSamples());
                // Normalised to full scale: the peak lies in (0.999, 1.0].
                EXPECT_GT (peak, 0.999f);
                EXPECT_LE (peak, 1.0f);
                // No click: the sample starts and ends at rest.
                EXPECT_LT (std::abs (samples.getSample (0, 0)), 0.01f);
                EXPECT_LT (std::abs (samples.getSample (0, samples.getNumSamples() - 1)), 0.01f);
            }
        }
}

/** The manuals' fixed creation date as a PDF date writes it, in UTC. */
std::string fixed_creation_date()
{
    // The creation date is seconds since the epoch written as decimal text.
    const auto seconds = (std::time_t) std::atoll (factory::FactoryManuals::creation_date);
    std::tm utc {};
    // Converted in UTC, so the machine's time zone does not change the result.
    gmtime_r (&seconds, &utc);
    char text[32];
    // Fourteen digits, year first down to seconds, as a PDF date starts.
    std::strftime (text, sizeof (text), "%Y%m%d%H%M%S", &utc);
    return text;
}

/** The page count that the document's page tree states (the /Count of its /Pages
    dictionary); -1 when there is none. */
int stated_page_count (const std::string& pdf)
{
    const auto pages = pdf.find ("/Type /Pages");
    // Goes back from the first "/Type /Pages" to the start of the object that holds it.
    const auto object = pages == std::string::npos ? std::string::npos : pdf.rfind (" obj", pages);
    const auto count = object == std::string::npos ? std::string::npos : pdf.find ("/Count ", object);
    // Only a /Count that lies between the object's start and "/Type /Pages" is taken.
    if (count == std::string::npos || count > pages)
        return -1;
    // The 7 skips "/Count " and atoi reads the digits after it.
    return std::atoi (pdf.c_str() + count + 7);
}

TEST_F (FactoryContent, ManualsAreA4PdfDocumentsOfSeveralPagesWhereTheEditorLooks)
{
    for (const auto* language : { "en", "de" })
    {
        const auto file = Manual::file_for (language);
        SCOPED_TRACE (file.getFullPathName());
        // The editor's manual files must lie directly in the installed folder.
        ASSERT_EQ (file.getParentDirectory(), installed());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const std::string pdf (static_cast<const char*> (bytes.getData()), bytes.getSize());

        // rfind from position 0 matches only when the file begins with "%PDF-".
        EXPECT_EQ (pdf.rfind ("%PDF-", 0), 0u);
        EXPECT_NE (pdf.rfind ("%%EOF"), std::string::npos);
        const auto pages = factory::FactoryManuals::count_pages (bytes);
        EXPECT_GE (pages, 5) << "several pages";
        EXPECT_EQ (pages, stated_page_count (pdf));
        // 595 by 842 points is A4.
        EXPECT_NE (pdf.find ("/MediaBox [0 0 595 842"), std::string::npos) << "A4, whatever the machine's default paper";
        EXPECT_EQ (factory::FactoryManuals::title_of (bytes), file.getFileNameWithoutExtension()) << "each file holds its own language";
        // A fixed date keeps two installs' manuals byte for byte alike, which the reinstall test
        // relies on.
        EXPECT_NE (pdf.find ("/CreationDate (D:" + fixed_creation_date()), std::string::npos) << "no date of the run";
        EXPECT_EQ (factory::FactoryManuals::fonts_not_embedded (bytes), juce::StringArray())
            << "a reader without the base fonts would set other widths";
        EXPECT_NE (pdf.find ("/BaseFont /Helvetica-Oblique"), std::string::npos) << "the italic of the references is among them";
    }
}

TEST (FactoryManualFonts, ThoseWithoutAFileInTheirDictionaryAreNamed)
{
    // Font dictionaries as groff's PDF device writes them, the descriptor inside: the
    // second and the third name no file: the one after them is the fourth's.
    const std::string pdf = "5 0 obj << /BaseFont /Helvetica-Bold /FontDescriptor << /FontName /Helvetica-Bold\n"
                            "/FontFile 8 0 R >> >>\nendobj\n"
                            "10 0 obj << /BaseFont /Helvetica /FontDescriptor << /FontName /Helvetica >> >>\nendobj\n"
                            "12 0 obj << /BaseFont /Courier >>\nendobj\n"
                            "14 0 obj << /BaseFont /Symbol /FontDescriptor << /FontFile 15 0 R >> >>\nendobj\n";
    const juce::MemoryBlock bytes (pdf.data(), pdf.size());
    // Helvetica-Bold and Symbol name a font file and are left out; the two others come in the
    // order they stand.
    EXPECT_EQ (factory::FactoryManuals::fonts_not_embedded (bytes), juce::StringArray ({ "Helvetica", "Courier" }));
}

TEST_F (FactoryContent, InstallingOverOlderContentWritesTheSameFactoryFilesAndKeepsTheUsersOwn)
{
    // A second install target in its own temporary folder, apart from the suite's install.
    const auto older = make_temp_folder ("older").getChildFile ("Application Support/Quilmora/Kettrima");

    // An older factory content with files this one no longer has, and what the user
    // and the installed packs keep in the same folder.
    write_text (older.getChildFile ("Factory Patches/INIT.Kettrima"), "older start-up patch");
    write_text (older.getChildFile ("Factory Patches/Retired/Old.Kettrima"), "older factory patch");
    write_text (older.getChildFile ("Samples/Factory/Transient/Click.wav"), "older factory sample");
    write_text (older.getChildFile ("User Patches/Mine.Kettrima"), "a user patch");
    write_text (older.getChildFile ("PACKS/Deep Kicks/Patches/Deep 1.Kettrima"), "a pack's patch");
    write_text (older.getChildFile ("PACKS/Deep Kicks/Samples/Body/Deep 1 - Body.wav"), "a pack's sample");
    write_text (older.getChildFile ("Kettrima Manual.pdf"), "the manual");
    // Taken before the install, to compare the user's files with it afterwards.
    const auto users_own = files_below (older);

    ASSERT_EQ (install_into (older), juce::String());

    const auto fresh = files_below (installed());
    const auto over_older = files_below (older);
    // Every freshly installed file must be in the older folder too, with the same bytes.
    for (const auto& [path, bytes] : fresh)
    {
        SCOPED_TRACE (path);
        ASSERT_EQ (over_older.count (path), 1u);
        EXPECT_TRUE (over_older.at (path) == bytes) << "two installs write the same bytes";
    }

    for (const auto& [path, bytes] : over_older)
    {
        SCOPED_TRACE (path);
        // In the factory areas, every file must also be in the fresh install, so the retired patch
        // and the old sample must be gone; all other files must keep their bytes from before.
        if (path.startsWith ("Factory Patches/") || path.startsWith ("Samples/") || path.endsWith (".pdf"))
            EXPECT_EQ (fresh.count (path), 1u) << "no older factory file is left behind";
        else
            EXPECT_TRUE (users_own.count (path) == 1 && users_own.at (path) == bytes) << "the user's files are kept as they were";
    }
    // The loop above checks only files still there, so the user's and the pack's files are
    // required to exist here.
    for (const auto* kept : { "User Patches/Mine.Kettrima", "PACKS/Deep Kicks/Patches/Deep 1.Kettrima",
                              "PACKS/Deep Kicks/Samples/Body/Deep 1 - Body.wav" })
        EXPECT_EQ (over_older.count (kept), 1u) << kept;
    // The manuals belong to the factory content: replaced, by the same bytes as the
    // other install's, not kept.
    for (const auto* manual : { "Kettrima Manual.pdf", "Kettrima Handbuch.pdf" })
    {
        // The older manual held placeholder text and must now equal the fresh install's, as must
        // the newly added German one.
        ASSERT_EQ (over_older.count (manual), 1u) << manual;
        EXPECT_TRUE (over_older.at (manual) == fresh.at (manual)) << manual;
    }
}
} // namespace ormo::test
