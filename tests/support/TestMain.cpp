#include "support/TestEnvironment.h"
#include "support/XServerAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    // Every platform location points into a fresh temporary folder before any
    // product code runs, so no test ever writes into the real home folder.
    ormo::test::TestEnvironment environment;

    ::testing::InitGoogleTest (&argc, argv);

    // Before the framework opens its display: threads first, as hosts do, then the
    // atoms a bare X server lacks, and a handler that reports X errors instead of exiting.
    ormo::test::init_x_threads();
    ormo::test::keep_window_manager_atoms();
    ormo::test::keep_going_after_x_errors();

    int result = 0;
    {
        // The whole run lives inside the framework's initialiser, so the test
        // thread is the message thread and timers and async calls really run.
        juce::ScopedJuceInitialiser_GUI juce_init;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    return result;
}
