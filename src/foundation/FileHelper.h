#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** Lists a folder's files sorted by full path without regard to case, and steps from
    one file of a folder to its neighbours with wrap-around. Keeps no state; any thread. */
class FileHelper
{
public:
    FileHelper() = delete;

    /** ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3". */
    static juce::StringArray audio_format_extensions();

    /** The files whose full path ends with any wildcard (one leading '*' dropped, any
        letter case), in their given order; "*.*" or no wildcard at all keeps every file. */
    static juce::Array<juce::File> filter_with_wildcards (const juce::Array<juce::File>& files, juce::StringArray wildcards);

    /** The folder's files that are not hidden, from its sub-folders too when recursive. */
    static juce::Array<juce::File> find_child_files (const juce::File& folder, bool recursive, bool sorted);

    /** The folder's direct sub-folders that are not hidden, sorted. */
    static juce::Array<juce::File> find_child_dirs (const juce::File& folder);

    /** find_child_files (sorted) filtered by the extensions. */
    static juce::Array<juce::File> find_all_files_in_dir_matching_extensions (const juce::File& folder, bool recursive,
                                                                              const juce::StringArray& extensions);

    /** The next file of the path's folder matching the extensions, the first after the
        last; the path unchanged when its folder is missing or holds no such file. */
    static juce::String find_next_file (const juce::String& path, const juce::StringArray& extensions);

    /** As find_next_file, backwards; the last before the first. */
    static juce::String find_prev_file (const juce::String& path, const juce::StringArray& extensions);

    /** The folder's child of exactly that name, or a file without a path when the name
        would lead out of the folder: empty, "." or "..", or holding a separator.
        Joined as text, since the framework reads a name beginning with "~" as a home
        folder. For every file named after something a user or a file typed. */
    static juce::File child_inside (const juce::File& folder, const juce::String& name);

    /** Full paths compared without regard to case. */
    static bool is_before (const juce::File& a, const juce::File& b);

private:
    static juce::String _find_file_relative_to_existing (const juce::String& path, const juce::StringArray& extensions, int direction);
    static void _sort (juce::Array<juce::File>& files);
};
} // namespace ormo
