#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ormo
{
class ExternalFileDrag;
struct RenderedKick;

/** The rendered kick as a WAV file the user drags out of the editor: mono, 24 bits,
    at the kick's own rate, normalised to a peak of 1.0 and cut after its last
    sample that is not 0. Message thread. */
struct RenderedKickFile
{
    /** A written file, or why none was written (no file and an empty text: nothing
        to write, as for a silent kick). */
    struct Written
    {
        juce::File file;
        juce::String error;
    };

    /** Writes the kick into the folder (made when missing) under the first free name
        of patch name + "_", then 2, 3, ... and ".wav". A failed write leaves no file. */
    static Written write (const RenderedKick& kick, const juce::File& folder, const juce::String& patch_name);

    /** The press on the product logo: writes the kick into "Rendered Kicks" and starts
        the drag of that file from the pressed source. A failure starts no drag and is
        handed to report_error (which logs and posts it). The file dragged, or none. */
    static juce::File drag_out (const RenderedKick* kick, const juce::String& patch_name, ExternalFileDrag& drag,
                                juce::Component* source, const std::function<void (const juce::String&)>& report_error);
};
} // namespace ormo
