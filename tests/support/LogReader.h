#pragma once

#include <juce_core/juce_core.h>

namespace ormo::test
{
/** The text of this process's log file (the folders point into the test root). */
juce::String read_log_file();

/** How often the text occurs in the log file. */
int count_in_log (const juce::String& text);
} // namespace ormo::test
