/*
 * Static file helpers built on juce::File. Listings skip hidden files and are stable-sorted by
 * full path ignoring case. Filtering keeps the files whose path ends with a wildcard's suffix.
 * Stepping to a neighbour file relists the path's folder on every call and wraps around at either
 * end. child_inside builds a child path as text and accepts it only if it stays directly inside
 * the folder.
 */
#include "foundation/FileHelper.h"

#include <algorithm>
#include <vector>

namespace ormo
{
juce::StringArray FileHelper::audio_format_extensions()
{
    return { ".wav", ".aiff", ".aif", ".flac", ".ogg", ".mp3" };
}

juce::Array<juce::File> FileHelper::filter_with_wildcards (const juce::Array<juce::File>& files, juce::StringArray wildcards)
{
    // wildcards is a copy, so adding the catch-all here leaves the caller's list unchanged.
    if (wildcards.isEmpty())
        wildcards.add ("*.*");

    // One flag per file, so a file matched by several wildcards is added once and the input order
    // is kept.
    std::vector<bool> keep ((size_t) files.size(), false);
    for (const auto& wildcard : wildcards)
    {
        // "*.wav" becomes ".WAV"; without a leading star the text is used as is, so "wav" also
        // matches a name like "foowav".
        const auto pattern = (wildcard.startsWithChar ('*') ? wildcard.substring (1) : wildcard).toUpperCase();
        for (int i = 0; i < files.size(); ++i)
            if (wildcard == "*.*" || files.getReference (i).getFullPathName().toUpperCase().endsWith (pattern))
                keep[(size_t) i] = true;
    }

    juce::Array<juce::File> result;
    for (int i = 0; i < files.size(); ++i)
        if (keep[(size_t) i])
            result.add (files.getReference (i));
    return result;
}

juce::Array<juce::File> FileHelper::find_child_files (const juce::File& folder, bool recursive, bool sorted)
{
    // A link back up the tree would make a recursive search endless.
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, recursive, "*",
                                        juce::File::FollowSymlinks::noCycles);
    if (sorted)
        _sort (files);
    return files;
}

juce::Array<juce::File> FileHelper::find_child_dirs (const juce::File& folder)
{
    auto dirs = folder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*");
    _sort (dirs);
    return dirs;
}

juce::Array<juce::File> FileHelper::find_all_files_in_dir_matching_extensions (const juce::File& folder, bool recursive,
                                                                               const juce::StringArray& extensions)
{
    return filter_with_wildcards (find_child_files (folder, recursive, true), extensions);
}

juce::String FileHelper::find_next_file (const juce::String& path, const juce::StringArray& extensions)
{
    return _find_file_relative_to_existing (path, extensions, 1);
}

juce::String FileHelper::find_prev_file (const juce::String& path, const juce::StringArray& extensions)
{
    return _find_file_relative_to_existing (path, extensions, -1);
}

juce::File FileHelper::child_inside (const juce::File& folder, const juce::String& name)
{
    const auto folder_path = folder.getFullPathName();
    if (folder_path.isEmpty() || name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return {};
    const juce::File child (folder_path.endsWithChar ('/') ? folder_path + name : folder_path + "/" + name);
    // The rebuilt file must have the folder as its parent and keep the same name; otherwise an
    // empty file is returned.
    if (child.getParentDirectory() != folder || child.getFileName() != name)
        return {};
    return child;
}

bool FileHelper::is_before (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
}

juce::String FileHelper::_find_file_relative_to_existing (const juce::String& path, const juce::StringArray& extensions, int direction)
{
    // juce::File takes absolute paths only; anything else has no folder to look in.
    if (! juce::File::isAbsolutePath (path))
        return path;

    const juce::File file (path);
    // The folder is the text before the last '/'.
    const juce::File folder (file.getFullPathName().upToLastOccurrenceOf ("/", false, false));
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return path;

    const auto list = find_all_files_in_dir_matching_extensions (folder, false, extensions);
    const int n = list.size();
    if (n == 0)
        return path;

    // When the file is not in the list, the start value of -direction lands on index 0 in both
    // directions.
    int index = -direction;
    for (int i = 0; i < n; ++i)
    {
        if (list.getReference (i).getFullPathName().equalsIgnoreCase (file.getFullPathName()))
        {
            index = i;
            break;
        }
    }
    // Adding n keeps the index positive: with n = 3, next from 2 gives 0 and previous from 0 gives
    // 2.
    return list[(index + direction + n) % n].getFullPathName();
}

void FileHelper::_sort (juce::Array<juce::File>& files)
{
    // A stable sort keeps paths that differ only in case in their listing order.
    std::stable_sort (files.begin(), files.end(), &FileHelper::is_before);
}
} // namespace ormo
