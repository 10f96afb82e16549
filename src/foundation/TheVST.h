#pragma once

#include <juce_core/juce_core.h>

#if ! defined (KETTRIMA_COMPANY_URL) || ! defined (KETTRIMA_PUBLISHER_URL)
 #error "KETTRIMA_COMPANY_URL and KETTRIMA_PUBLISHER_URL must come from the build"
#endif

namespace ormo
{
/** The product's fixed names and the places of its folders. No instances.

    The texts are inline so that they are initialised before any static object of
    a file that includes this header, whatever the order of the files. */
class TheVST
{
public:
    TheVST() = delete;

    static inline const juce::String _plugin_name { "Kettrima" };
    static inline const juce::String _full_name { "Quilmora_Kettrima" };
    static inline const juce::String _preset_suffix { ".Kettrima" };
    static inline const juce::String _preset_format_identifier { "Kettrima_Plugin" };
    static inline const juce::String _log_file_name { "Kettrima_logfile.txt" };
    static inline const juce::String _logfile_subfolder { "Quilmora" };
    static inline const juce::String _pack_identifier { "_KettrimaPack" };
    /** The maker's and the publisher's web pages (https), fixed by the build; no setting changes them. */
    static inline const juce::String _company_url { KETTRIMA_COMPANY_URL };
    static inline const juce::String _publisher_url { KETTRIMA_PUBLISHER_URL };
    static inline const juce::String _company_name { "Quilmora" };

    /** Common data folder / "Application Support" / maker / product. Not created. */
    static juce::File get_plugin_static_data_dir();

    /** User data folder / "Application Support" / maker / product. Not created. */
    static juce::File get_plugin_user_data_dir();

    /** "Factory Patches" / "INIT" + patch suffix in the static data folder; may not exist. */
    static juce::File get_inital_patch_file();

    /** "User Patches" in the user data folder, created (with its parents) when missing. */
    static juce::File get_user_presets_dir();

    /** "Rendered Kicks" in the user data folder, created (with its parents) when missing. */
    static juce::File get_rendered_files_dir();

private:
    static juce::File _product_dir_below (const juce::File& application_data);
    static juce::File _existing_folder (const juce::File& folder);
};
} // namespace ormo
