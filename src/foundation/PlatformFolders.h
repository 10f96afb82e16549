#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** The platform locations below which the product keeps its files. Every answer
    reads the environment at the moment of the call, so a changed variable (a test
    pointing them at a temporary folder) takes effect at once.

    On this platform the common and the user application-data locations are the
    same per-user folder: there is no system-wide data folder a plug-in could
    write to, and pack installation writes into the common one. */
class PlatformFolders
{
public:
    /** $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or relative. */
    static juce::File get_common_application_data_dir();

    /** $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or relative. */
    static juce::File get_user_application_data_dir();

    /** $XDG_STATE_HOME, or ~/.local/state when it is unset, empty or relative. */
    static juce::File get_user_log_dir();

private:
    static juce::File _from_environment (const char* variable, const char* default_below_home);
};
} // namespace ormo
