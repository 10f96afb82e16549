/*
 * Tells tests whether Linux backs memory with large pages, from the kernel's transparent huge page
 * setting and from this process's memory map. The setting file lists every mode and brackets only
 * the active one, so a test for "[always]" or "[madvise]" matches the current choice alone. For an
 * address, the scan of /proc/self/smaps lets each range header decide whether later field lines
 * belong to the address's mapping, and the first THPeligible line inside it gives the answer.
 */
#include "support/LargePages.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace ormo::test
{
namespace
{
    juce::String large_pages_mode()
    {
        return juce::File ("/sys/kernel/mm/transparent_hugepage/enabled").loadFileAsString();
    }
} // namespace

bool large_pages_on_advice()
{
    // Under "always", advised memory is backed as well, so that mode counts here too.
    return large_pages_always() || large_pages_mode().contains ("[madvise]");
}

bool large_pages_always()
{
    return large_pages_mode().contains ("[always]");
}

bool in_large_page_memory (const void* address)
{
    // Each mapping starts with "begin-end perms ..." and lists "THPeligible: 0|1" below.
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/smaps").loadFileAsString());
    const auto at = (juce::uint64) reinterpret_cast<std::uintptr_t> (address);
    bool inside = false;
    for (const auto& line : lines)
    {
        const auto first = line.upToFirstOccurrenceOf (" ", false, false);
        // Only a header starts with a lowercase hex range such as "7f00-7f80"; field names like
        // "Size:" fail this test.
        if (first.containsChar ('-') && first.containsOnly ("0123456789abcdef-"))
        {
            const auto begin = (juce::uint64) first.upToFirstOccurrenceOf ("-", false, false).getHexValue64();
            const auto end = (juce::uint64) first.fromFirstOccurrenceOf ("-", false, false).getHexValue64();
            // The end of a range is exclusive.
            inside = begin <= at && at < end;
        }
        else if (inside && line.startsWith ("THPeligible:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim() == "1";
    }
    // Reached when no mapping holds the address or its mapping lists no THPeligible line.
    return false;
}
} // namespace ormo::test
