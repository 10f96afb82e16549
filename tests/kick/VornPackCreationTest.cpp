/*
 * Checks pack creation from a folder of patch files. The fixture writes patches from a kick
 * model's state with chosen samples per layer. It runs
 * VornPack::create_pack_from_folder_of_presets with a Progress that records every reported
 * fraction and can cancel. Each test then checks the returned archive and error, the archive's
 * entries, the recorded fractions, and what remains in the rendered-files folder. SetUp empties
 * both the rendered-files folder and the installed PACKS folder, so each test starts with no
 * earlier output. The first test also installs its archive and reads every WAV back, linking
 * creation to installation through the rewritten sample paths.
 */
#include "foundation/OrmoFile.h"
#include "foundation/Progress.h"
#include "foundation/TheVST.h"
#include "kick/KickModelFixture.h"
#include "kick/VornPack.h"
#include "kick/WaveState.h"
#include "support/LogReader.h"
#include "support/ScopedFileSizeLimit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

using namespace ormo;

namespace
{
/** One layer of a fixture patch: no samples (empty) leaves the data empty. */
struct Layer
{
    // Samples stored in the patch; an empty vector gives a layer with empty wave data, which the
    // first test expects to produce no WAV file.
    std::vector<float> samples;
    // Source rate stored beside the samples; the first test uses 0.0 for a layer that must get no
    // WAV file.
    double rate = 48000.0;
    // Path stored in the patch; the first test expects it rewritten when a WAV is made for the
    // layer and kept as given otherwise.
    juce::String path = "/orig/sample.wav";
};

/** Everything below a folder, as relative paths with each file's bytes. */
std::map<juce::String, juce::MemoryBlock> contents (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> out;
    // Recurses without following links, so directories become keys too and a link cannot pull in
    // files from elsewhere.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock bytes;
        // Directories keep empty bytes, so comparing two maps also catches folders that were added
        // or removed.
        if (f.existsAsFile())
            f.loadFileAsData (bytes);
        out[f.getRelativePathFrom (folder)] = bytes;
    }
    return out;
}

// Relative paths of everything below a folder, in the sorted order of the map keys, so tests can
// compare against a fixed list.
juce::StringArray names_in (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& [path, bytes] : contents (folder))
        names.add (path);
    return names;
}

/** The patch tree a stored patch file holds. */
juce::ValueTree read_patch (const void* data, size_t size)
{
    // A null result gives an invalid tree, so the type check in the caller fails instead of
    // dereferencing nothing.
    auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

juce::ValueTree source_of (const juce::ValueTree& patch, int layer)
{
    // Follows PARTS, then the layer's type name, then its source child; a missing level yields an
    // invalid tree whose properties read as empty.
    return patch.getChildWithName (ID::PARTS).getChildWithName (WaveState::layer_types[layer]).getChildWithName (WaveState::SRC_ID);
}

/** A kick instance whose state the fixture patches are made from, and a recording
    progress that can cancel at a given report. */
class PackCreation : public test::KickModel
{
protected:
    void SetUp() override
    {
        // Both folders are removed up front so each test can assert the exact listing of rendered
        // files and installed packs.
        rendered().deleteRecursively();
        TheVST::get_plugin_static_data_dir().getChildFile ("PACKS").deleteRecursively();
        chosen_root = test::make_temp_folder ("pack-sources");
    }

    static juce::File rendered() { return TheVST::get_rendered_files_dir(); }

    /** A patch file as the plug-in writes it, its three layers as given. */
    juce::File write_patch (const juce::File& file, const std::array<Layer, 3>& layers)
    {
        // Starts from the model's own state so the patch keeps every other property; only the
        // three layer sources are replaced.
        auto state = model.apvts->copyState();
        for (int i = 0; i < 3; ++i)
        {
            auto part = state.getChildWithName (ID::PARTS).getChildWithName (WaveState::layer_types[i]);
            EXPECT_TRUE (part.isValid());
            // Clearing the part first leaves exactly one source child per layer.
            part.removeAllChildren (nullptr);
            juce::ValueTree source (WaveState::SRC_ID);
            const auto& l = layers[(size_t) i];
            source.setProperty (WaveState::FILE_PATH_ID, l.path, nullptr);
            // An empty vector passes a null-or-dangling data pointer with size 0, which is how a
            // layer without samples is written.
            source.setProperty (WaveState::WAVE_DATA_ID, WaveState::to_stored_data (l.samples.data(), (int) l.samples.size()), nullptr);
            source.setProperty (WaveState::SRC_SAMPLE_RATE, l.rate, nullptr);
            part.appendChild (source, nullptr);
        }
        const auto bytes = TheState::encode_state (state, true);
        // Nested names such as "sub/b.Kettrima" need their parent folder created before the write.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    // Repeats every 100 samples, so with scale 0.5 the value at i = 150 is 0.5 * 50 / 100 - 0.3 =
    // -0.05; different scales keep each layer's data distinct.
    static std::vector<float> ramp (int n, float scale)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = scale * (float) (i % 100) / 100.0f - 0.3f;
        return v;
    }

    std::pair<juce::File, juce::String> create (const juce::File& folder)
    {
        // Each call starts a fresh record, so indexes into fractions always count from this
        // creation's first report.
        fractions.clear();
        // Captures the Progress by reference, so the callback is only valid while
        // create_pack_from_folder_of_presets runs.
        Progress progress ([this, &progress] (float f) {
            const std::lock_guard<std::mutex> lock (fractions_lock);
            fractions.push_back (f);
            // With cancel_at empty no cancel ever happens; once it returns true, cancel is asked
            // for on that same report.
            if (cancel_at && cancel_at (f))
                progress.cancel();
        });
        return VornPack::create_pack_from_folder_of_presets (folder, progress);
    }

    juce::File chosen_root;
    std::vector<float> fractions;
    std::mutex fractions_lock;
    // Predicate on a reported fraction; it stays empty unless a test sets it.
    std::function<bool (float)> cancel_at;
};
} // namespace

TEST_F (PackCreation, ThreePatchesBecomeAnArchiveThatInstallsWhereItsPatchesPoint)
{
    // Patch a has samples in all three layers at three rates. Patch b lies in a subfolder and has
    // a body without samples. Patch c has a tail rate of 0.0. The text file is not a patch and
    // must not be packed.
    const auto kicks = chosen_root.getChildFile ("Kicks");
    const auto t = ramp (300, 0.9f), b = ramp (500, 0.5f), tl = ramp (700, 0.25f);
    write_patch (kicks.getChildFile ("a.Kettrima"), { Layer { t, 48000.0 }, Layer { b, 44100.0 }, Layer { tl, 96000.0 } });
    write_patch (kicks.getChildFile ("sub/b.Kettrima"), { Layer { t }, Layer { {}, 48000.0, "/keep/body.wav" }, Layer { tl } });
    write_patch (kicks.getChildFile ("c.Kettrima"), { Layer { t }, Layer { b }, Layer { tl, 0.0, "/keep/tail.wav" } });
    kicks.getChildFile ("notes.txt").replaceWithText ("not a patch");
    // Snapshot taken before creation, used to prove the chosen folder is left byte for byte as it
    // was.
    const auto chosen_before = contents (kicks);

    const auto [archive, error] = create (kicks);
    ASSERT_EQ (error, "");
    // The archive is named after the chosen folder with "_KettrimaPack.zip" and is placed in the
    // rendered-files folder.
    EXPECT_EQ (archive, rendered().getChildFile ("Kicks_KettrimaPack.zip"));
    EXPECT_EQ (names_in (rendered()), juce::StringArray ({ "Kicks_KettrimaPack.zip" })) << "the working folder is gone";
    EXPECT_TRUE (contents (kicks) == chosen_before) << "the chosen folder is only read";

    // 0.8 x i / 3 per patch, then 0.8 + 0.1 x k / 10 per listed file; never 1.
    ASSERT_GE (fractions.size(), 13u);
    // Three patches give 0.8 * 0 / 3 = 0, then 0.8 * 1 / 3 ≈ 0.2667, then 0.8 * 2 / 3 ≈ 0.5333.
    EXPECT_FLOAT_EQ (fractions[0], 0.0f);
    EXPECT_NEAR (fractions[1], 0.2667f, 1.0e-4f);
    EXPECT_NEAR (fractions[2], 0.5333f, 1.0e-4f);
    // Ten listed files, three patches and seven WAVs, give 0.80, 0.81 and so on up to 0.89.
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR (fractions[3 + (size_t) k], 0.8f + 0.1f * (float) k / 10.0f, 1.0e-6f) << k;
    for (auto f : fractions)
        EXPECT_LT (f, 1.0f);

    juce::ZipFile zip (archive);
    // A map sorts the entry names, so the comparison below does not depend on the order they were
    // written in.
    std::map<juce::String, juce::MemoryBlock> entries;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        ASSERT_NE (in, nullptr);
        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock (bytes);
        entries[zip.getEntry (i)->filename] = bytes;
    }
    juce::StringArray names;
    for (const auto& [name, bytes] : entries)
        names.add (name);
    // b's patch from the subfolder lands flat under Patches; b's body and c's tail have no WAV.
    EXPECT_EQ (names, juce::StringArray ({ "Patches/a.Kettrima", "Patches/b.Kettrima", "Patches/c.Kettrima", "Samples/Body/a - Body.wav",
                                           "Samples/Body/c - Body.wav", "Samples/Tail/a - Tail.wav", "Samples/Tail/b - Tail.wav",
                                           "Samples/Transient/a - Transient.wav", "Samples/Transient/b - Transient.wav",
                                           "Samples/Transient/c - Transient.wav" }))
        << "a layer without samples or without a rate gets no file";

    // Each rewritten path is where installing the archive puts that layer's file; the
    // samples stay inside the patch as well.
    ASSERT_EQ (VornPack::install_pack (archive), "");
    const auto installed = TheVST::get_plugin_static_data_dir().getChildFile ("PACKS/Kicks");
    // Indexed by layer; the rates match only patch a, since b and c used the default 48000 for
    // every WAV they got.
    const std::vector<float>* layer_samples[] = { &t, &b, &tl };
    const double rates[] = { 48000.0, 44100.0, 96000.0 };
    for (const char* patch : { "a", "b", "c" })
    {
        const auto& bytes = entries["Patches/" + juce::String (patch) + ".Kettrima"];
        const auto tree = read_patch (bytes.getData(), bytes.getSize());
        ASSERT_EQ (tree.getType().toString(), "Kettrima_Plugin") << patch;
        for (int layer = 0; layer < 3; ++layer)
        {
            SCOPED_TRACE (juce::String (patch) + " layer " + juce::String (layer));
            const auto source = source_of (tree, layer);
            const auto stored = source[WaveState::FILE_PATH_ID].toString();
            // The two layers written without samples or with a zero rate, whose paths must stay as
            // given.
            const bool kept = (juce::String (patch) == "b" && layer == 1) || (juce::String (patch) == "c" && layer == 2);
            // Every layer, kept or rewritten, must still carry its wave data property inside the
            // patch.
            EXPECT_NE (source[WaveState::WAVE_DATA_ID].getBinaryData(), nullptr);
            if (kept)
            {
                EXPECT_EQ (stored, layer == 1 ? "/keep/body.wav" : "/keep/tail.wav");
                continue;
            }
            const juce::String folder = VornPack::layer_folders[layer];
            EXPECT_EQ (stored, OrmoFile::mac_maker_root + "/Kettrima/PACKS/Kicks/Samples/" + folder + "/" + patch + " - " + folder + ".wav");
            // Mapping the stored path to this machine must land inside the installed pack's
            // Samples folder.
            const juce::File local (OrmoFile (stored).get_local_path());
            EXPECT_EQ (local, installed.getChildFile ("Samples/" + folder + "/" + patch + " - " + folder + ".wav"));
            ASSERT_TRUE (local.existsAsFile());

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (local.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->numChannels, 1u);
            EXPECT_EQ (reader->bitsPerSample, 32u);
            // Only patch a chose its own rates; b's and c's written layers took the default 48000.
            EXPECT_EQ (reader->sampleRate, juce::String (patch) == "a" ? rates[layer] : 48000.0);
            const auto& expected = *layer_samples[layer];
            ASSERT_EQ (reader->lengthInSamples, (juce::int64) expected.size());
            juce::AudioBuffer<float> back (1, (int) expected.size());
            reader->read (&back, 0, back.getNumSamples(), 0, true, false);
            // Every 37th sample is compared, which spreads the checks over the whole 100-sample
            // cycle of the ramp.
            for (size_t i = 0; i < expected.size(); i += 37)
                EXPECT_EQ (back.getSample (0, (int) i), expected[i]) << i;
        }
    }
}

TEST_F (PackCreation, RefusalsNameTheirCauseAndLeaveNothingBehind)
{
    // Holds only a text file, so the folder exists but has no patch.
    const auto no_patches = chosen_root.getChildFile ("Empty");
    no_patches.getChildFile ("readme.txt").create();
    const auto twice = chosen_root.getChildFile ("Twice");
    // One/Kick and two/Kick share a name across subfolders; two/kick differs only in case.
    write_patch (twice.getChildFile ("one/Kick.Kettrima"), {});
    write_patch (twice.getChildFile ("two/Kick.Kettrima"), {});
    write_patch (twice.getChildFile ("two/kick.Kettrima"), {});
    const auto damaged = chosen_root.getChildFile ("Damaged");
    write_patch (damaged.getChildFile ("a.Kettrima"), { Layer { ramp (100, 0.5f) } });
    // Starts with the same four marker bytes as a stored patch but has nothing after them.
    damaged.getChildFile ("b.Kettrima").replaceWithText ("VC2! but nothing after");
    const auto wrong = chosen_root.getChildFile ("Wrong");
    juce::MemoryBlock other_plugin;
    // A well-formed binary XML wrapper whose root element is of another type.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other_Plugin"), other_plugin);
    wrong.createDirectory();
    wrong.getChildFile ("x.Kettrima").replaceWithData (other_plugin.getData(), other_plugin.getSize());

    // Nested deeper than any state: refused before a parser sees it.
    const auto deep = chosen_root.getChildFile ("Deep");
    deep.createDirectory();
    juce::String nested = "<Kettrima_Plugin>";
    for (int i = 0; i < 40; ++i)
        nested += "<a>";
    for (int i = 0; i < 40; ++i)
        nested += "</a>";
    nested += "</Kettrima_Plugin>";
    // Hand-built as four marker bytes, a 32-bit length that counts the terminating zero, then the
    // text, so that only the nesting depth can make it unreadable.
    juce::MemoryBlock deep_block ("VC2!", 4);
    const auto deep_length = (juce::uint32) nested.getNumBytesAsUTF8() + 1;
    deep_block.append (&deep_length, 4); // little-endian on the machines this runs on
    deep_block.append (nested.toRawUTF8(), deep_length);
    deep.getChildFile ("deep.Kettrima").replaceWithData (deep_block.getData(), deep_block.getSize());

    // An archive of an earlier creation survives every refusal.
    rendered().getChildFile ("Damaged_KettrimaPack.zip").replaceWithText ("older archive");

    struct Case
    {
        juce::File folder;
        juce::String error;
        juce::String log_line;
    };
    // Cases run in this order against one rendered folder: a missing path, a file, the root with
    // no name, then the patch folders.
    const Case cases[] = {
        { chosen_root.getChildFile ("missing"), "This is not a directory of presets.", "" },
        { no_patches.getChildFile ("readme.txt"), "This is not a directory of presets.", "" },
        { juce::File ("/"), "The directory has no name to give the pack.", "" },
        { no_patches, "The directory does not contain any preset.", "" },
        { twice, "There is duplicate presetname: Kick", "" },
        { damaged, "Could not read preset file: " + damaged.getChildFile ("b.Kettrima").getFullPathName(),
          "Create Pack: Invalid file format: " + damaged.getChildFile ("b.Kettrima").getFullPathName() },
        { deep, "Could not read preset file: " + deep.getChildFile ("deep.Kettrima").getFullPathName(),
          "Create Pack: Invalid file format: " + deep.getChildFile ("deep.Kettrima").getFullPathName() },
        { wrong, "Could not read preset file: " + wrong.getChildFile ("x.Kettrima").getFullPathName(),
          "Create Pack: Wrong file format: " + wrong.getChildFile ("x.Kettrima").getFullPathName() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder.getFullPathName());
        const auto [archive, error] = create (c.folder);
        EXPECT_EQ (error, c.error);
        // A refused creation returns a default File, whose full path is empty.
        EXPECT_EQ (archive.getFullPathName(), "");
        // After every case the old archive must be the only thing in the rendered folder, so no
        // working folder or partial archive survives.
        EXPECT_EQ (names_in (rendered()), juce::StringArray ({ "Damaged_KettrimaPack.zip" })) << "no working folder stays";
        EXPECT_EQ (rendered().getChildFile ("Damaged_KettrimaPack.zip").loadFileAsString(), "older archive");
        if (c.log_line.isNotEmpty())
        {
            // Only the three read failures leave a named log line; the other refusals are checked
            // by their message alone.
            EXPECT_TRUE (test::read_log_file().contains ("ERROR: " + c.log_line)) << c.log_line;
        }
    }
    // The file is still on disk after the duplicate refusal, so the chosen folder is only read.
    EXPECT_TRUE (twice.getChildFile ("two/kick.Kettrima").existsAsFile()) << "names differing in case are not duplicates";
}

TEST_F (PackCreation, FoldersInRenderedKicksSurvive)
{
    // The chosen folder lies where the working folder once was made.
    const auto inside = rendered().getChildFile ("Kicks");
    // Only the transient layer has samples; the other two layers are written empty.
    write_patch (inside.getChildFile ("a.Kettrima"), { Layer { ramp (100, 0.5f) } });
    const auto before = contents (inside);
    const auto [archive, error] = create (inside);
    ASSERT_EQ (error, "");
    EXPECT_EQ (archive, rendered().getChildFile ("Kicks_KettrimaPack.zip"));
    // Creating the working folder in the rendered folder must not clear a chosen folder that
    // already lies there.
    EXPECT_TRUE (contents (inside) == before);

    // A folder where the archive goes is not replaced; a pack name beginning with "~"
    // stays in "Rendered Kicks".
    // Joined as text: the framework reads a name beginning with "~" as a home folder.
    const juce::File tilde (chosen_root.getFullPathName() + "/~root");
    write_patch (tilde.getChildFile ("a.Kettrima"), {});
    // A directory holding a file, placed exactly where the archive would be written.
    const juce::File blocking (rendered().getFullPathName() + "/~root_KettrimaPack.zip");
    ASSERT_TRUE (blocking.getChildFile ("keep.txt").create().wasOk());
    // The first attempt must fail with "Can't save" and leave the blocking directory and its file
    // in place.
    const auto blocked = create (tilde);
    EXPECT_EQ (blocked.second, "Can't save " + blocking.getFullPathName());
    EXPECT_TRUE (blocking.getChildFile ("keep.txt").existsAsFile());
    blocking.deleteRecursively();
    const auto made = create (tilde);
    EXPECT_EQ (made.second, "");
    EXPECT_EQ (made.first.getFullPathName(), rendered().getFullPathName() + "/~root_KettrimaPack.zip");
    EXPECT_TRUE (made.first.existsAsFile());
    // The chosen folder stays, both archives exist, and no working folder is left.
    EXPECT_EQ (names_in (rendered()), juce::StringArray ({ "Kicks", "Kicks/a.Kettrima", "Kicks_KettrimaPack.zip", "~root_KettrimaPack.zip" }));
}

TEST_F (PackCreation, AWavThatCannotBeWrittenFailsTheJobByName)
{
    const auto kicks = chosen_root.getChildFile ("Big");
    // 20000 samples of 32-bit mono need 80000 bytes, well over the 8000-byte limit, so writing
    // that WAV must fail.
    write_patch (kicks.getChildFile ("a.Kettrima"), { Layer { ramp (20000, 0.5f) } });
    std::pair<juce::File, juce::String> result;
    {
        // Scoped so the size limit is lifted before the checks run and before later tests.
        const test::ScopedFileSizeLimit limit (8000);
        result = create (kicks);
    }
    const auto wav = "/Samples/Transient/a - Transient.wav";
    // The error names the path in the ".pack-" working folder inside the rendered folder, followed
    // by the WAV's path within it.
    EXPECT_TRUE (result.second.startsWith ("Can't write " + rendered().getFullPathName() + "/.pack-")) << result.second;
    EXPECT_TRUE (result.second.contains (wav)) << result.second;
    EXPECT_EQ (result.first.getFullPathName(), "");
    // Even the archive is absent, since this test started with an empty rendered folder.
    EXPECT_EQ (names_in (rendered()), juce::StringArray()) << "the partial output goes";
}

TEST_F (PackCreation, ACancelStopsBetweenFilesAndRemovesThePartialOutput)
{
    const auto kicks = chosen_root.getChildFile ("Kicks");
    // Four patches, each with samples only in the transient layer, so each patch yields one WAV.
    for (const char* name : { "a", "b", "c", "d" })
        write_patch (kicks.getChildFile (juce::String (name) + ".Kettrima"), { Layer { ramp (2000, 0.5f) } });
    rendered().getChildFile ("Kicks_KettrimaPack.zip").replaceWithText ("older archive");

    struct Case
    {
        const char* when;
        std::function<bool (float)> cancel_at;
        size_t reports;
    };
    // With four patches the second report is 0.8 * 1 / 4 = 0.2, so the first case stops after two
    // reports.
    const Case cases[] = {
        { "at the second patch", [] (float f) { return f >= 0.2f; }, 2 },
        // Four patches, then eight files listed (four patches, four WAV files).
        { "while listing", [] (float f) { return f >= 0.8f; }, 4 + 8 },
        { "while writing the archive", [] (float f) { return f >= 0.9f; }, 4 + 8 + 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);
        cancel_at = c.cancel_at;
        const auto [archive, error] = create (kicks);
        // Every cancel must produce the same cancellation error, wherever it occurs.
        EXPECT_EQ (error, VornPack::creation_cancelled);
        EXPECT_EQ (archive.getFullPathName(), "");
        // Reports stop right where the cancel took effect, so no further step reported progress.
        EXPECT_EQ (fractions.size(), c.reports) << "nothing is done after the cancel is heard";
        EXPECT_EQ (names_in (rendered()), juce::StringArray ({ "Kicks_KettrimaPack.zip" }));
        // The old archive of the same name is neither replaced nor removed by a cancelled
        // creation.
        EXPECT_EQ (rendered().getChildFile ("Kicks_KettrimaPack.zip").loadFileAsString(), "older archive");
    }
}
