/*
 * Checks path helpers against real temporary folders. OrmoFile maps a path stored on another
 * system, under the maker's shared folder, onto a folder below XDG_DATA_HOME. FileHelper lists
 * files sorted without regard to case, skipping hidden entries, with or without recursion. It
 * filters by wildcards, steps to the next or previous audio file with wraparound, and builds a
 * child file only when the name stays inside its folder. make_folder creates the listed files, and
 * names_of turns results into relative names so that both content and order are compared.
 */
#include "foundation/FileHelper.h"
#include "foundation/OrmoFile.h"
#include "foundation/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace juce
{
// This lets gtest print a mismatched StringArray as a brace list instead of raw bytes.
inline void PrintTo (const StringArray& names, std::ostream* os)
{
    *os << "{ " << names.joinIntoString (", ") << " }";
}
} // namespace juce

using namespace ormo;

namespace
{
// Order is kept, so comparisons check the helper's own ordering.
juce::StringArray names_of (const juce::Array<juce::File>& files, const juce::File& below)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getRelativePathFrom (below));
    return names;
}

juce::File make_folder (const juce::String& name, const juce::StringArray& files)
{
    const auto folder = test::make_temp_folder (name);
    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f);
        EXPECT_TRUE (file.create().wasOk());
    }
    return folder;
}
} // namespace

TEST (OrmoFile, MapsTheMakersSharedFolderOfOtherSystemsHere)
{
    // The environment variable is only set for the scope of this test.
    test::ScopedEnvironment env;
    const auto data = test::make_temp_folder ("data");
    env.set ("XDG_DATA_HOME", data.getFullPathName().toStdString());
    const auto here = data.getFullPathName() + "/Application Support/Quilmora";

    // Only exact-case prefixes at the very start of the path are mapped, and the folder name must
    // match as a whole segment. Lowercase paths, text before the prefix, a longer folder name that
    // only begins the same way, per-user Library paths, and backslashes inside a POSIX path all
    // stay unchanged. The bare folder maps to here itself, and empty stays empty.
    const std::pair<juce::String, juce::String> cases[] = {
        { "C:\\ProgramData\\Quilmora\\Samples\\k.wav", here + "/Samples/k.wav" },
        { "C:\\ProgramData\\Quilmora", here },
        { "/Library/Application Support/Quilmora/Kettrima/Samples/Body/b.wav", here + "/Kettrima/Samples/Body/b.wav" },
        { "c:\\programdata\\quilmora\\k.wav", "c:\\programdata\\quilmora\\k.wav" },
        { "D:\\k.wav", "D:\\k.wav" },
        { "X C:\\ProgramData\\Quilmora\\k.wav", "X C:\\ProgramData\\Quilmora\\k.wav" },
        { "/library/application support/quilmora/k.wav", "/library/application support/quilmora/k.wav" },
        { "/Users/me/Library/Application Support/Quilmora/k.wav", "/Users/me/Library/Application Support/Quilmora/k.wav" },
        { "/home/me/samples/k\\x.wav", "/home/me/samples/k\\x.wav" },
        { "/Library/Application Support/QuilmoraOther/k.wav", "/Library/Application Support/QuilmoraOther/k.wav" },
        { "/Library/Application Support/Quilmora", here },
        { "C:\\ProgramData\\QuilmoraOther\\k.wav", "C:\\ProgramData\\QuilmoraOther\\k.wav" },
        { "", "" },
    };
    for (const auto& [stored, local] : cases)
    {
        const OrmoFile f (stored);
        EXPECT_EQ (f.stored_path, stored);
        EXPECT_EQ (f.get_local_path(), local) << stored;
    }
}

TEST (FileHelper, ListsSortedWithoutRegardToCaseAndSkipsHiddenFiles)
{
    // The hidden file and the hidden folder's file are never listed, and notes.txt has no audio
    // extension.
    const auto folder = make_folder ("listing", { "apple.wav", "Banana.WAV", "cherry.aif", "Apricot.flac", "notes.txt",
                                                  ".hidden.wav", "sub/deep.mp3", "Zed/z.ogg", ".git/x.wav" });

    // Without recursion, only the four top-level audio files appear, sorted ignoring case: apple
    // before Apricot before Banana.
    EXPECT_EQ (names_of (FileHelper::find_all_files_in_dir_matching_extensions (folder, false, FileHelper::audio_format_extensions()), folder),
               juce::StringArray ({ "apple.wav", "Apricot.flac", "Banana.WAV", "cherry.aif" }));
    EXPECT_EQ (names_of (FileHelper::find_all_files_in_dir_matching_extensions (folder, true, FileHelper::audio_format_extensions()), folder),
               juce::StringArray ({ "apple.wav", "Apricot.flac", "Banana.WAV", "cherry.aif", "sub/deep.mp3", "Zed/z.ogg" }));
    // This call includes notes.txt but still leaves out the hidden files and the files in
    // subfolders.
    EXPECT_EQ (names_of (FileHelper::find_child_files (folder, false, true), folder),
               juce::StringArray ({ "apple.wav", "Apricot.flac", "Banana.WAV", "cherry.aif", "notes.txt" }));
    EXPECT_EQ (names_of (FileHelper::find_child_dirs (folder), folder), juce::StringArray ({ "sub", "Zed" }));
    EXPECT_EQ (FileHelper::find_child_files (folder, false, false).size(), 5);
}

TEST (FileHelper, WildcardFilterKeepsGivenOrderOncePerFile)
{
    const juce::File base ("/x");
    const juce::Array<juce::File> files { base.getChildFile ("a.WAV"), base.getChildFile ("b.wav"), base.getChildFile ("c.txt"),
                                          base.getChildFile ("d.Wav.TXT"), base.getChildFile ("wav") };

    // ".WAV" without a star still matches by extension, and matching ignores case. A file matched
    // by several patterns appears once, in the list's order. "*.*" and an empty list both keep
    // "wav", which has no dot.
    const std::pair<juce::StringArray, juce::StringArray> cases[] = {
        { { "*.wav" }, { "a.WAV", "b.wav" } },
        { { ".WAV" }, { "a.WAV", "b.wav" } },
        { { "*.txt", "*.TXT", "*.wav" }, { "a.WAV", "b.wav", "c.txt", "d.Wav.TXT" } },
        { { "b.wav" }, { "b.wav" } },
        { { "*" }, { "a.WAV", "b.wav", "c.txt", "d.Wav.TXT", "wav" } },
        { { "*.*" }, { "a.WAV", "b.wav", "c.txt", "d.Wav.TXT", "wav" } },
        { {}, { "a.WAV", "b.wav", "c.txt", "d.Wav.TXT", "wav" } },
        { { "*.flac" }, {} },
    };
    for (const auto& [wildcards, expected] : cases)
        EXPECT_EQ (names_of (FileHelper::filter_with_wildcards (files, wildcards), base), expected) << wildcards.joinIntoString (" ");

    EXPECT_TRUE (FileHelper::filter_with_wildcards ({}, { "*" }).isEmpty());
}

TEST (FileHelper, NextAndPreviousWrapAroundAndFallBackToTheFirstFile)
{
    const auto folder = make_folder ("stepping", { "apple.wav", "Banana.WAV", "cherry.flac", "notes.txt" });
    const auto audio = FileHelper::audio_format_extensions();
    const auto p = [&] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    struct Case
    {
        juce::String from, next, prev;
    };
    // A name differing only in case steps from Banana's place. A missing file or a non-audio file
    // gives the first audio file both ways.
    const Case cases[] = {
        { p ("apple.wav"), p ("Banana.WAV"), p ("cherry.flac") },
        { p ("Banana.WAV"), p ("cherry.flac"), p ("apple.wav") },
        { p ("cherry.flac"), p ("apple.wav"), p ("Banana.WAV") },
        { p ("BANANA.wav"), p ("cherry.flac"), p ("apple.wav") },
        { p ("gone.wav"), p ("apple.wav"), p ("apple.wav") },
        { p ("notes.txt"), p ("apple.wav"), p ("apple.wav") },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (FileHelper::find_next_file (c.from, audio), c.next) << c.from;
        EXPECT_EQ (FileHelper::find_prev_file (c.from, audio), c.prev) << c.from;
    }

    // With a single audio file, stepping either way returns that same file.
    const auto single = make_folder ("single", { "only.wav", "readme.txt" }).getChildFile ("only.wav").getFullPathName();
    EXPECT_EQ (FileHelper::find_next_file (single, audio), single);
    EXPECT_EQ (FileHelper::find_prev_file (single, audio), single);
}

TEST (FileHelper, PathsWithoutAUsableFolderComeBackUnchanged)
{
    const auto plain = make_folder ("plain", { "file.txt" }).getChildFile ("file.txt");
    const auto no_audio = make_folder ("no-audio", { "a.txt" });
    // The cases are an empty path, a relative path, a missing folder, a file used as a folder, a
    // folder without audio, and a file at the root. Each comes back unchanged.
    const juce::String cases[] = {
        "",
        "relative.wav",
        "/nonexistent-folder-for-kettrima/x.wav",
        plain.getChildFile ("x.wav").getFullPathName(),
        no_audio.getChildFile ("x.wav").getFullPathName(),
        "/x.wav",
    };
    for (const auto& path : cases)
    {
        EXPECT_EQ (FileHelper::find_next_file (path, FileHelper::audio_format_extensions()), path);
        EXPECT_EQ (FileHelper::find_prev_file (path, FileHelper::audio_format_extensions()), path);
    }
}

TEST (FileHelper, RecursiveListingEndsOnALinkBackUpTheTree)
{
    const auto folder = make_folder ("cycle", { "a.wav", "sub/b.wav" });
    // sub/up links back to the top folder. The recursive listing must still end and list each file
    // once.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("sub/up"), true));

    EXPECT_EQ (names_of (FileHelper::find_all_files_in_dir_matching_extensions (folder, true, FileHelper::audio_format_extensions()), folder),
               juce::StringArray ({ "a.wav", "sub/b.wav" }));
}

TEST (FileHelper, ChildNamedAfterUserTextStaysInItsFolder)
{
    const auto folder = test::make_temp_folder ("named");
    struct Case
    {
        const char* name;
        bool inside;
    };
    // Names made of dots or a tilde but with no separator stay inside the folder. An empty name,
    // ".", "..", and any name with a slash or a backslash give an empty File.
    const Case cases[] = {
        { "Kick.Kettrima", true },
        { "Kick 1.5.Kettrima", true },
        { "..Kettrima", true },
        { "...Kettrima", true },
        { "~root.Kettrima", true },
        { "~", true },
        { ".hidden_.wav", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "a/b", false },
        { "../x", false },
        { "a\\b", false },
        { "/etc", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto child = FileHelper::child_inside (folder, c.name);
        if (c.inside)
        {
            EXPECT_EQ (child.getParentDirectory(), folder);
            EXPECT_EQ (child.getFileName(), c.name);
            ASSERT_TRUE (child.create().wasOk());
            EXPECT_TRUE (child.existsAsFile()) << "written where it was named";
        }
        else
        {
            EXPECT_EQ (child.getFullPathName(), "");
        }
    }
    // A default File as the folder also gives an empty path.
    EXPECT_EQ (FileHelper::child_inside ({}, "Kick.Kettrima").getFullPathName(), "") << "no folder, no child";
}
