/*
 * Tests that the platform folder getters read their XDG variable and HOME at each call. An
 * absolute value is used as it is, while an unset, empty or relative one falls back to a default
 * below home. Getting a folder creates nothing on disk. The case table pairs each getter with its
 * variable and default.
 */
#include "foundation/PlatformFolders.h"
#include "foundation/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ormo;

namespace
{
// what labels the trace, get is the getter under test, and default_below_home is the fallback
// relative to HOME.
struct LocationCase
{
    const char* what;
    juce::File (*get)();
    const char* variable;
    const char* default_below_home;
};

// Common data follows XDG_DATA_HOME with the same default as user data.
const LocationCase location_cases[] = {
    { "common data", &PlatformFolders::get_common_application_data_dir, "XDG_DATA_HOME", ".local/share" },
    { "user data", &PlatformFolders::get_user_application_data_dir, "XDG_DATA_HOME", ".local/share" },
    { "log", &PlatformFolders::get_user_log_dir, "XDG_STATE_HOME", ".local/state" },
};
} // namespace

TEST (PlatformFolders, EachLocationFollowsItsVariableAtCallTime)
{
    const auto home = test::make_temp_folder ("home");
    const auto custom = test::make_temp_folder ("custom");

    for (const auto& c : location_cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets its own ScopedEnvironment, so the variables it sets are restored before
        // the next case.
        test::ScopedEnvironment env;
        env.set ("HOME", home.getFullPathName().toStdString());
        const auto fallback = home.getChildFile (c.default_below_home);

        const std::optional<std::string> values[] = { custom.getFullPathName().toStdString(), std::nullopt, "", "relative/folder" };
        // Pairs with values: only the absolute path is taken; unset, empty and relative values all
        // give the fallback.
        const juce::File expected[] = { custom, fallback, fallback, fallback };
        for (size_t i = 0; i < std::size (values); ++i)
        {
            env.set (c.variable, values[i]);
            EXPECT_EQ (c.get().getFullPathName(), expected[i].getFullPathName()) << "value #" << i;
        }
    }
}

TEST (PlatformFolders, DefaultFollowsHomeAndCreatesNothing)
{
    test::ScopedEnvironment env;
    env.set ("XDG_DATA_HOME", std::nullopt);
    env.set ("XDG_STATE_HOME", std::nullopt);

    for (const char* name : { "first", "second" })
    {
        const auto home = test::make_temp_folder (name);
        env.set ("HOME", home.getFullPathName().toStdString());
        EXPECT_EQ (PlatformFolders::get_user_application_data_dir(), home.getChildFile (".local/share"));
        EXPECT_EQ (PlatformFolders::get_user_log_dir(), home.getChildFile (".local/state"));
        // The getters only compute paths: neither default folder is made.
        EXPECT_FALSE (home.getChildFile (".local").exists());
    }
}
