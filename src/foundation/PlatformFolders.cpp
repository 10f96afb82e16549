/*
 * Resolves data and log folders from XDG variables, falling back to fixed folders below the home
 * directory.
 */
#include "foundation/PlatformFolders.h"

#include <cstdlib>

namespace ormo
{
juce::File PlatformFolders::get_common_application_data_dir()
{
    return _from_environment ("XDG_DATA_HOME", ".local/share");
}

juce::File PlatformFolders::get_user_application_data_dir()
{
    return _from_environment ("XDG_DATA_HOME", ".local/share");
}

juce::File PlatformFolders::get_user_log_dir()
{
    return _from_environment ("XDG_STATE_HOME", ".local/state");
}

juce::File PlatformFolders::_from_environment (const char* variable, const char* default_below_home)
{
    // The base-directory rules ignore a value that is not an absolute path.
    if (const char* value = std::getenv (variable); value != nullptr && value[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (value));

    // Reached when the variable is unset, empty or relative; for example an unset XDG_STATE_HOME
    // gives ~/.local/state.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (default_below_home);
}
} // namespace ormo
