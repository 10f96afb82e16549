#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace ormo
{
struct Progress;

/** One sub-folder of an installed pack that holds patch files. */
struct VornPackSubdir
{
    juce::File folder;
    /** The folder's name without its extension. */
    juce::String name;
    /** Every patch file in the folder and below it, sorted by path. */
    juce::Array<juce::File> patch_files;
    bool valid = false;
};

/** One installed pack: a folder in the packs folder, named after the pack. Also the
    home of the two static pack operations, listing and installing.

    Both run on the message thread and keep no state: the packs folder on disk is all
    there is. They report through the static log entry points. */
struct VornPack
{
    juce::File folder;
    /** The pack folder's whole name. */
    juce::String name;
    /** The sub-folders that hold at least one patch file. */
    juce::Array<VornPackSubdir> subdirs;
    bool valid = false;

    /** The static data folder's "PACKS"; not created here. */
    static juce::File get_packs_dir();

    /** The installed packs, sorted by path. Symbolic links are neither listed nor
        followed, so the listing stays inside the packs folder. */
    static juce::Array<VornPack> get_all_packs();

    /** The archive's file name in front of the first pack identifier (any letter case). */
    static juce::String pack_name_of (const juce::File& archive);

    /** Extracts a pack archive into the packs folder's child named after the pack.
        Returns the empty text on success, else why it refused or stopped. A refused
        archive writes nothing; an extraction that stops keeps the entries written
        before the failure. Symbolic-link entries are skipped. */
    static juce::String install_pack (const juce::File& archive);

    /** Turns a folder of patch files (searched to every depth) into the archive
        "Rendered Kicks"/<folder name>_KettrimaPack.zip: each patch with its layers'
        samples also written as WAV files, and its layers pointing where installing
        the archive puts those files. Returns the archive and the empty text, or no
        file and why not. Runs on a worker thread; reports 0 to 0.9 (never 1) and
        stops between files once the progress is cancelled, removing what it wrote.
        The chosen folder is only read; whatever lay in "Rendered Kicks" stays but
        an older archive of the same name, which the new one replaces once whole. */
    static std::pair<juce::File, juce::String> create_pack_from_folder_of_presets (const juce::File& folder, Progress& progress);

    /** The text of a creation that stopped at a cancel. */
    static inline const juce::String creation_cancelled { "Pack creation cancelled." };

    /** The layers' part types and their folders in a pack's "Samples", in layer order. */
    static constexpr const char* layer_folders[] = { "Transient", "Body", "Tail" };

    /** The most an archive may unpack to, summed over its entries as it declares them. */
    static constexpr juce::int64 max_unpacked_bytes = (juce::int64) 4 << 30;

private:
    static juce::Array<juce::File> _child_dirs_no_links (const juce::File& folder);
    static juce::Array<juce::File> _patch_files_below (const juce::File& folder);
    static juce::String _check_entry_sizes (juce::ZipFile& zip);
    static juce::String _extract (juce::ZipFile& zip, const juce::File& target);
};
} // namespace ormo
