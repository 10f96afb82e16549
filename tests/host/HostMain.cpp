// The test host's entry: `render ...` plays the start-up kick into a WAV file;
// anything else runs the tests against the built bundle.

#include "HostedPlugin.h"
#include "RenderCommand.h"

#include "support/TestEnvironment.h"
#include "support/XServerAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>

#ifndef KETTRIMA_FACTORY_TOOL
 #error "KETTRIMA_FACTORY_TOOL must come from the build"
#endif

// One-shot framework timers (the plug-in's as well as the host's) still pending when
// the process ends are never run and never freed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::Timer::callAfterDelay\n";
}

namespace
{
/** Installs the factory content with the project's tool into the temporary static
    data folder, as the install script does on a real machine; the reason on failure. */
juce::String install_factory_content()
{
    if (! ormo::test::HostedPlugin::built_bundle().isDirectory())
        return "KETTRIMA_VST3_BUNDLE names no bundle";

    const auto data_home = juce::File (juce::CharPointer_UTF8 (std::getenv ("XDG_DATA_HOME")));
    const auto static_data = data_home.getChildFile ("Application Support").getChildFile ("Quilmora").getChildFile ("Kettrima");

    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray { KETTRIMA_FACTORY_TOOL, static_data.getFullPathName() }))
        return juce::String ("cannot start ") + KETTRIMA_FACTORY_TOOL;
    const auto output = tool.readAllProcessOutput();
    if (tool.getExitCode() != 0 || ! static_data.getChildFile ("Factory Patches/INIT.Kettrima").existsAsFile())
        return "the factory content tool failed:\n" + output;
    return {};
}
} // namespace

int main (int argc, char** argv)
{
    // Before the framework opens its display: a bare X server lacks atoms that the
    // first window needs (the plug-in's editor window as well as the host's own).
    ormo::test::keep_window_manager_atoms();

    if (argc > 1 && juce::String (argv[1]) == "render")
    {
        juce::ScopedJuceInitialiser_GUI juce_init;
        juce::StringArray args;
        for (int i = 1; i < argc; ++i)
            args.add (juce::String (juce::CharPointer_UTF8 (argv[i])));
        return ormo::test::run_render_command (args);
    }

    // Every platform location points into a fresh temporary folder first, so that
    // neither the tests nor the plug-in they load touch the real home folder.
    ormo::test::TestEnvironment environment;

    ::testing::InitGoogleTest (&argc, argv);

    if (! ::testing::GTEST_FLAG (list_tests))
    {
        if (const auto error = install_factory_content(); error.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            return 1;
        }
    }

    int result = 0;
    {
        // The test thread is the host's message thread; the plug-in runs its own.
        juce::ScopedJuceInitialiser_GUI juce_init;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    return result;
}
