#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace ormo::test
{
/** Points HOME and the XDG folders at a temporary folder for the process's lifetime. */
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    /** The temporary root of this test process. */
    static juce::File root();

private:
    std::string _root;
};

/** Runs the framework's message loop until the predicate holds or the time-out passes.
    Returns whether the predicate held. */
bool run_message_loop_until (const std::function<bool()>& predicate, int timeout_ms = 5000);

/** Runs the framework's message loop for the given time. */
void run_message_loop_for (int ms);

/** A fresh empty folder below the test root. */
juce::File make_temp_folder (const juce::String& name);
} // namespace ormo::test
