/*
 * Checks installing pack archives with VornPack::install_pack, naming packs with pack_name_of, and
 * listing installed packs with get_all_packs. Each test makes a fresh temp root and sets
 * XDG_DATA_HOME to a folder inside it. Archives are built in an incoming folder with write_zip.
 * Results are compared through packs_content, which flattens the packs folder into sorted
 * path=text lines. Refusals are checked by exact message, by a single matching log line where
 * logged, and by an absent or unchanged packs folder.
 */
#include "foundation/ScopedEnvironment.h"
#include "foundation/TheLog.h"
#include "foundation/TheVST.h"
#include "kick/VornPack.h"
#include "support/LogReader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ormo;

namespace
{
struct Entry
{
    juce::String path;
    juce::String content;
    // Deflate level handed to the zip builder; 0 stores an entry uncompressed.
    int compression = 6;
};

/** Writes a zip archive holding the entries in their order, plus real files (links
    among them go in as link entries). */
juce::File write_zip (const juce::File& archive, const std::vector<Entry>& entries,
                      const std::vector<std::pair<juce::File, juce::String>>& files = {})
{
    // All entries get one fixed timestamp.
    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.content.toRawUTF8(), e.content.getNumBytesAsUTF8(), true),
                          e.compression, e.path, juce::Time (2024, 2, 3, 4, 5, 6));
    for (const auto& [file, stored] : files)
        builder.addFile (file, 0, stored);
    // Deleted first because a FileOutputStream on an existing file writes after its end.
    archive.deleteFile();
    juce::FileOutputStream out (archive);
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return archive;
}

/** Offsets of the central directory's file headers in an archive's bytes. */
std::vector<size_t> central_headers (const juce::MemoryBlock& bytes)
{
    std::vector<size_t> offsets;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    // Scans every byte, so a match inside compressed data would count too; the caller asserts the
    // exact number of headers it expects.
    for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        if (data[i] == 0x50 && data[i + 1] == 0x4b && data[i + 2] == 0x01 && data[i + 3] == 0x02)
            offsets.push_back (i);
    return offsets;
}

class Packs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own root, so the packs folder and incoming archives never carry over
        // between tests.
        root = test::make_temp_folder ("packs");
        env.set ("XDG_DATA_HOME", root.getChildFile ("data").getFullPathName().toStdString());
        incoming = root.getChildFile ("incoming");
        incoming.createDirectory();
    }

    juce::File packs() const { return TheVST::get_plugin_static_data_dir().getChildFile ("PACKS"); }

    /** Everything below the packs folder, as relative paths with the text of each file. */
    juce::StringArray packs_content() const
    {
        juce::StringArray out;
        for (const auto& f : packs().findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            out.add (f.getRelativePathFrom (packs()) + (f.existsAsFile() ? "=" + f.loadFileAsString() : juce::String()));
        // Sorted with case, so the joined listing has a fixed order to compare against.
        out.sort (false);
        return out;
    }

    // Keeps a shared TheLog instance alive for the whole test.
    juce::SharedResourcePointer<TheLog> log;
    test::ScopedEnvironment env;
    juce::File root;
    juce::File incoming;
};
} // namespace

TEST_F (Packs, ArchiveNamesDecideThePackOrTheRefusal)
{
    struct Case
    {
        const char* file_name;
        const char* refusal; // empty: installs
        const char* pack;
    };
    const Case cases[] = {
        { "MyKicks_KettrimaPack.ZIP", "", "MyKicks" },
        { "A_KettrimaPack_KettrimaPack.zip", "", "A" },
        { "Deep.Kicks_KettrimaPack.Zip", "", "Deep.Kicks" },
        { "MyKicks_kettrimapack.zip", "' is not a _KettrimaPack.zip file.", "" },
        { "MyKicks_KettrimaPack.rar", "' is not a .zip file.", "" },
        { "MyKicks_KettrimaPack", "' is not a .zip file.", "" },
        { "_KettrimaPack.zip", "' gives no valid pack name.", "" },
        { "._KettrimaPack.zip", "' gives no valid pack name.", "" },
        { ".._KettrimaPack.zip", "' gives no valid pack name.", "" },
        { "~_KettrimaPack.zip", "", "~" },
        { "~root_KettrimaPack.zip", "", "~root" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file_name);
        // Cleared for each case so the listing and the absence check see only this archive.
        packs().deleteRecursively();
        // Joined as text: the framework would read "~..." as a home folder.
        const auto archive = write_zip (juce::File (incoming.getFullPathName() + "/" + c.file_name), { { "Patches/Kick.Kettrima", "patch" } });
        const auto result = VornPack::install_pack (archive);
        if (juce::String (c.refusal).isEmpty())
        {
            EXPECT_EQ (result, "");
            // The only entry installs under the pack name, with its folder levels listed before
            // it.
            EXPECT_EQ (packs_content().joinIntoString ("|"),
                       juce::String (c.pack) + "|" + c.pack + "/Patches|" + c.pack + "/Patches/Kick.Kettrima=patch");
        }
        else
        {
            EXPECT_EQ (result, "The file '" + archive.getFullPathName() + c.refusal);
            EXPECT_FALSE (packs().exists());
        }
    }
    // Neither "~" nor "~root" may resolve to a home folder during installation.
    EXPECT_FALSE (juce::File ("~/Patches").exists());
    EXPECT_FALSE (juce::File ("/root/Patches").exists());
}

TEST_F (Packs, MissingFilesAndFoldersAreRefusedFirst)
{
    for (const auto& archive : { incoming.getChildFile ("Gone_KettrimaPack.zip"), incoming.getChildFile ("Dir_KettrimaPack.zip") })
    {
        // The second name is made a directory, so it exists but is not a file.
        if (archive.getFileName().startsWith ("Dir"))
            archive.createDirectory();
        EXPECT_EQ (VornPack::install_pack (archive), "The file '" + archive.getFullPathName() + "' does not exist.");
    }
    EXPECT_FALSE (packs().exists());
}

TEST_F (Packs, PackNameIsCutBeforeTheFirstIdentifierInAnyCase)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Deep Kicks_KettrimaPack.zip", "Deep Kicks" },
        { "A_kettrimapack B_KettrimaPack.zip", "A" },
        { "A_KettrimaPack B_KettrimaPack.zip", "A" },
        { "_KettrimaPack.zip", "" },
    };
    for (const auto& [file_name, name] : cases)
        EXPECT_EQ (VornPack::pack_name_of (incoming.getChildFile (file_name)), name) << file_name;
}

TEST_F (Packs, AnArchiveThatIsNoZipIsReportedAndChangesNothing)
{
    const auto archive = incoming.getChildFile ("Junk_KettrimaPack.zip");
    archive.replaceWithText ("this is no zip archive, only text");
    const auto result = VornPack::install_pack (archive);
    EXPECT_EQ (result, "The file '" + archive.getFullPathName() + "' can't be read as a zip file.");
    // The refusal is logged exactly once, with the same text that is returned.
    EXPECT_EQ (test::count_in_log ("ERROR: " + result), 1);
    EXPECT_FALSE (packs().exists());
}

TEST_F (Packs, EntriesOutsideThePackStopTheExtractionWithTheirText)
{
    const auto outside = root.getChildFile ("outside.txt");
    // Parent steps, a deep climb, an absolute path and a home-relative path; each must be stopped.
    const juce::String escaping[] = { "../evil.txt", "Samples/../../evil.txt", "../../../../outside.txt",
                                      outside.getFullPathName(), "~/evil.txt" };
    for (const auto& bad : escaping)
    {
        SCOPED_TRACE (bad);
        packs().deleteRecursively();
        // The bad entry sits between two good ones, so the test can see how far extraction went.
        const auto archive = write_zip (incoming.getChildFile ("Bad_KettrimaPack.zip"),
                                        { { "Patches/a.Kettrima", "a" }, { bad, "evil" }, { "Patches/b.Kettrima", "b" } });
        const auto result = VornPack::install_pack (archive);
        const auto expected = "Entry " + bad + " is outside the target directory";
        EXPECT_EQ (result, expected);
        EXPECT_EQ (test::count_in_log ("ERROR: " + expected), 1);
        // The entry before it stays, nothing after it is written, nothing lands outside.
        EXPECT_EQ (packs_content().joinIntoString ("|"), "Bad|Bad/Patches|Bad/Patches/a.Kettrima=a");
        EXPECT_FALSE (packs().getChildFile ("evil.txt").exists());
        EXPECT_FALSE (outside.exists());
        EXPECT_FALSE (juce::File ("~/evil.txt").exists());
    }
}

TEST_F (Packs, LinkEntriesAreSkippedAndLogged)
{
    // A link named like a folder would carry the entries behind it out of the pack.
    const auto elsewhere = root.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    const auto link = incoming.getChildFile ("Samples");
    // A real link in the incoming folder, named like the Samples folder, pointing to an empty
    // folder elsewhere.
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));
    const auto archive = incoming.getChildFile ("Links_KettrimaPack.zip");
    {
        juce::ZipFile::Builder builder;
        builder.addFile (link, 0, "Samples");
        builder.addEntry (new juce::MemoryInputStream ("wave", 4, true), 0, "Samples/Body/k.wav", juce::Time::getCurrentTime());
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    {
        juce::ZipFile zip (archive);
        // Confirms that the archive really holds a link entry, so the skip below is actually
        // exercised.
        ASSERT_EQ (zip.getNumEntries(), 2);
        ASSERT_TRUE (zip.getEntry (0)->isSymbolicLink);
    }

    EXPECT_EQ (VornPack::install_pack (archive), "");
    EXPECT_EQ (test::count_in_log ("ERROR: Pack entry Samples is a symbolic link - skipped"), 1);
    const auto samples = packs().getChildFile ("Links/Samples");
    // Samples is created as a plain folder, and the file behind it stays inside the pack.
    EXPECT_FALSE (samples.isSymbolicLink());
    EXPECT_EQ (samples.getChildFile ("Body/k.wav").loadFileAsString(), "wave");
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (Packs, ResourceForksGoAndReinstallingKeepsWhatOnlyTheFirstBrought)
{
    const auto archive = incoming.getChildFile ("Mac_KettrimaPack.zip");
    // The __MACOSX entry must be dropped on install.
    write_zip (archive, { { "__MACOSX/Patches/._a.Kettrima", "fork" }, { "Patches/a.Kettrima", "one" }, { "Patches/b.Kettrima", "b" } });
    EXPECT_EQ (VornPack::install_pack (archive), "");
    EXPECT_EQ (packs_content().joinIntoString ("|"), "Mac|Mac/Patches|Mac/Patches/a.Kettrima=one|Mac/Patches/b.Kettrima=b");

    // The second archive changes a, adds a stored entry c, and lacks b; b from the first install
    // must survive.
    write_zip (archive, { { "Patches/a.Kettrima", "two" }, { "Patches/c.Kettrima", "c", 0 } });
    EXPECT_EQ (VornPack::install_pack (archive), "");
    EXPECT_EQ (packs_content().joinIntoString ("|"),
               "Mac|Mac/Patches|Mac/Patches/a.Kettrima=two|Mac/Patches/b.Kettrima=b|Mac/Patches/c.Kettrima=c");
}

TEST_F (Packs, ArchivesThatUnpackBeyondTheirWordAreRefusedWhole)
{
    // Real sizes: a deflated run of 64 KiB declared as 1 KiB; and two entries declared
    // at 4 GiB each. Nothing is written for either.
    const auto archive = incoming.getChildFile ("Bomb_KettrimaPack.zip");
    write_zip (archive, { { "Patches/a.Kettrima", "a" }, { "Samples/Body/big.wav", juce::String::repeatedString ("0", 65536) } });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (archive.loadFileAsData (bytes));
    // Exactly two headers are needed, one per entry, for the patching below to hit the right
    // fields.
    const auto headers = central_headers (bytes);
    ASSERT_EQ (headers.size(), 2u);

    struct Case
    {
        const char* what;
        std::vector<juce::uint32> declared;
        juce::String error;
    };
    const Case cases[] = {
        { "more data than declared", { 1, 1024 }, "Entry Samples/Body/big.wav holds more data than it declares" },
        { "too large in total", { 0xffffffffu, 0xffffffffu }, "The pack is too large: its entries unpack to more than 4 GB." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case patches a fresh copy of the original bytes, so the cases do not affect each
        // other.
        auto patched = bytes;
        for (size_t i = 0; i < headers.size(); ++i)
        {
            auto* size = static_cast<juce::uint8*> (patched.getData()) + headers[i] + 24;
            for (int b = 0; b < 4; ++b) // the uncompressed size, little-endian
                size[b] = (juce::uint8) (c.declared[i] >> (8 * b));
        }
        ASSERT_TRUE (archive.replaceWithData (patched.getData(), patched.getSize()));
        EXPECT_EQ (VornPack::install_pack (archive), c.error);
        EXPECT_EQ (test::count_in_log ("ERROR: " + c.error), 1);
        // Neither case may leave even the first small entry behind.
        EXPECT_FALSE (packs().exists());
    }
}

TEST_F (Packs, ListingKeepsPacksWithTheirPatchFoldersAndFollowsNoLinks)
{
    EXPECT_TRUE (VornPack::get_all_packs().isEmpty()); // no packs folder at all

    // Writes each file with its own path as text and creates parent folders as needed.
    const auto write = [&] (const juce::String& path) {
        const auto f = packs().getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (path);
    };
    write ("Deep.Kicks/Patches/b.Kettrima");
    write ("Deep.Kicks/Patches/Sub/a.KETTRIMA");
    write ("Deep.Kicks/Patches/notes.txt");
    write ("Deep.Kicks/Patches/.hidden.Kettrima");
    write ("Deep.Kicks/Samples/Body/k.wav");
    write ("Deep.Kicks/Kicks.old/c.Kettrima");
    write ("Deep.Kicks/loose.Kettrima");
    packs().getChildFile ("Alpha").createDirectory();
    write (".Hidden/Patches/h.Kettrima");
    // A folder beside the packs folder, used only as the target of the links below.
    write ("../outside/Patches/o.Kettrima");
    const auto outside = packs().getSiblingFile ("outside");
    ASSERT_TRUE (outside.createSymbolicLink (packs().getChildFile ("Linked"), true));
    ASSERT_TRUE (outside.getChildFile ("Patches").createSymbolicLink (packs().getChildFile ("Deep.Kicks/Patches/Via"), true));
    ASSERT_TRUE (outside.getChildFile ("Patches").createSymbolicLink (packs().getChildFile ("Deep.Kicks/Linked"), true));
    ASSERT_TRUE (outside.getChildFile ("Patches/o.Kettrima").createSymbolicLink (packs().getChildFile ("Deep.Kicks/Patches/o.Kettrima"), true));

    const auto listed = VornPack::get_all_packs();
    // Only Alpha and Deep.Kicks are expected: the hidden pack and the linked pack are both left
    // out.
    ASSERT_EQ (listed.size(), 2);
    EXPECT_EQ (listed[0].name, "Alpha");
    EXPECT_EQ (listed[0].folder, packs().getChildFile ("Alpha"));
    EXPECT_TRUE (listed[0].valid);
    // A pack folder with no patch folders is still listed and valid.
    EXPECT_TRUE (listed[0].subdirs.isEmpty());

    const auto& deep = listed.getReference (1);
    EXPECT_EQ (deep.name, "Deep.Kicks");
    EXPECT_TRUE (deep.valid);
    ASSERT_EQ (deep.subdirs.size(), 2);
    const auto patch_names = [&] (const VornPackSubdir& s) {
        juce::StringArray names;
        for (const auto& f : s.patch_files)
            names.add (f.getRelativePathFrom (deep.folder));
        return names.joinIntoString ("|");
    };
    // Subfolders are listed in sorted order; the name "Kicks" is expected for the folder
    // "Kicks.old".
    EXPECT_EQ (deep.subdirs[0].name, "Kicks");
    EXPECT_EQ (deep.subdirs[0].folder, deep.folder.getChildFile ("Kicks.old"));
    EXPECT_EQ (patch_names (deep.subdirs[0]), "Kicks.old/c.Kettrima");
    EXPECT_EQ (deep.subdirs[1].name, "Patches");
    // Patch files are found recursively and match the extension in any case. Text files, hidden
    // files and linked entries are not listed, and neither are Samples or the loose top-level
    // patch.
    EXPECT_EQ (patch_names (deep.subdirs[1]), "Patches/b.Kettrima|Patches/Sub/a.KETTRIMA");
    for (const auto& s : deep.subdirs)
        EXPECT_TRUE (s.valid);
}

TEST_F (Packs, AnInstalledPackIsListed)
{
    const auto archive = write_zip (incoming.getChildFile ("Fresh_KettrimaPack.zip"),
                                    { { "Patches/Kick.Kettrima", "k" }, { "Samples/Tail/Kick - Tail.wav", "w" } });
    ASSERT_EQ (VornPack::install_pack (archive), "");
    const auto listed = VornPack::get_all_packs();
    ASSERT_EQ (listed.size(), 1);
    EXPECT_EQ (listed[0].name, "Fresh");
    ASSERT_EQ (listed[0].subdirs.size(), 1);
    // The installed Patches folder is the pack's only subdir, and it lists its one patch file.
    EXPECT_EQ (listed[0].subdirs[0].patch_files, juce::Array<juce::File> { packs().getChildFile ("Fresh/Patches/Kick.Kettrima") });
}
