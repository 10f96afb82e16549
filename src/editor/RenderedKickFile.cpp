/*
 * Writes a rendered kick as a mono WAV file under a free name and starts an external drag of that
 * file. write copies the samples, scales them so the loudest absolute sample becomes 1.0, drops
 * trailing zeros, picks the first unused name in the folder and writes 24 bits. drag_out writes
 * into the rendered files folder and starts the drag only after write has returned with a file.
 */
#include "editor/RenderedKickFile.h"

#include "editor/ExternalFileDrag.h"
#include "foundation/FileHelper.h"
#include "foundation/TheVST.h"
#include "kick/VornSynth.h"
#include "kick/WavFileWriter.h"

#include <cmath>
#include <vector>

namespace ormo
{
RenderedKickFile::Written RenderedKickFile::write (const RenderedKick& kick, const juce::File& folder, const juce::String& patch_name)
{
    std::vector<float> samples (kick.samples.begin(), kick.samples.end());

    // The peak is the largest absolute sample, so a kick peaking at -0.5 gets a gain of 2.
    float peak = 0.0f;
    for (auto s : samples)
        peak = std::max (peak, std::abs (s));
    if (peak > 0.0f)
    {
        const float gain = 1.0f / peak;
        for (auto& s : samples)
            s *= gain;
    }

    auto length = samples.size();
    // Trailing exact zeros are dropped. An empty or all-zero kick reaches 0 and returns no file
    // and no error, which drag_out treats as nothing to drag.
    while (length > 0 && samples[length - 1] == 0.0f)
        --length;
    if (length == 0)
        return {};

    if (! folder.isDirectory())
        folder.createDirectory();
    // Checked again because createDirectory can fail.
    if (! folder.isDirectory())
        return { {}, "Can't write the rendered kick - can't create the folder " + folder.getFullPathName() };

    // The patch name has no separator, but "." and ".." and names beginning with "~"
    // pass; joined as text and checked, the file always lies in the folder.
    juce::File file;
    for (int n = 1;; ++n)
    {
        // For a patch named "Boom", n = 1 gives "Boom_.wav", n = 2 gives "Boom_2.wav", and so on.
        file = FileHelper::child_inside (folder, patch_name + "_" + (n == 1 ? juce::String() : juce::String (n)) + ".wav");
        // An empty path means the name leads out of the folder; returning here also ends the loop,
        // which would otherwise never stop.
        if (file.getFullPathName().isEmpty())
            return { {}, "Can't write the rendered kick - no file name for the patch name '" + patch_name + "'" };
        if (! file.exists())
            break;
    }

    const auto error = WavFileWriter::write_mono (file, samples.data(), (int) length, kick.sample_rate, 24);
    if (error.isNotEmpty())
        return { {}, error };
    return { file, {} };
}

juce::File RenderedKickFile::drag_out (const RenderedKick* kick, const juce::String& patch_name, ExternalFileDrag& drag,
                                       juce::Component* source, const std::function<void (const juce::String&)>& report_error)
{
    if (kick == nullptr)
        return {};
    const auto written = write (*kick, TheVST::get_rendered_files_dir(), patch_name);
    if (written.error.isNotEmpty())
    {
        if (report_error)
            report_error (written.error);
        return {};
    }
    // The silent-kick case: no error and no file, so nothing is reported.
    if (written.file.getFullPathName().isEmpty())
        return {};
    // The file is whole and closed before any receiver can take it.
    if (! drag.start (written.file, source))
        return {};
    return written.file;
}
} // namespace ormo
