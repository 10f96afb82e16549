#pragma once

#include <juce_core/juce_core.h>

namespace ormo::test
{
/** `render <bundle> <wav file> [rate]`: loads the bundle as a host does, plays one note
    of the start-up kick, writes the output (mono, 24 bit, cut after its last sound) to
    the WAV file and prints its length, its pitch and what a listener checks first
    (peak, dips, pitch sweep). Runs inside the framework's
    initialiser, with the user's real folders. Returns the process exit code. */
int run_render_command (const juce::StringArray& args);
} // namespace ormo::test
