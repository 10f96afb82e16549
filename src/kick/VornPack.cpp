#include "kick/VornPack.h"

#include "foundation/FileHelper.h"
#include "foundation/TheLog.h"
#include "foundation/TheVST.h"

#include <algorithm>
#include <memory>

namespace ormo
{
juce::File VornPack::get_packs_dir()
{
    return TheVST::get_plugin_static_data_dir().getChildFile ("PACKS");
}

juce::Array<VornPack> VornPack::get_all_packs()
{
    juce::Array<VornPack> packs;
    const auto packs_dir = get_packs_dir();
    if (! packs_dir.isDirectory())
        return packs;

    for (const auto& pack_folder : _child_dirs_no_links (packs_dir))
    {
        VornPack pack;
        pack.folder = pack_folder;
        pack.name = pack_folder.getFileName();
        if (pack_folder.isDirectory())
        {
            for (const auto& sub_folder : _child_dirs_no_links (pack_folder))
            {
                VornPackSubdir subdir;
                subdir.folder = sub_folder;
                subdir.name = sub_folder.getFileNameWithoutExtension();
                if (sub_folder.isDirectory())
                {
                    subdir.patch_files = _patch_files_below (sub_folder);
                    subdir.valid = true;
                }
                if (subdir.valid && ! subdir.patch_files.isEmpty())
                    pack.subdirs.add (subdir);
            }
            pack.valid = true;
        }
        if (pack.valid)
            packs.add (pack);
    }
    return packs;
}

juce::String VornPack::pack_name_of (const juce::File& archive)
{
    return archive.getFileName().upToFirstOccurrenceOf (TheVST::_pack_identifier, false, true);
}

juce::String VornPack::install_pack (const juce::File& archive)
{
    const auto quoted = "The file '" + archive.getFullPathName() + "'";
    if (! archive.existsAsFile())
        return quoted + " does not exist.";
    if (archive.getFileExtension().toUpperCase() != ".ZIP")
        return quoted + " is not a .zip file.";
    if (! archive.getFileNameWithoutExtension().endsWith (TheVST::_pack_identifier))
        return quoted + " is not a " + TheVST::_pack_identifier + ".zip file.";

    juce::ZipFile zip (archive);

    // The pack's name becomes one folder name: it must name a direct child of the
    // packs folder, not the folder itself or its parent. Joined as text, since the
    // framework reads a name that begins with "~" as a home folder ("~root").
    const auto packs_dir = get_packs_dir();
    const auto name = pack_name_of (archive);
    const juce::File target (packs_dir.getFullPathName() + "/" + name);
    if (name.isEmpty() || name == "." || name == ".." || target.getParentDirectory() != packs_dir
        || ! target.isAChildOf (packs_dir))
        return quoted + " gives no valid pack name.";

    // An archive refused as a whole is logged and leaves the packs folder as it was.
    auto error = zip.getNumEntries() == 0 ? quoted + " can't be read as a zip file." : _check_entry_sizes (zip);
    if (error.isNotEmpty())
    {
        TheLog::log_static_error (error);
        return error;
    }

    error = _extract (zip, target);
    if (error.isNotEmpty())
        TheLog::log_static_error (error);

    const auto resource_forks = target.getChildFile ("__MACOSX");
    if (resource_forks.isDirectory())
        resource_forks.deleteRecursively (false);

    return error;
}

juce::String VornPack::_check_entry_sizes (juce::ZipFile& zip)
{
    // The entries' declared sizes bound what the extraction writes only if the data
    // keep to them: a deflated entry can otherwise unpack to about a thousand times
    // its size. Inflating every entry once, without writing, costs time linear in
    // the declared sizes and leaves nothing behind when the archive is refused.
    juce::int64 declared_total = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto* entry = zip.getEntry (i); ! entry->isSymbolicLink)
            declared_total += entry->uncompressedSize;
    if (declared_total > max_unpacked_bytes)
        return "The pack is too large: its entries unpack to more than " + juce::String (max_unpacked_bytes >> 30) + " GB.";

    juce::HeapBlock<char> buffer (32768);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry->isSymbolicLink)
            continue;
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            continue; // the extraction reports it
        juce::int64 total = 0;
        for (;;)
        {
            const auto got = in->read (buffer, 32768);
            if (got <= 0)
                break;
            total += got;
            if (total > entry->uncompressedSize)
                return "Entry " + entry->filename + " holds more data than it declares";
        }
    }
    return {};
}

juce::String VornPack::_extract (juce::ZipFile& zip, const juce::File& target)
{
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // A link could point anywhere and later entries would be written through it.
        if (const auto* entry = zip.getEntry (i); entry->isSymbolicLink)
        {
            TheLog::log_static_error ("Pack entry " + entry->filename + " is a symbolic link - skipped");
            continue;
        }
        const auto result = zip.uncompressEntry (i, target, juce::ZipFile::OverwriteFiles::yes, juce::ZipFile::FollowSymlinks::no);
        if (result.failed())
            return result.getErrorMessage();
    }
    return {};
}

juce::Array<juce::File> VornPack::_child_dirs_no_links (const juce::File& folder)
{
    juce::Array<juce::File> dirs;
    for (const auto& dir : FileHelper::find_child_dirs (folder))
        if (! dir.isSymbolicLink())
            dirs.add (dir);
    return dirs;
}

juce::Array<juce::File> VornPack::_patch_files_below (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*",
                                        juce::File::FollowSymlinks::no);
    files.removeIf ([] (const juce::File& f) { return f.isSymbolicLink(); });
    std::stable_sort (files.begin(), files.end(), &FileHelper::is_before);
    return FileHelper::filter_with_wildcards (files, { TheVST::_preset_suffix });
}
} // namespace ormo
