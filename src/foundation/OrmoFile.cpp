#include "foundation/OrmoFile.h"

#include "foundation/TheVST.h"

namespace ormo
{
OrmoFile::OrmoFile (const juce::String& path)
    : stored_path (path),
      local_path (_map (path))
{
}

namespace
{
    /** The path lies in the folder `root` or is that folder: the root is followed by a
        separator or by nothing ("/Quilmora" does not hold "/QuilmoraOther"). */
    bool lies_in (const juce::String& path, const juce::String& root)
    {
        if (! path.startsWith (root))
            return false;
        const auto next = path[root.length()];
        return next == 0 || next == '/' || next == '\\';
    }
} // namespace

juce::String OrmoFile::_map (const juce::String& path)
{
    const auto here = TheVST::get_plugin_static_data_dir().getParentDirectory().getFullPathName();

    if (lies_in (path, windows_maker_root))
        return path.replace (windows_maker_root, here).replaceCharacter ('\\', '/');

    if (lies_in (path, mac_maker_root))
        return here + path.substring (mac_maker_root.length());

    return path;
}
} // namespace ormo
