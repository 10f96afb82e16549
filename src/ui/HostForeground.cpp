/*
 * Answers whether the host is frontmost; Linux and BSD always answer true.
 */
#include "ui/HostForeground.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
bool is_host_foreground()
{
#if JUCE_LINUX || JUCE_BSD
    return true;
#else
    return juce::Process::isForegroundProcess();
#endif
}
} // namespace ormo
