/*
 * Writes a whole buffer to a hidden temporary file next to the target, checks the open, the write,
 * the flush and the final size, and only then swaps the temporary file in. Each failure returns
 * its own Result with a text in error.
 */
#include "foundation/SafeFileWriter.h"

namespace ormo
{
SafeFileWriter::Result SafeFileWriter::write (const juce::File& target, const void* data, size_t size, juce::String& error)
{
    // On any early return, the TemporaryFile's destructor deletes the partial file, so the target
    // is left untouched.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the size check and the replacement.
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
        {
            error = out.getStatus().getErrorMessage();
            return Result::open_failed;
        }
        const bool written = out.write (data, size);
        out.flush();
        if (! written || out.getStatus().failed())
        {
            error = out.getStatus().failed() ? out.getStatus().getErrorMessage() : juce::String ("write failed");
            return Result::write_failed;
        }
    }
    // Catches a short file that the stream did not report.
    if (temp.getFile().getSize() != (juce::int64) size)
    {
        error = "the written file is incomplete";
        return Result::write_failed;
    }
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "could not replace " + target.getFullPathName();
        return Result::replace_failed;
    }
    return Result::ok;
}
} // namespace ormo
