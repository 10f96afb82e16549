/*
 * Builds the product's folder paths from the platform data folders. The common folder holds the
 * static data and the factory INIT patch. The user folder holds the user patch folder and the
 * rendered-kick folder, which are created when missing.
 */
#include "foundation/TheVST.h"

#include "foundation/PlatformFolders.h"

namespace ormo
{
juce::File TheVST::get_plugin_static_data_dir()
{
    return _product_dir_below (PlatformFolders::get_common_application_data_dir());
}

juce::File TheVST::get_plugin_user_data_dir()
{
    return _product_dir_below (PlatformFolders::get_user_application_data_dir());
}

juce::File TheVST::get_inital_patch_file()
{
    return get_plugin_static_data_dir().getChildFile ("Factory Patches").getChildFile ("INIT" + _preset_suffix);
}

juce::File TheVST::get_user_presets_dir()
{
    return _existing_folder (get_plugin_user_data_dir().getChildFile ("User Patches"));
}

juce::File TheVST::get_rendered_files_dir()
{
    return _existing_folder (get_plugin_user_data_dir().getChildFile ("Rendered Kicks"));
}

juce::File TheVST::_product_dir_below (const juce::File& application_data)
{
    // Both roots share this tail, so static and user data differ only in the platform folder above
    // it.
    return application_data.getChildFile ("Application Support").getChildFile (_company_name).getChildFile (_plugin_name);
}

juce::File TheVST::_existing_folder (const juce::File& folder)
{
    // A plain file in the way stays; callers get the path and find out when they use it.
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}
} // namespace ormo
