#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** Writes a whole file so that the previous file survives any failure: the bytes
    go to a temporary file in the same folder, every write and the flush are
    checked, and only then does the temporary file replace the target. */
struct SafeFileWriter
{
    enum class Result
    {
        ok,
        open_failed,
        write_failed,
        replace_failed
    };

    /** On failure, error holds the platform's text for what went wrong. */
    static Result write (const juce::File& target, const void* data, size_t size, juce::String& error);
};
} // namespace ormo
