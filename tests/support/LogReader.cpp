/*
 * Reads this process's log file and counts a text's occurrences without overlap: "aa" in "aaaa"
 * counts 2.
 */
#include "support/LogReader.h"

#include "foundation/TheLog.h"

namespace ormo::test
{
juce::String read_log_file()
{
    return TheLog::get_log_file().loadFileAsString();
}

int count_in_log (const juce::String& text)
{
    const auto log = read_log_file();
    int count = 0;
    for (int i = log.indexOf (text); i >= 0; i = log.indexOf (i + text.length(), text))
        ++count;
    return count;
}
} // namespace ormo::test
