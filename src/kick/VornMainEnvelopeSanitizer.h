#pragma once

#include "engine/ModStripState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace ormo
{
/** Keeps a main envelope source ("MAIN_ADSR") in the modulation strip. The voice base
    ends a note after any sub-block in which no main envelope moved the voice's
    envelope stage, so without one every kick would stop after its first sub-block.
    A strip tree without one gets a copy of the registered template, with fresh ids,
    as its first child (without undo); on the live strip the selected source stays as
    it was. A loaded state without any strip is judged as an empty strip, so it gains
    one too. Message thread. */
class VornMainEnvelopeSanitizer : public ModStripState::ISanitizer
{
public:
    void init (ModStripState& strip) override;
    void sanitize (ModStripState& strip, juce::ValueTree tree) override;

    /** Whether the strip tree holds a main envelope source. */
    static bool has_main_envelope (const juce::ValueTree& strip_tree);
};
} // namespace ormo
