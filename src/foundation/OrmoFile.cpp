#include "foundation/OrmoFile.h"

#include "kick/TheVST.h"

namespace ormo
{
OrmoFile::OrmoFile (const juce::String& path)
    : stored_path (path),
      local_path (_map (path))
{
}

juce::String OrmoFile::_map (const juce::String& path)
{
    const auto here = TheVST::get_plugin_static_data_dir().getParentDirectory().getFullPathName();

    if (path.startsWith (windows_maker_root))
        return path.replace (windows_maker_root, here).replaceCharacter ('\\', '/');

    if (path.startsWith (mac_maker_root))
        return here + path.substring (mac_maker_root.length());

    return path;
}
} // namespace ormo
