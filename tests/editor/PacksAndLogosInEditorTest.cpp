// Packs in the kick editor (the drop on the editor, INSTALL PACK ..., CREATE PACK ...
// with its progress window, REVEAL PACKS DIR) and the logos (the rendered kick
// dragged out, the two web pages).

#include "FileActionsFixture.h"

#include "kick/VornPack.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/VornUiTestAccess.h"
#include "ui/FileDropLayout.h"
#include "ui/layouts/V_Layout.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace ormo::test
{
namespace
{
struct Packs : FileActionsFixture
{
    /** A pack archive holding one patch entry. */
    juce::File write_pack (const juce::String& file_name, const juce::String& patch_name = "Deep Kick")
    {
        // The archive goes into an "incoming" subfolder, which is created first so the output
        // stream below has a folder to open the file in.
        const auto archive = files.getChildFile ("incoming").getChildFile (file_name);
        archive.getParentDirectory().createDirectory();
        // The patch is written under "patch source/" and stored in the archive as
        // "Patches/<name>.Kettrima" with compression level 6. The install later keeps that inner
        // path under a folder named after the archive, for example "Deep/Patches/Deep
        // Kick.Kettrima".
        const auto patch = write_patch (files.getChildFile ("patch source/" + patch_name + ".Kettrima"));
        juce::ZipFile::Builder builder;
        builder.addFile (patch, 6, "Patches/" + patch.getFileName());
        // A JUCE FileOutputStream on an existing file writes at its end, so the old file is
        // deleted first. Without this, a second write_pack with the same name would append a
        // second zip to the first.
        archive.deleteFile();
        juce::FileOutputStream out (archive);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A failure is recorded, and the archive is still returned.
        EXPECT_TRUE (out.openedOk());
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return archive;
    }

    // Looked up by id on each call. Callers assert it is non-null before using it.
    FileDropLayout<V_Layout>* rows() { return get<FileDropLayout<V_Layout>> ("main_rows"); }

    /** Waits until the running pack creation has ended and its window is gone. */
    bool wait_for_pack_job() { return run_message_loop_until ([this] { return VornUiTestAccess::pack_progress (*editor) == nullptr; }, 10000); }

    /** A folder of three patches to make a pack of. */
    juce::File preset_folder (const juce::String& name)
    {
        // Three patches, one of them in the subfolder "sub", so that a pack made from this folder
        // has to pick up nested presets too.
        const auto folder = files.getChildFile (name);
        for (const auto* patch : { "One.Kettrima", "Two.Kettrima", "sub/Three.Kettrima" })
            write_patch (folder.getChildFile (patch));
        return folder;
    }
};

/** A pack job that runs until it is cancelled, as a long one would. */
struct BlockingJob
{
    // Both flags sit behind shared pointers because the editor keeps its own copy of the job once
    // it is assigned. The test's copy and the running copy then see the same atomics; plain
    // members would not be shared.
    std::shared_ptr<std::atomic<bool>> started = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<std::atomic<bool>> returned = std::make_shared<std::atomic<bool>> (false);

    // Polls the cancel flag every 2 ms. The started flag lets a test wait until the job is
    // running, and the returned flag shows it has exited. The result has an empty first member and
    // creation_cancelled.
    VornUi::PackResult operator() (const juce::File&, Progress& progress) const
    {
        started->store (true);
        while (! progress.is_cancelled())
            juce::Thread::sleep (2);
        returned->store (true);
        return { {}, VornPack::creation_cancelled };
    }
};
} // namespace

// Each case is checked against both the drop target and is_pack_archive, so the two must agree.
// Accepted: a name ending in "_KettrimaPack" with ".zip" in any case. Refused: another case of the
// marker, no marker, a missing file, a folder, a relative path, an empty path.
TEST_F (Packs, ADroppedPackArchiveInstallsAndOthersAreRefused)
{
    auto* drop = rows();
    ASSERT_NE (drop, nullptr);
    // A folder with a pack-like name. It shows that a matching name alone is not enough; the path
    // must be an existing file.
    const auto folder = files.getChildFile ("incoming/Folder_KettrimaPack.zip");
    folder.createDirectory();
    const struct
    {
        juce::String path;
        bool accepted;
    } cases[] = {
        { write_pack ("Deep_KettrimaPack.zip").getFullPathName(), true },
        { write_pack ("Loud_KettrimaPack.ZIP").getFullPathName(), true },
        { write_pack ("A_KettrimaPack B_KettrimaPack.zip").getFullPathName(), true },
        { write_pack ("Deep_kettrimapack.zip").getFullPathName(), false },
        { write_pack ("Deep.zip").getFullPathName(), false },
        { files.getChildFile ("incoming/Missing_KettrimaPack.zip").getFullPathName(), false },
        { folder.getFullPathName(), false },
        { "Deep_KettrimaPack.zip", false },
        { {}, false },
    };
    for (const auto& c : cases)
    {
        // Tags any failure in this pass with the path being checked.
        SCOPED_TRACE (c.path);
        EXPECT_EQ (drop->isInterestedInFileDrag ({ c.path }), c.accepted);
        EXPECT_EQ (VornUi::is_pack_archive (c.path), c.accepted);
    }
    // Only the first of several files is looked at.
    EXPECT_FALSE (drop->isInterestedInFileDrag ({ cases[4].path, cases[0].path }));
    // Reverse of the line above: when Deep_KettrimaPack.zip comes first, the drop is accepted even
    // though the second path, Deep.zip, would be refused.
    EXPECT_TRUE (drop->isInterestedInFileDrag ({ cases[0].path, cases[4].path }));

    // No pack yet: no REVEAL PACKS DIR.
    EXPECT_FALSE (tree (editor->make_patch_menu()).contains ("REVEAL PACKS DIR"));

    // Indexes into cases: 0, 1 and 2 are the accepted archives. The pack name is the part before
    // the first "_KettrimaPack", so "A_KettrimaPack B_KettrimaPack.zip" installs as "A".
    const std::pair<int, const char*> drops[] = { { 0, "Installed pack Deep" }, { 1, "Installed pack Loud" }, { 2, "Installed pack A" } };
    for (const auto& [index, message] : drops)
    {
        // The drop position (10, 10) plays no part in the outcome; only the path matters.
        drop->filesDropped ({ cases[index].path }, 10, 10);
        EXPECT_EQ (info(), message);
    }
    EXPECT_TRUE (VornPack::get_packs_dir().getChildFile ("Deep/Patches/Deep Kick.Kettrima").existsAsFile());
    const auto menu = tree (editor->make_patch_menu());
    // Once a pack exists, REVEAL PACKS DIR appears ahead of the install and create items. The
    // packs follow, upper-cased and in name order, each as a submenu of its patches.
    EXPECT_TRUE (menu.endsWith ("|REVEAL PACKS DIR|INSTALL PACK ...|CREATE PACK ...|---|A[Deep Kick]|DEEP[Deep Kick]|LOUD[Deep Kick]"))
        << menu;
    // action_at returns the item's action, which is called at once. The opener records it as
    // "reveal " followed by the path.
    action_at (editor->make_patch_menu(), { "REVEAL PACKS DIR" })();
    ASSERT_FALSE (opener->calls.empty());
    EXPECT_EQ (opener->calls.back(), "reveal " + VornPack::get_packs_dir().getFullPathName());

    // A damaged archive posts the error install_pack gives.
    const auto damaged = files.getChildFile ("incoming/Broken_KettrimaPack.zip");
    // The name passes the drop check, but the content is not a zip. The drop therefore reaches the
    // install, and the error it posts must match what install_pack itself returns for the same
    // file.
    damaged.replaceWithText ("no zip");
    drop->filesDropped ({ damaged.getFullPathName() }, 10, 10);
    EXPECT_EQ (error(), VornPack::install_pack (damaged));
    EXPECT_TRUE (error().isNotEmpty());
}

TEST_F (Packs, InstallPackHandsTheChosenFileToTheInstallAndPostsItsAnswer)
{
    // The chooser opens with no initial folder and no pattern filter. Cancelling it posts no
    // message.
    action_at (editor->make_patch_menu(), { "INSTALL PACK ..." })();
    EXPECT_EQ (last_request().kind, ChooserRequest::Kind::open_file);
    EXPECT_EQ (last_request().title, "Select the KettrimaPack file.");
    EXPECT_EQ (last_request().initial.getFullPathName(), juce::String());
    EXPECT_EQ (last_request().patterns, juce::String());
    choosers->cancel();
    EXPECT_EQ (info(), juce::String());

    // A file the drop refuses reaches the install, which answers.
    const auto plain = write_pack ("Deep.zip");
    // Deep.zip is refused by the drop check, but through the chooser it still reaches the install,
    // which posts its own refusal.
    editor->install_pack_with_chooser();
    choosers->answer (plain);
    EXPECT_EQ (error(), "The file '" + plain.getFullPathName() + "' is not a _KettrimaPack.zip file.");

    editor->install_pack_with_chooser();
    choosers->answer (write_pack ("Deep_KettrimaPack.zip"));
    EXPECT_EQ (info(), "Installed pack - access via main patch menu.");
    EXPECT_TRUE (VornPack::get_packs_dir().getChildFile ("Deep/Patches/Deep Kick.Kettrima").existsAsFile());
}

TEST_F (Packs, CreatePackRunsInTheProgressWindowAndMovesThePackWhereTheUserChooses)
{
    KETTRIMA_NEEDS_DISPLAY();
    const auto presets = preset_folder ("Punchy");
    action_at (editor->make_patch_menu(), { "CREATE PACK ..." })();
    EXPECT_EQ (last_request().kind, ChooserRequest::Kind::choose_folder);
    EXPECT_EQ (last_request().title, "Select a directory containing the presets.");
    EXPECT_EQ (last_request().initial.getFullPathName(), juce::String());
    choosers->answer (presets);
    // The progress window exists as soon as the folder is chosen, before the job ends. Its name
    // carries a trailing space.
    ASSERT_NE (VornUiTestAccess::pack_progress (*editor), nullptr);
    EXPECT_EQ (VornUiTestAccess::pack_progress (*editor)->getAlertWindow()->getName(), "CREATE PACK ... ");
    ASSERT_TRUE (wait_for_pack_job());

    // The job writes the pack into the rendered files folder as "<folder name>_KettrimaPack.zip".
    // A second chooser then asks where to keep it, defaulting to that name on the desktop.
    const auto written = TheVST::get_rendered_files_dir().getChildFile ("Punchy_KettrimaPack.zip");
    ASSERT_TRUE (written.existsAsFile());
    ASSERT_EQ (choosers->requests.size(), 2u);
    EXPECT_EQ (last_request().kind, ChooserRequest::Kind::save_file);
    EXPECT_EQ (last_request().title, "Select a location to store the pack.");
    EXPECT_EQ (last_request().initial,
               juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("Punchy_KettrimaPack.zip"));
    EXPECT_TRUE (last_request().warn_about_overwriting);

    // The chosen place gets the pack; an existing file there is replaced.
    const auto target = files.getChildFile ("out/My Pack.zip");
    target.getParentDirectory().createDirectory();
    // A file already at the target, so the size and entry checks below prove it was replaced by
    // the pack rather than left alone.
    target.replaceWithText ("older");
    choosers->answer (target);
    // The pack is moved, not copied: the file the job wrote no longer exists.
    EXPECT_FALSE (written.exists());
    EXPECT_GT (target.getSize(), 100);
    EXPECT_EQ (info(), "Successfully created pack Punchy_KettrimaPack.zip");
    EXPECT_GT (juce::ZipFile (target).getNumEntries(), 0);

    // The place the job wrote to: done without a move.
    processor->user_messages->set_info_msg ({});
    editor->create_pack_with_chooser();
    choosers->answer (presets);
    ASSERT_TRUE (wait_for_pack_job());
    // Choosing the file the job wrote leaves it where it is, and the success message is still
    // posted.
    choosers->answer (written);
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_EQ (info(), "Successfully created pack Punchy_KettrimaPack.zip");

    // Another letter case is another file here: a real move.
    const auto other_case = written.getSiblingFile ("punchy_kettrimapack.zip");
    editor->create_pack_with_chooser();
    choosers->answer (presets);
    ASSERT_TRUE (wait_for_pack_job());
    choosers->answer (other_case);
    EXPECT_TRUE (other_case.existsAsFile());
    EXPECT_FALSE (written.existsAsFile());

    // A cancelled location chooser leaves the pack where the job wrote it.
    editor->create_pack_with_chooser();
    choosers->answer (presets);
    ASSERT_TRUE (wait_for_pack_job());
    // A cancelled location chooser keeps the job's file in the rendered files folder.
    choosers->cancel();
    EXPECT_TRUE (written.existsAsFile());
}

// A folder with no presets makes the job fail. Its error is posted, and the request count stays at
// one (only the folder chooser), so no save chooser is opened.
TEST_F (Packs, AFailedJobPostsItsErrorAndAsksForNoLocation)
{
    KETTRIMA_NEEDS_DISPLAY();
    const auto empty = files.getChildFile ("Empty");
    empty.createDirectory();
    editor->create_pack_with_chooser();
    choosers->answer (empty);
    ASSERT_TRUE (wait_for_pack_job());
    EXPECT_EQ (error(), "The directory does not contain any preset.");
    EXPECT_EQ (choosers->requests.size(), 1u);
    EXPECT_FALSE (choosers->is_showing());
}

TEST_F (Packs, ACancelEndsTheActionAndClosingTheEditorStopsTheJobFirst)
{
    KETTRIMA_NEEDS_DISPLAY();
    // Snapshots of both messages, used to show that neither a cancel nor a closed editor posts
    // anything.
    const auto info_before = info();
    const auto error_before = error();
    BlockingJob job;
    // Replaces the editor's job with one that blocks until cancelled. The copies share the flags
    // through the shared pointers.
    editor->pack_job = job;
    editor->create_pack_with_chooser();
    // Any folder will do here, because the blocking job ignores the folder it is given.
    choosers->answer (files);
    // Waiting for started ensures the next create call is made while the job is running, which is
    // why no chooser opens for it.
    ASSERT_TRUE (run_message_loop_until ([&] { return job.started->load(); }));
    editor->create_pack_with_chooser();
    EXPECT_EQ (choosers->requests.size(), 1u) << "one job at a time";

    // A cancel from the progress window makes the job see is_cancelled and return
    // creation_cancelled. That result posts neither an error nor an info message.
    VornUiTestAccess::pack_progress (*editor)->cancel();
    ASSERT_TRUE (wait_for_pack_job());
    EXPECT_TRUE (job.returned->load());
    EXPECT_EQ (choosers->requests.size(), 1u) << "a cancel ends the action";
    EXPECT_EQ (error(), error_before);
    EXPECT_EQ (info(), info_before);

    // Closing the editor while a job runs: it is cancelled and has returned once the
    // editor is gone, and nothing reaches the closed editor.
    BlockingJob second;
    editor->pack_job = second;
    editor->create_pack_with_chooser();
    choosers->answer (files);
    ASSERT_TRUE (run_message_loop_until ([&] { return second.started->load(); }));
    close_editor();
    // Checked straight after close_editor, with no message loop run in between, so the close
    // itself must have cancelled the job and waited for it to return.
    EXPECT_TRUE (second.returned->load());
    // Runs the message loop for 300 ms so that anything posted asynchronously by the ended job
    // would have arrived before the checks.
    run_message_loop_for (300);
    EXPECT_EQ (info(), info_before);
    EXPECT_EQ (error(), error_before);
}

namespace
{
struct Logos : FileActionsFixture
{
    // Emits the component's mouse-down signal directly, without a real mouse event.
    void press (const juce::String& id) { get<Layoutable> (id)->_observer._on_mouse_down.emit(); }

    std::unique_ptr<juce::AudioFormatReader> reader_of (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // With true as the second argument, the reader owns the released stream, and the stream is
        // deleted if no reader can be made.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }
};
} // namespace

TEST_F (Logos, EveryPressOnTheProductLogoDragsOutANewWavOfTheKick)
{
    // 1000 samples of a sine at amplitude 0.25 followed by 2000 zeros. Sample 0 is set to 0.25
    // because sin(0) is 0. The expected file trims the zeros to 1000 samples and scales the 0.25
    // peak to 1.0.
    std::vector<float> kick (3000, 0.0f);
    for (int i = 0; i < 1000; ++i)
        kick[(size_t) i] = 0.25f * std::sin ((float) i * 0.05f);
    kick[0] = 0.25f;
    publish_kick (kick, 44100.0);
    state().set_and_validate_patch_name ("Kick", false);

    // Each press writes a new file rather than overwriting: "Kick_.wav", then "Kick_2.wav", then
    // "Kick_3.wav".
    for (int i = 0; i < 3; ++i)
        press ("vorn_logo");
    ASSERT_EQ (drag->files.size(), 3u);
    const char* names[] = { "Kick_.wav", "Kick_2.wav", "Kick_3.wav" };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (drag->files[i], TheVST::get_rendered_files_dir().getChildFile (names[i]));
        EXPECT_EQ (drag->sources[i], get<juce::Component> ("vorn_logo")) << "dragged from the pressed logo";
    }

    auto reader = reader_of (drag->files[0]);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 1000) << "the trailing zeros are cut";
    juce::AudioBuffer<float> read (1, 1000);
    // Reads all 1000 samples into channel 0 of the buffer.
    reader->read (&read, 0, 1000, 0, true, false);
    EXPECT_NEAR (read.getMagnitude (0, 1000), 1.0f, 1.0e-6f) << "the peak is 1.0";

    // The patch name PRESET.
    state().set_and_validate_patch_name ("", false);
    // Removes any earlier PRESET_.wav, so the expected name is the unnumbered one.
    TheVST::get_rendered_files_dir().getChildFile ("PRESET_.wav").deleteFile();
    press ("vorn_logo");
    EXPECT_EQ (drag->files.back().getFileName(), "PRESET_.wav");
}

TEST_F (Logos, NothingToWriteOrAFolderThatTakesNothingStartsNoDrag)
{
    // A silent kick: nothing written, nothing said.
    const auto error_before = error();
    // An all-zero kick: once trailing zeros are cut, nothing remains to write.
    publish_kick (std::vector<float> (100, 0.0f));
    press ("vorn_logo");
    EXPECT_TRUE (drag->files.empty());
    EXPECT_EQ (error(), error_before);
    EXPECT_EQ (FileHelper::find_child_files (TheVST::get_rendered_files_dir(), false, false).size(), 0);

    // A disk that fills up while the file is written: an error, no drag, no file.
    publish_kick (std::vector<float> (20000, 0.5f));
    state().set_and_validate_patch_name ("Full", false);
    {
        // 20000 samples at 24 bits in one channel is 60000 bytes of sample data, well above the
        // 4000-byte limit, so the write fails part way. The limit is lifted when the inner scope
        // closes.
        ScopedFileSizeLimit full_disk (4000);
        press ("vorn_logo");
    }
    EXPECT_TRUE (drag->files.empty());
    EXPECT_TRUE (error().startsWith ("Can't write " + TheVST::get_rendered_files_dir().getChildFile ("Full_.wav").getFullPathName()))
        << error();
    // The partly written file is removed, so the folder is still empty.
    EXPECT_EQ (FileHelper::find_child_files (TheVST::get_rendered_files_dir(), false, false).size(), 0);
}

TEST_F (Logos, TheOtherLogosOpenTheirPagesUnchanged)
{
    press ("tarvo_logo");
    press ("ormo_logo");
    ASSERT_EQ (opener->calls.size(), 2u);
    // Each of the two logos opens its own page, in press order, with the stored address unchanged.
    EXPECT_EQ (opener->calls[0], "url " + TheVST::_publisher_url);
    EXPECT_EQ (opener->calls[1], "url " + TheVST::_company_url);
}
} // namespace ormo::test
