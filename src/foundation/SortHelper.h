#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** Order of patch names: names that differ only in their trailing number sort by
    that number; otherwise the text before each name's last digit decides. */
struct SortHelper
{
    /** True when a sorts before b. Letter case, outer white space and brackets are ignored. */
    static bool compare_names (const juce::String& a, const juce::String& b);
};
} // namespace ormo
