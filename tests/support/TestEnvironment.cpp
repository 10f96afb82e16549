/*
 * Gives the test process a fresh temporary root and points HOME and the XDG folders below it. The
 * root is also kept in a file-level string, so the static root() and make_temp_folder work without
 * the object. The environment must exist before anything reads those variables, and its destructor
 * removes the root unless KETTRIMA_KEEP_TEST_FILES is set. The message-loop helpers run the
 * framework's dispatch loop for a time or until a condition holds.
 */
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>

namespace ormo::test
{
namespace
{
std::string g_root;
}

TestEnvironment::TestEnvironment()
{
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/kettrima-test-XXXXXX";
    const char* made = mkdtemp (pattern);
    // Without a root of its own the process would write into the real home, so it stops here.
    if (made == nullptr)
        std::abort();
    _root = made;
    g_root = _root;

    const auto sub = [this] (const char* name) {
        auto path = _root + "/" + name;
        std::filesystem::create_directories (path);
        return path;
    };
    setenv ("HOME", sub ("home").c_str(), 1);
    setenv ("XDG_DATA_HOME", sub ("home/.local/share").c_str(), 1);
    setenv ("XDG_STATE_HOME", sub ("home/.local/state").c_str(), 1);
    setenv ("XDG_CONFIG_HOME", sub ("home/.config").c_str(), 1);
    setenv ("XDG_CACHE_HOME", sub ("home/.cache").c_str(), 1);
}

TestEnvironment::~TestEnvironment()
{
    if (std::getenv ("KETTRIMA_KEEP_TEST_FILES") == nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (_root, ignored);
    }
}

juce::File TestEnvironment::root()
{
    return juce::File (juce::String (g_root));
}

bool run_message_loop_until (const std::function<bool()>& predicate, int timeout_ms)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();
        // Short 5 ms slices keep the predicate checked often.
        mm->runDispatchLoopUntil (5);
    }
    return true;
}

void run_message_loop_for (int ms)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        mm->runDispatchLoopUntil (juce::jmax (1, (int) (end - juce::Time::getMillisecondCounter())));
}

juce::File make_temp_folder (const juce::String& name)
{
    // getNonexistentChildFile adds a suffix when the name is taken, so each call gets its own
    // folder; createDirectory also makes the missing "tmp" parent.
    auto folder = TestEnvironment::root().getChildFile ("tmp").getNonexistentChildFile (name, {});
    folder.createDirectory();
    return folder;
}
} // namespace ormo::test
